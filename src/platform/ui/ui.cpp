// Canvas layout, image/text/button components and the UI tap handler.
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <typeinfo>

#include "platform/boot.h"
#include "platform/core/backend/world_access.h"
#include "platform/services/quote.h"
#include "platform/core/world.h"
#include "platform/services/log.h"
#include "platform/ui/ui_system.h"

namespace sr {

void Canvas::Describe(Fields<Canvas>& f) {
  f.Add("sortOrder", &Canvas::sortOrder)
      .Add("referenceSize", &Canvas::referenceSize)
      .Check([](Canvas& c, std::vector<std::string>& p) {
        if (c.referenceSize.x <= 0.f || c.referenceSize.y <= 0.f)
          p.push_back("referenceSize: width and height must be above 0");
      });
}
// Canvases are found by walking the world when drawn or tapped; nothing to keep here.
void Canvas::OnEnable() {}
void Canvas::OnDisable() {}

void RectTransform::Describe(Fields<RectTransform>& f) {
  f.Add("anchorMin", &RectTransform::anchorMin)
      .Add("anchorMax", &RectTransform::anchorMax)
      .Add("pivot", &RectTransform::pivot)
      .Add("anchoredPosition", &RectTransform::anchoredPosition)
      .Add("width", &RectTransform::width)
      .Add("height", &RectTransform::height)
      .Add("portrait", &RectTransform::portrait)
      .Add("portraitPosition", &RectTransform::portraitPosition)
      .Add("portraitScale", &RectTransform::portraitScale)
      .Add("portraitSize", &RectTransform::portraitSize)
      .Add("minUnitPoints", &RectTransform::minUnitPoints)
      .Check([](RectTransform& rt, std::vector<std::string>& p) {
        if (!(rt.portraitScale > 0.f)) p.push_back("portraitScale: must be above 0");
        if (!(rt.portraitSize.x >= 0.f && rt.portraitSize.y >= 0.f))
          p.push_back("portraitSize: width and height must be 0 or above");
        if (!(rt.minUnitPoints >= 0.f)) p.push_back("minUnitPoints: must be 0 or above");
      });
}

void Image::Describe(Fields<Image>& f) {
  f.Add("color", &Image::color)
      .Asset("sprite", &Image::sprite, "picture")
      .Add("filled", &Image::filled)
      .Add("fillMethod", &Image::fillMethod)
      .Add("fillAmount", &Image::fillAmount)
      .Add("raycastTarget", &Image::raycastTarget)
      .Add("paletteColor", &Image::paletteColor)
      .Add("effect", &Image::effect)
      .Check([](Image& im, std::vector<std::string>& p) {
        if (im.fillMethod < 0 || im.fillMethod > 2) p.push_back("fillMethod: must be 0, 1 or 2");
      });
}

void Text::Describe(Fields<Text>& f) {
  f.Add("text", &Text::text)
      .Add("color", &Text::color)
      .Add("fontSize", &Text::fontSize)
      .Add("alignment", &Text::alignment)
      .Add("raycastTarget", &Text::raycastTarget)
      .Add("paletteColor", &Text::paletteColor)
      .Check([](Text& t, std::vector<std::string>& p) {
        if (t.fontSize <= 0) p.push_back("fontSize: must be above 0");
        if (t.alignment < 0 || t.alignment > 2) p.push_back("alignment: must be 0, 1 or 2");
      });
}

void Button::Describe(Fields<Button>& f) {
  f.Add("target", &Button::target)
      .Add("component", &Button::component)
      .Add("operation", &Button::operation)
      .Add("argument", &Button::argument)
      .Add("onDown", &Button::onDown)
      .Add("interactable", &Button::interactable)
      .Check([](Button& b, std::vector<std::string>& p) {
        // A press of a button whose target lacks the operation would do nothing but warn, at
        // every press; only a target that carries it can say what argument it takes.
        GameObject* t = b.target.get();
        if (!t || b.operation.empty()) return;
        if (!b.component.empty() && !Registry::Get().Find(b.component)) {
          p.push_back("component: unknown component kind " + QuoteName(b.component));
          return;
        }
        for (auto& c : t->components()) {
          const ComponentKind* k = c->kind();
          if (!k || (!b.component.empty() && k->name != b.component)) continue;
          auto op = k->operations.find(b.operation);
          if (op == k->operations.end()) continue;
          ArgType given = ArgTypeOf(b.argument);
          if (op->second.argument == given) return;
          if (op->second.argument == ArgType::None)
            p.push_back("argument: operation " + QuoteName(b.operation) + " takes no argument");
          else
            p.push_back("argument: operation " + QuoteName(b.operation) + " needs an argument of type " +
                        ArgTypeName(op->second.argument) + ", given " +
                        (given == ArgType::None ? "none" : ArgTypeName(given)));
          return;
        }
        p.push_back("operation: object " + QuoteName(t->name()) + " has no " +
                    (b.component.empty() ? std::string("component") : b.component) + " with operation " +
                    QuoteName(b.operation));
      });
}

bool Button::Press() {
  if (!interactable) return false;
  const std::string where = "button " + QuoteName(gameObject().name()) + ": ";
  GameObject* t = target.get();
  if (!t) {
    Log::Warn(where + "no target object");
    return false;
  }
  std::string why;
  if (CallOperation(*t, component, operation, argument, false, why)) return true;
  Log::Warn(where + why);
  return false;
}

namespace {
// Maps unscaled canvas coordinates (y up) into final ones: p' = offset + scale * p.
struct Affine {
  Vec2 scale{1.f};
  Vec2 offset{0.f};
  Vec2 Apply(Vec2 p) const { return offset + scale * p; }
};

struct Layout {
  Vec2 min, size;  // unscaled, y up
  Affine map;
  bool portrait = false;   // the canvas is taller than wide
  float textScale = 1.f;   // portrait scales on the way down: texts grow with their rects
  float unitPoints = 0.f;  // points one canvas unit shows (0: not known)
};

// Points per canvas unit when the canvas spans the screen of the object's world.
float UnitPoints(const GameObject& obj, Vec2 canvasSize) {
  const World* w = WorldAccess::Of(obj);
  if (!w || canvasSize.x <= 0.f || !(w->input().pixelRatio > 0.f)) return 0.f;
  return w->input().screenSize.x / w->input().pixelRatio / canvasSize.x;
}

Layout CanvasLayout(Vec2 canvasSize, float unitPoints) {
  return Layout{Vec2(0.f), canvasSize, Affine{}, canvasSize.x < canvasSize.y, 1.f, unitPoints};
}

// The rect placed inside its parent's layout.
Layout Place(const Layout& parent, const RectTransform& rt) {
  const GameObject& obj = rt.gameObject();
  const bool portrait = parent.portrait && rt.portrait;
  Vec2 aMin = parent.min + Vec2(rt.anchorMin) * parent.size;
  Vec2 aMax = parent.min + Vec2(rt.anchorMax) * parent.size;
  Vec2 own(rt.width, rt.height);
  if (portrait && rt.portraitSize.x > 0.f) own.x = rt.portraitSize.x;
  if (portrait && rt.portraitSize.y > 0.f) own.y = rt.portraitSize.y;
  Vec2 size = (aMax - aMin) + own;
  Vec2 pivot(rt.pivot);
  Vec3 local = obj.transform().localPosition();
  Vec2 placed(portrait ? rt.portraitPosition : rt.anchoredPosition);
  Vec2 ref = aMin + (aMax - aMin) * pivot + placed + Vec2(local.x, local.y);
  Layout out;
  out.size = size;
  out.min = ref - pivot * size;
  out.portrait = parent.portrait;
  float arranged = portrait ? rt.portraitScale : 1.f;
  const float shown = parent.unitPoints * parent.textScale * arranged;
  if (rt.minUnitPoints > 0.f && shown > 0.f && shown < rt.minUnitPoints) arranged *= rt.minUnitPoints / shown;
  out.textScale = parent.textScale * arranged;
  out.unitPoints = parent.unitPoints;
  // Own scale about the pivot point, inside the parent's mapping.
  Vec3 ls = obj.transform().localScale();
  Vec2 s(ls.x, ls.y);
  s *= arranged;
  out.map.scale = parent.map.scale * s;
  out.map.offset = parent.map.Apply(ref - s * ref);
  return out;
}

Layout LayoutOf(const RectTransform& rt, Vec2 canvasSize) {
  const GameObject& obj = rt.gameObject();
  Layout parent = CanvasLayout(canvasSize, UnitPoints(obj, canvasSize));
  if (obj.GetComponent<Canvas>()) return parent;
  if (Transform* p = obj.transform().parent())
    if (auto* prt = p->gameObject().GetComponent<RectTransform>()) parent = LayoutOf(*prt, canvasSize);
  return Place(parent, rt);
}

Vec4 RectOf(const Layout& l, Vec2 canvasSize) {
  Vec2 a = l.map.Apply(l.min), b = l.map.Apply(l.min + l.size);
  Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
  return Vec4(lo.x, canvasSize.y - hi.y, hi.x - lo.x, hi.y - lo.y);
}

// The UI components of an object, found in one pass, first of each kind first, as
// GetComponent finds them.
struct Parts {
  Canvas* canvas = nullptr;
  RectTransform* rt = nullptr;
  Image* image = nullptr;
  Text* text = nullptr;
};

template <class T>
void Take(Component* c, T*& slot) {
  if (!slot) slot = ComponentAs<T>(c);
}

Parts PartsOf(const GameObject& obj) {
  Parts p;
  for (const auto& owned : obj.components()) {
    Component* c = owned.get();
    Take(c, p.rt);
    Take(c, p.image);
    Take(c, p.text);
    Take(c, p.canvas);
  }
  return p;
}

Canvas* CanvasPart(const GameObject& obj) { return obj.GetComponent<Canvas>(); }

}  // namespace

Vec4 RectTransform::ScreenRect(Vec2 canvasSize) const { return RectOf(LayoutOf(*this, canvasSize), canvasSize); }

Vec4 RectTransform::ScreenRect() const {
  const World* w = WorldAccess::Of(gameObject());
  Vec2 screen = w ? w->input().screenSize : Vec2(1280.f, 720.f);
  Canvas* c = UiSystem::CanvasOf(gameObject());
  if (!c) return ScreenRect(screen);
  return ScreenRect(UiSystem::CanvasSize(*c, screen));
}

UiSystem::UiSystem(World& w) : world_(w) {}
UiSystem::~UiSystem() = default;

const std::vector<Canvas*>& UiSystem::Canvases() const {
  std::vector<Canvas*>& out = canvases_;
  out.clear();
  for (auto& o : world_.objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    if (auto* c = CanvasPart(*o); c && c->enabled()) out.push_back(c);
  }
  // Stable insertion sort: objects come in creation order, and the few canvases of a scene
  // are nearly always in order already (std::stable_sort takes a scratch buffer).
  for (size_t i = 1; i < out.size(); ++i) {
    Canvas* c = out[i];
    size_t j = i;
    for (; j > 0 && out[j - 1]->sortOrder > c->sortOrder; --j) out[j] = out[j - 1];
    out[j] = c;
  }
  return out;
}

float UiSystem::Scale(const Canvas& c, Vec2 screen) {
  float rx = screen.x / std::max(1.f, c.referenceSize.x);
  float ry = screen.y / std::max(1.f, c.referenceSize.y);
  return std::max(1e-6f, std::min(rx, ry));
}

Vec2 UiSystem::CanvasSize(const Canvas& c, Vec2 screen) { return screen / Scale(c, screen); }

Canvas* UiSystem::CanvasOf(const GameObject& obj) {
  for (const GameObject* o = &obj; o;) {
    if (auto* c = o->GetComponent<Canvas>()) return c;
    Transform* p = o->transform().parent();
    o = p ? &p->gameObject() : nullptr;
  }
  return nullptr;
}

namespace {
void WalkChildren(GameObject& obj, FunctionRef<void(GameObject&, RectTransform&)> visit) {
  for (GameObject* child : obj.transform().children()) {
    if (child->destroyed() || !child->activeInHierarchy()) continue;
    if (child->GetComponent<Canvas>()) continue;
    if (auto* rt = child->GetComponent<RectTransform>()) visit(*child, *rt);
    WalkChildren(*child, visit);
  }
}

// A child's rect is placed in its parent's when the parent has a RectTransform, else in the
// whole canvas, as LayoutOf places it.
void WalkLaidOutChildren(GameObject& obj, const Layout& layout, const Layout& canvas, Vec2 canvasSize,
                         FunctionRef<void(const UiSystem::Element&)> visit) {
  for (GameObject* child : obj.transform().children()) {
    if (child->destroyed() || !child->activeInHierarchy()) continue;
    Parts p = PartsOf(*child);
    if (p.canvas) continue;
    if (!p.rt) {
      WalkLaidOutChildren(*child, canvas, canvas, canvasSize, visit);
      continue;
    }
    Layout own = Place(layout, *p.rt);
    visit(UiSystem::Element{*child, *p.rt, p.image, p.text, RectOf(own, canvasSize), own.textScale});
    WalkLaidOutChildren(*child, own, canvas, canvasSize, visit);
  }
}

// A raycast target catches taps whatever its alpha or fill: a fully faded blocker still
// blocks. Only inactive objects and disabled components let taps through.
bool TakesTaps(GameObject& obj) {
  if (auto* im = obj.GetComponent<Image>(); im && im->enabled() && im->raycastTarget) return true;
  if (auto* t = obj.GetComponent<Text>(); t && t->enabled() && t->raycastTarget) return true;
  if (auto* b = obj.GetComponent<Button>(); b && b->enabled()) {
    // A button with no graphic of its own is an invisible hot area.
    if (!obj.GetComponent<Image>() && !obj.GetComponent<Text>()) return true;
  }
  return false;
}
}  // namespace

void UiSystem::Walk(Canvas& c, FunctionRef<void(GameObject&, RectTransform&)> visit) {
  GameObject& root = c.gameObject();
  if (auto* rt = root.GetComponent<RectTransform>()) visit(root, *rt);
  WalkChildren(root, visit);
}

void UiSystem::WalkLaidOut(Canvas& c, Vec2 canvasSize, FunctionRef<void(const Element&)> visit) {
  GameObject& root = c.gameObject();
  // The canvas's own object spans the canvas, and so do its children's parent rects.
  const Layout canvas = CanvasLayout(canvasSize, UnitPoints(root, canvasSize));
  Parts p = PartsOf(root);
  if (p.rt) visit(Element{root, *p.rt, p.image, p.text, RectOf(canvas, canvasSize), 1.f});
  WalkLaidOutChildren(root, canvas, canvas, canvasSize, visit);
}

GameObject* UiSystem::HitTest(Vec2 p) const {
  Vec2 screen = world_.input().screenSize;
  const auto& canvases = Canvases();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Canvas& c = **it;
    Vec2 size = CanvasSize(c, screen);
    Vec2 point = p * size;
    GameObject* hit = nullptr;
    // The last drawn element under the point is the topmost.
    Walk(c, [&](GameObject& obj, RectTransform& rt) {
      if (!TakesTaps(obj)) return;
      Vec4 r = rt.ScreenRect(size);
      // A rect folded to nothing (a bar scaled away by its clip) takes no taps.
      if (r.z <= 0.f || r.w <= 0.f) return;
      if (point.x >= r.x && point.x <= r.x + r.z && point.y >= r.y && point.y <= r.y + r.w) hit = &obj;
    });
    if (hit) return hit;
  }
  return nullptr;
}

bool UiSystem::HandleTap(World&, Vec2 p) {
  GameObject* hit = HitTest(p);
  if (!hit) return false;
  // The press goes to the nearest button at or above the element hit (an icon on a button).
  for (GameObject* o = hit; o;) {
    if (auto* b = o->GetComponent<Button>(); b && b->enabled()) {
      if (b->Press()) ++buttonPresses_, lastPressedId_ = o->id();
      break;
    }
    if (o->GetComponent<Canvas>()) break;
    Transform* parent = o->transform().parent();
    o = parent ? &parent->gameObject() : nullptr;
  }
  return true;
}

UiSystem& UiOf(World& world) { return world.Extension<UiSystem>(); }

void InstallUi(World& world) {
  UiSystem& ui = world.Extension<UiSystem>();
  world.RemoveTapHandler(&ui);
  world.AddTapHandler(&ui);
}

}  // namespace sr
