// The back key on a course's end screens, in whole headless runs: game over and the finish
// table both go to the menu, as their menu buttons do.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "course_world.h"
#include "platform/core/world.h"

namespace sr {
namespace {

TEST(EndScreens, TheBackKeyOnGameOverOrTheFinishTableGoesToTheMenu) {
  struct Case {
    const char* name;
    const char* scene;
    bool autopilot;
    const char* outcome;
    float backAt;  // unscaled seconds, once the end screen is up
  };
  const Case cases[] = {
      {"game over, untouched", "course_01", false, "game_over", 16.f},
      {"finished by the autopilot", "course_tutorial", true, "finished", 33.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioSystem::Init(AudioBackend::Null);
    Options opt;
    opt.scene = c.scene;
    opt.headless = true;
    opt.memoryPrefs = true;
    opt.autopilot = c.autopilot;
    opt.presses = {"back@" + std::to_string(c.backAt)};
    std::string error;
    auto world = MakeGameWorld(opt, error);
    ASSERT_TRUE(world) << error;
    world->prefs().SetInt("consetGDPR", 1);
    ASSERT_TRUE(PrepareRun(*world, opt, error)) << error;
    std::string outcome;
    while (world->time().unscaledTime < c.backAt + 3.0) {
      world->Frame(1.f / 60.f);
      if (outcome.empty() && RunIsOver(*world)) outcome = RunOutcome(*world);
      if (world->scenes().activeSceneName() == "menu") break;
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(world->scenes().activeSceneName(), "menu");
  }
}

}  // namespace
}  // namespace sr
