// Canvas layout, image/text/button components and the UI tap handler.
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/world.h"
#include "platform/ui/ui_system.h"

namespace sr {

void Canvas::Describe(Fields<Canvas>& f) {
  f.Add("sortOrder", &Canvas::sortOrder).Add("referenceSize", &Canvas::referenceSize);
}
void Canvas::OnEnable() {}
void Canvas::OnDisable() {}

void RectTransform::Describe(Fields<RectTransform>& f) {
  f.Add("anchorMin", &RectTransform::anchorMin)
      .Add("anchorMax", &RectTransform::anchorMax)
      .Add("pivot", &RectTransform::pivot)
      .Add("anchoredPosition", &RectTransform::anchoredPosition)
      .Add("width", &RectTransform::width)
      .Add("height", &RectTransform::height);
}

void Image::Describe(Fields<Image>& f) {
  f.Add("color", &Image::color)
      .Asset("sprite", &Image::sprite, "picture")
      .Add("filled", &Image::filled)
      .Add("fillMethod", &Image::fillMethod)
      .Add("fillAmount", &Image::fillAmount)
      .Add("raycastTarget", &Image::raycastTarget)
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
      .Check([](Text& t, std::vector<std::string>& p) {
        if (t.fontSize <= 0) p.push_back("fontSize: must be positive");
        if (t.alignment < 0 || t.alignment > 2) p.push_back("alignment: must be 0, 1 or 2");
      });
}

void Button::Describe(Fields<Button>& f) {
  f.Add("target", &Button::target)
      .Add("component", &Button::component)
      .Add("operation", &Button::operation)
      .Add("onDown", &Button::onDown)
      .Add("interactable", &Button::interactable);
}

void Button::Press() {}

Vec4 RectTransform::ScreenRect() const { return Vec4(0.f, 0.f, width, height); }

UiSystem::UiSystem(World& w) : world_(w) {}
UiSystem::~UiSystem() = default;
bool UiSystem::HandleTap(World&, Vec2) { return false; }

namespace {
std::map<World*, std::unique_ptr<UiSystem>>& Systems() {
  static std::map<World*, std::unique_ptr<UiSystem>> systems;
  return systems;
}
}  // namespace

UiSystem& UiOf(World& world) {
  auto& s = Systems()[&world];
  if (!s) s = std::make_unique<UiSystem>(world);
  return *s;
}

void InstallUi(World& world) {
  auto& s = Systems()[&world];
  s = std::make_unique<UiSystem>(world);
  world.AddTapHandler(s.get());
}

}  // namespace sr
