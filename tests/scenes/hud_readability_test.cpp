// The HUD stays readable in the moments that matter: the hit flash is drawn under the reserve
// bar, percent and pause button on every course, and the tutorial's hints keep a 4.5:1 contrast
// over whatever the corridor puts behind them without taking the taps meant for the glass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/course_world.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"
#include "run/Badly.h"
#include "run/SystemKilling.h"
#include "tappables/Lessons.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Courses() { return ShippedCourseScenes(); }

// Position of the object in the UI's draw order (canvases by sort order, each walked parents
// first), or -1 when it is not drawn.
int DrawIndex(World& world, const GameObject& target) {
  int index = 0, found = -1;
  for (Canvas* c : UiOf(world).Canvases())
    UiSystem::Walk(*c, [&](GameObject& obj, RectTransform&) {
      if (&obj == &target) found = index;
      ++index;
    });
  return found;
}

class HitFlash : public ::testing::TestWithParam<std::string> {};

TEST_P(HitFlash, DrawsUnderTheReserveBarPercentAndPauseButton) {
  auto world = HeadlessCourse(GetParam());
  ASSERT_TRUE(world);
  auto hits = world->FindComponents<Badly>();
  auto runs = world->FindComponents<SystemKilling>();
  ASSERT_FALSE(hits.empty());
  ASSERT_FALSE(runs.empty());
  GameObject& flash = *hits[0]->RedFonGO;
  flash.SetActive(true);
  flash.GetComponent<Image>()->color.a = 1.f;
  SystemKilling& run = *runs[0];
  int at = DrawIndex(*world, flash);
  ASSERT_GE(at, 0) << "the flash is not drawn at all";
  const std::pair<const char*, const GameObject*> hud[] = {{"reserve bar", &run.LineReserve->gameObject()},
                                                           {"percent", &run.WayPercent->gameObject()},
                                                           {"pause button", run.PauseGO.get()}};
  for (auto& [what, obj] : hud) {
    ASSERT_NE(obj, nullptr) << what;
    int other = DrawIndex(*world, *obj);
    ASSERT_GE(other, 0) << what << " is not drawn";
    EXPECT_LT(at, other) << "the flash covers the " << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Courses, HitFlash, ::testing::ValuesIn(Courses()), [](const auto& p) { return p.param; });

// Relative luminance and contrast ratio as the accessibility guidelines define them.
float Luminance(Vec3 srgb) {
  auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(srgb.r) + 0.7152f * lin(srgb.g) + 0.0722f * lin(srgb.b);
}

float Contrast(Vec3 a, Vec3 b) {
  float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

TEST(TutorialHints, ReadOverAnyBackgroundAndLetTapsThrough) {
  auto world = HeadlessCourse("course_tutorial");
  ASSERT_TRUE(world);
  Lessons* controller = nullptr;
  for (Lessons* l : world->FindComponents<Lessons>())
    if (!l->TapBox) controller = l;
  ASSERT_NE(controller, nullptr);
  // A hint takes the line's colour as it fades in; at rest it is fully opaque.
  Image* line = controller->LinePGO->GetComponent<Image>();
  ASSERT_NE(line, nullptr);
  Vec3 text(line->color.r, line->color.g, line->color.b);
  // The corridor's extremes and the yellow floor stripe the hint sits on.
  const Vec3 backgrounds[] = {{1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, {1.f, 1.f, 0.37f}};
  for (const Ref<GameObject>* hint : {&controller->TextPGO, &controller->TextTGO, &controller->TextGGO}) {
    ASSERT_TRUE(*hint);
    const std::string name = (*hint)->name() + " \"" + (*hint)->GetComponent<Text>()->text + "\"";
    Image* plate = (*hint)->GetComponent<Image>();
    ASSERT_TRUE(plate && plate->enabled()) << name << " has no plate behind it";
    EXPECT_FALSE(plate->raycastTarget) << name << ": the plate would swallow taps on the glass";
    Vec3 own(plate->color.r, plate->color.g, plate->color.b);
    for (Vec3 bg : backgrounds) {
      // The UI blends in display colour space, as the screenshot shows it.
      Vec3 behind = own * plate->color.a + bg * (1.f - plate->color.a);
      EXPECT_GE(Contrast(text, behind), 4.5f) << name << " over (" << bg.r << ", " << bg.g << ", " << bg.b << ")";
    }
  }
}

}  // namespace
}  // namespace sr
