// What a first-time player meets, in whole headless runs of the shipped scenes: the count
// before the course moves again, the tutorial's pace, and a game over that says why.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/app.h"
#include "course_world.h"
#include "platform/core/world.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"

namespace sr {
namespace {

// A course loaded as the command line loads it, consent given, the presses scheduled.
std::unique_ptr<World> Launch(const std::string& scene, std::vector<std::string> presses, bool autopilot = false) {
  AudioSystem::Init(AudioBackend::Null);
  Options opt;
  opt.scene = scene;
  opt.headless = true;
  opt.memoryPrefs = true;
  opt.autopilot = autopilot;
  opt.presses = std::move(presses);
  std::string error;
  auto world = MakeGameWorld(opt, error);
  EXPECT_TRUE(world) << error;
  if (!world) return world;
  world->prefs().SetInt("consetGDPR", 1);
  EXPECT_TRUE(PrepareRun(*world, opt, error)) << error;
  return world;
}

void RunTo(World& w, double seconds, const std::function<void()>& eachFrame = {}) {
  while (w.time().unscaledTime + 1e-6 < seconds) {
    w.Frame(1.f / 60.f);
    if (eachFrame) eachFrame();
  }
}

TEST(FirstPlayer, ContinueCountsDownThreeSecondsBeforeTheCourseMoves) {
  struct Case {
    const char* name;
    double awayFrom, awayTo;  // the window away (focus lost), or 0, 0
    double movesAt;           // unscaled seconds at which game time runs again
  };
  const Case cases[] = {
      {"continue pressed at 5 s", 0, 0, 8.0},
      {"the window away during the count starts it again", 6.0, 6.5, 9.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = Launch("course_01", {"hud_pause@2", "pause_continue@5"});
    ASSERT_TRUE(w);
    std::set<std::string> shown;
    double frozenSince = -1, movedAt = -1, scaledBefore = 0;
    bool away = false;
    RunTo(*w, c.movesAt + 1.0, [&] {
      double now = w->time().unscaledTime;
      if (c.awayTo > 0 && !away && now >= c.awayFrom && now < c.awayTo) {
        w->Pause("window");
        away = true;
      } else if (away && now >= c.awayTo) {
        w->Resume("window");
        away = false;
      }
      GameObject* label = w->Find("ContinueCountdown");
      if (label && label->activeInHierarchy()) shown.insert(label->GetComponent<Text>()->text);
      if (now >= 5.0 && frozenSince < 0) {
        frozenSince = now;
        scaledBefore = w->time().time;
      }
      if (frozenSince >= 0 && movedAt < 0 && w->time().time > scaledBefore + 1e-6) movedAt = now;
    });
    EXPECT_NEAR(movedAt, c.movesAt, 0.1);
    EXPECT_EQ(shown, (std::set<std::string>{"1", "2", "3"}));
    GameObject* label = w->Find("ContinueCountdown");
    EXPECT_TRUE(!label || !label->activeInHierarchy()) << "the count is gone once the course moves";
  }
}

}  // namespace
}  // namespace sr
