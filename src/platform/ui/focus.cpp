// The focus of a gamepad or the keyboard, and the course's aim reticle with its aim assist.
#include "platform/ui/focus.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/boot.h"
#include "platform/camera/camera.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"

namespace sr {

namespace {

// Input order of the highlight: above the dialog, below the toast; it takes nothing.
constexpr int kLayerFocus = 350;
// A stick pushed less than this is at rest (worn sticks drift).
constexpr float kDeadZone = 0.25f;
// In focus mode, the stick past this counts as a move; held, moves repeat.
constexpr float kStickStep = 0.55f;
constexpr float kRepeatDelay = 0.4f, kRepeatEvery = 0.15f;  // unscaled seconds
// How fast aim assist closes on its target: the share left after a second at rest.
constexpr float kAssistRate = 9.f;  // per second

Vec2 DirectionOf(PadButton b) {
  switch (b) {
    case PadButton::Up: return Vec2(0.f, -1.f);
    case PadButton::Down: return Vec2(0.f, 1.f);
    case PadButton::Left: return Vec2(-1.f, 0.f);
    case PadButton::Right: return Vec2(1.f, 0.f);
    default: return Vec2(0.f);
  }
}

int HeldSlot(PadButton b) {
  switch (b) {
    case PadButton::Up: return 0;
    case PadButton::Down: return 1;
    case PadButton::Left: return 2;
    case PadButton::Right: return 3;
    default: return -1;
  }
}

// The topmost visible overlay that takes taps, or null.
const Overlay* TopOverlay(World& world) {
  const Overlay* top = nullptr;
  for (const Overlay* o : world.overlays())
    if (o->visible() && o->TakesTaps() && (!top || o->layer() > top->layer())) top = o;
  return top;
}

// Whether a tap at the normalised point would reach this button, as UiSystem hands taps on.
bool TapReaches(World& world, GameObject& button, Vec2 point) {
  GameObject* hit = UiOf(world).HitTest(point);
  for (GameObject* o = hit; o;) {
    if (auto* b = o->GetComponent<Button>(); b && b->enabled()) return o == &button;
    if (o->GetComponent<Canvas>()) return false;
    Transform* parent = o->transform().parent();
    o = parent ? &parent->gameObject() : nullptr;
  }
  return false;
}

// Kept between frames: the focus asks every frame, and a frame allocates nothing.
std::vector<Vec4>& OverlayRects() {
  static thread_local std::vector<Vec4> rects;
  return rects;
}

// Room for a screenful of buttons, made with the focus: the first frame a table or a dialog
// shows its buttons does not grow the lists.
constexpr size_t kTargetRoom = 64;

}  // namespace

void FocusTargets(World& world, std::vector<FocusTarget>& out) {
  out.clear();
  const Vec2 screen = world.input().screenSize;
  if (screen.x <= 0.f || screen.y <= 0.f) return;
  if (const Overlay* top = TopOverlay(world)) {
    std::vector<Vec4>& rects = OverlayRects();
    rects.clear();
    top->FocusRects(rects, screen);
    for (size_t i = 0; i < rects.size(); ++i) out.push_back(FocusTarget{rects[i], nullptr, int(i)});
    return;
  }
  if (world.paused()) return;
  for (Canvas* canvas : UiOf(world).Canvases()) {
    const float scale = UiSystem::Scale(*canvas, screen);
    const Vec2 size = UiSystem::CanvasSize(*canvas, screen);
    UiSystem::Walk(*canvas, [&](GameObject& obj, RectTransform& rt) {
      auto* b = obj.GetComponent<Button>();
      if (!b || !b->enabled() || !b->interactable) return;
      Vec4 r = rt.ScreenRect(size) * scale;
      Vec2 centre((r.x + r.z * 0.5f) / screen.x, (r.y + r.w * 0.5f) / screen.y);
      if (centre.x < 0.f || centre.x > 1.f || centre.y < 0.f || centre.y > 1.f) return;
      if (!TapReaches(world, obj, centre)) return;
      // The walk's order, for ties below; a UI button's index is 0 once sorted.
      out.push_back(FocusTarget{r, &obj, int(out.size())});
    });
  }
  // Reading order: rows of about a button's height from the top, left to right in a row. The
  // keys are whole numbers and the walk's order breaks ties, so the order is the same every time.
  const float row = std::max(1.f, screen.y * 0.04f);
  std::sort(out.begin(), out.end(), [&](const FocusTarget& a, const FocusTarget& b) {
    long ra = std::lround(a.centre().y / row), rb = std::lround(b.centre().y / row);
    if (ra != rb) return ra < rb;
    if (a.centre().x != b.centre().x) return a.centre().x < b.centre().x;
    return a.index < b.index;
  });
  for (FocusTarget& t : out) t.index = 0;
}

std::vector<FocusTarget> FocusTargets(World& world) {
  std::vector<FocusTarget> out;
  FocusTargets(world, out);
  return out;
}

int FocusNeighbour(const std::vector<FocusTarget>& targets, int from, PadButton dir) {
  if (from < 0 || from >= int(targets.size())) return -1;
  const Vec2 d = DirectionOf(dir);
  const Vec2 c = targets[size_t(from)].centre();
  int best = -1;
  float bestScore = 0.f;
  for (int i = 0; i < int(targets.size()); ++i) {
    if (i == from) continue;
    Vec2 delta = targets[size_t(i)].centre() - c;
    float along = glm::dot(delta, d);
    if (along <= 1.f) continue;  // not that way (a pixel's slack for rounding)
    float side = std::abs(delta.x * d.y - delta.y * d.x);
    float score = along + 2.f * side;
    if (best < 0 || score < bestScore) best = i, bestScore = score;
  }
  return best;
}

// The highlight round the focused button and the reticle, drawn over everything but a toast.
class Focus::Drawing : public Overlay {
 public:
  explicit Drawing(const Focus& f) : focus_(f) {}
  int layer() const override { return kLayerFocus; }
  bool visible() const override { return focus_.shown_ && (focus_.aiming_ || focus_.hasFocus_); }
  bool HandleTap(World&, Vec2, Vec2) override { return false; }
  bool TakesTaps() const override { return false; }
  void Draw(OverlayDraw& out, Vec2 screen) const override {
    const float unit = std::max(1.f, std::min(screen.x, screen.y) / 100.f);
    const Color light(1.f, 0.85f, 0.15f, 1.f), dark(0.05f, 0.05f, 0.08f, 0.9f);
    if (focus_.aiming_) {
      // A cross with an open middle, dark-edged so that it shows on glass and on lamps alike.
      const Vec2 c = focus_.reticle_ * screen;
      const float gap = 1.2f * unit, arm = 2.6f * unit, t = std::max(2.f, 0.45f * unit);
      auto bars = [&](float thick, float grow, Color colour) {
        const float w = t + 2.f * thick;
        out.Quad(Vec4(c.x - gap - arm - grow, c.y - w * 0.5f, arm + 2.f * grow, w), colour);
        out.Quad(Vec4(c.x + gap - grow, c.y - w * 0.5f, arm + 2.f * grow, w), colour);
        out.Quad(Vec4(c.x - w * 0.5f, c.y - gap - arm - grow, w, arm + 2.f * grow), colour);
        out.Quad(Vec4(c.x - w * 0.5f, c.y + gap - grow, w, arm + 2.f * grow), colour);
        out.Quad(Vec4(c.x - w * 0.5f, c.y - w * 0.5f, w, w), colour);
      };
      bars(std::max(1.f, 0.25f * unit), std::max(1.f, 0.25f * unit), dark);
      bars(0.f, 0.f, light);
      return;
    }
    // A frame just outside the button: a dark line, then the bright one.
    const Vec4 r = focus_.last_.rect;
    const float t = std::max(2.f, 0.5f * unit), m = std::max(2.f, 0.5f * unit);
    auto frame = [&](float pad, float thick, Color colour) {
      const float x = r.x - pad, y = r.y - pad, w = r.z + 2.f * pad, h = r.w + 2.f * pad;
      out.Quad(Vec4(x, y, w, thick), colour);
      out.Quad(Vec4(x, y + h - thick, w, thick), colour);
      out.Quad(Vec4(x, y + thick, thick, h - 2.f * thick), colour);
      out.Quad(Vec4(x + w - thick, y + thick, thick, h - 2.f * thick), colour);
    };
    frame(m + t, t + 2.f, dark);
    frame(m + t, t, light);
  }

 private:
  const Focus& focus_;
};

Focus::Focus(World& world) : world_(world), drawing_(std::make_unique<Drawing>(*this)) {
  // The world's overlays and tickers go before its extensions: neither is handed back here.
  world_.AddOverlay(drawing_.get());
  targets_.reserve(kTargetRoom);
  queued_.reserve(kTargetRoom);
  pressing_.reserve(kTargetRoom);
  OverlayRects().reserve(kTargetRoom);
  ticker_ = world_.AddTicker([this](World& w, float seconds) { Tick(w, seconds); });
}

Focus::~Focus() = default;

void Focus::SetStick(Vec2 stick) {
  stick = glm::clamp(stick, Vec2(-1.f), Vec2(1.f));
  const float length = glm::length(stick);
  // Rescaled past the dead zone, so that a gentle push still moves slowly.
  stick_ = length <= kDeadZone ? Vec2(0.f) : stick / length * std::min(1.f, (length - kDeadZone) / (1.f - kDeadZone));
  if (stick_ != Vec2(0.f)) shown_ = true;
}

void Focus::SetHeld(PadButton direction, bool held) {
  int slot = HeldSlot(direction);
  if (slot < 0) return;
  held_[slot] = held;
  if (held) shown_ = true;
}

void Focus::Press(PadButton button) {
  queued_.push_back(button);
  shown_ = true;
}

void Focus::PointerUsed() { shown_ = false; }

bool Focus::focused(FocusTarget& out) const {
  if (!hasFocus_ || aiming_) return false;
  out = last_;
  return true;
}

int Focus::IndexOfFocus(const std::vector<FocusTarget>& targets) const {
  for (int i = 0; i < int(targets.size()); ++i) {
    const FocusTarget& t = targets[size_t(i)];
    if (t.button ? (t.button->id() == focusObject_ && focusLayer_ < 0) : (focusLayer_ >= 0 && t.index == focusIndex_))
      return i;
  }
  return -1;
}

void Focus::FocusOn(const FocusTarget& t) {
  if (t.button) {
    focusObject_ = t.button->id();
    focusLayer_ = -1;
    focusIndex_ = -1;
  } else {
    // The UI button focused before stays remembered: the focus goes back to it when the
    // overlay leaves.
    const Overlay* top = TopOverlay(world_);
    focusLayer_ = top ? top->layer() : 0;
    focusIndex_ = t.index;
  }
  focusCentre_ = t.centre();
  last_ = t;
  hasFocus_ = true;
}

void Focus::Navigate(World&, const std::vector<FocusTarget>& targets, PadButton dir) {
  const int at = IndexOfFocus(targets);
  if (at < 0) return;
  const int n = int(targets.size());
  int to = -1;
  if (dir == PadButton::Next) to = (at + 1) % n;
  else if (dir == PadButton::Previous) to = (at + n - 1) % n;
  else to = FocusNeighbour(targets, at, dir);
  if (to >= 0) FocusOn(targets[size_t(to)]);
}

void Focus::Tick(World& world, float seconds) {
  // Both lists keep their room between frames: a frame allocates nothing.
  std::vector<PadButton>& presses = pressing_;
  presses.clear();
  presses.swap(queued_);
  // A scene that loads starts its reticle in the middle.
  if (world.scenes().loadCount() != loads_) loads_ = world.scenes().loadCount(), reticle_ = Vec2(0.5f);
  const bool wasAiming = aiming_;
  aiming_ = aimWhen && aimWhen(world);
  if (aiming_ && !wasAiming && assistWhen) aimAssist = assistWhen(world);
  const Vec2 screen = world.input().screenSize;
  // A player on the mouse or on touch never sees the focus: no walk over the buttons for it
  // until a pad or a key is used (the next such tick finds its button again by id).
  if (!aiming_ && !shown_ && presses.empty() && stick_ == Vec2(0.f) && !(held_[0] || held_[1] || held_[2] || held_[3]))
    return;
  std::vector<FocusTarget>& targets = targets_;
  targets.clear();
  if (!aiming_) {
    FocusTargets(world, targets);
    // An overlay that came up, or one of another layer, starts at its first button.
    const Overlay* top = TopOverlay(world);
    if (top && focusLayer_ != top->layer()) hasFocus_ = false;
    if (!top && focusLayer_ >= 0) focusLayer_ = -1;
    int at = hasFocus_ ? IndexOfFocus(targets) : -1;
    if (at < 0 && !targets.empty()) {
      // What was focused went away (a panel closed, a page turned): the nearest takes over,
      // or the first in reading order when nothing was.
      int pick = 0;
      if (hasFocus_ && !top) {
        float best = 1e30f;
        for (int i = 0; i < int(targets.size()); ++i) {
          float d = glm::length(targets[size_t(i)].centre() - focusCentre_);
          if (d < best) best = d, pick = i;
        }
      }
      FocusOn(targets[size_t(pick)]);
    } else if (at >= 0) {
      last_ = targets[size_t(at)];  // the button may have moved (a slide)
      focusCentre_ = last_.centre();
    } else {
      hasFocus_ = false;
    }
  }
  for (PadButton p : presses) {
    switch (p) {
      case PadButton::A:
        if (aiming_) {
          world.TapScreen(reticle_);
          ++presses_;
        } else if (hasFocus_ && screen.x > 0.f && screen.y > 0.f) {
          world.TapScreen(last_.centre() / screen);
          ++presses_;
        }
        break;
      case PadButton::B: world.PressBack(); break;
      case PadButton::Start:
        if (startIsBackWhen && startIsBackWhen(world)) world.PressBack();
        break;
      default:
        // In a course the d-pad moves the reticle while held (SetHeld), not by steps.
        if (!aiming_) Navigate(world, targets, p);
        break;
    }
  }
  if (aiming_) {
    stickDir_ = -1;
    Aim(world, seconds);
    return;
  }
  // The stick, or a d-pad button held down, steps the focus and repeats while held. A held
  // button's first step was its press.
  int dir = -1;
  bool fromStick = false;
  if (std::max(std::abs(stick_.x), std::abs(stick_.y)) >= kStickStep) {
    fromStick = true;
    dir = std::abs(stick_.x) > std::abs(stick_.y) ? (stick_.x > 0.f ? 3 : 2) : (stick_.y > 0.f ? 1 : 0);
  } else {
    for (int i = 0; i < 4 && dir < 0; ++i)
      if (held_[i]) dir = i;
  }
  static constexpr PadButton kDirs[4] = {PadButton::Up, PadButton::Down, PadButton::Left, PadButton::Right};
  if (dir < 0) {
    stickDir_ = -1;
  } else if (dir != stickDir_) {
    stickDir_ = dir;
    repeatIn_ = kRepeatDelay;
    if (fromStick) Navigate(world, targets, kDirs[dir]);
  } else if ((repeatIn_ -= seconds) <= 0.f) {
    repeatIn_ += kRepeatEvery;
    Navigate(world, targets, kDirs[dir]);
  }
}

void Focus::Aim(World& world, float seconds) {
  const Vec2 screen = world.input().screenSize;
  if (screen.x <= 0.f || screen.y <= 0.f) return;
  const float aspect = screen.x / screen.y;
  // Distances count in the screen's shorter side: the reticle crosses a phone held upright at
  // the same pace per point as a landscape screen.
  const float side = std::min(screen.x, screen.y);
  const Vec2 unit(side / screen.x, side / screen.y);  // one shorter side, in shares of each axis
  Vec2 push = stick_;
  for (int i = 0; i < 4; ++i)
    if (held_[i]) push += DirectionOf(PadButton(int(PadButton::Up) + i));
  if (glm::length(push) > 1.f) push = glm::normalize(push);
  reticle_ += push * unit * (kReticleSpeed * seconds);
  reticle_ = glm::clamp(reticle_, Vec2(0.f), Vec2(1.f));
  if (!aimAssist || !world.physics() || seconds <= 0.f) return;
  Camera* cam = Camera::Main(world);
  if (!cam) return;
  // What lies under the reticle: picks at its middle and on two rings round it, as a
  // fingertip's worth of screen would find.
  GameObject* best = nullptr;
  Vec2 bestPoint(0.f);
  float bestDistance = kAssistRadius * 1.5f;
  auto consider = [&](GameObject* hit) {
    if (!hit || hit == best) return;
    Vec3 s = cam->WorldToScreen(hit->transform().position(), aspect);
    if (s.z <= 0.f) return;
    float d = glm::length((Vec2(s.x, s.y) - reticle_) / unit);
    if (d < bestDistance) best = hit, bestDistance = d, bestPoint = Vec2(s.x, s.y);
  };
  consider(world.physics()->Pick(world, reticle_));
  for (int ring = 1; ring <= 2; ++ring) {
    const float r = kAssistRadius * float(ring) * 0.5f;
    for (int k = 0; k < 8; ++k) {
      const float a = float(k) * 0.7853982f + (ring == 2 ? 0.3926991f : 0.f);
      Vec2 p = reticle_ + Vec2(std::cos(a), std::sin(a)) * r * unit;
      if (p.x < 0.f || p.x > 1.f || p.y < 0.f || p.y > 1.f) continue;
      consider(world.physics()->Pick(world, p));
    }
  }
  if (!best) return;
  // Pushed hard, the player means to go elsewhere: the pull weakens with the push.
  const float rate = kAssistRate * (1.f - 0.8f * std::min(1.f, glm::length(push)));
  reticle_ += (bestPoint - reticle_) * (1.f - std::exp(-rate * seconds));
}

Focus& FocusOf(World& world) { return world.Extension<Focus>(); }

void InstallFocus(World& world) { FocusOf(world); }

}  // namespace sr
