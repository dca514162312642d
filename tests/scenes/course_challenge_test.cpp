// Every course in the build list, played three ways: by the autopilot (which taps only what is
// drawn: three stars), untouched (game over), and by a thumb that only taps the middle of the
// screen every 0.15 s (three stars on the first two courses at most). The first obstacle gives a
// new player four seconds, and every course lasts 40-90 s at the autopilot's pace.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "app/app.h"
#include "app/course_world.h"
#include "platform/core/world.h"
#include "platform/scenefile/scenefile.h"
#include "run/SystemKilling.h"
#include "run/Stars.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Courses() {
  std::vector<std::string> names, out;
  std::string error;
  if (!ReadBuildList((fs::path(SR_ASSET_DIR) / "scenes" / "build.json").string(), names, error)) return out;
  for (auto& n : names)
    if (n.rfind("course_", 0) == 0 && n != "course_tutorial") out.push_back(n);
  return out;
}

int CourseNumber(const std::string& name) { return std::stoi(name.substr(7)); }

struct Played {
  std::string outcome;
  int stars = -1;
  uint64_t steps = 0;
  double firstHitAt = -1.0;  // step-clock seconds of the first counted hit
  std::string hits;          // where each hit happened and what stood nearest
};

double StepSeconds(World& w) { return double(w.time().stepMicros) / 1e6; }

// Plays a course to its end with the given way of tapping.
Played Play(const std::string& course, const std::function<void(World&)>& install) {
  Played run;
  auto world = HeadlessCourse(course);
  if (!world) return run;
  if (install) install(*world);
  SystemKilling* controller = world->FindComponents<SystemKilling>().at(0);
  Ref<SystemKilling> ref(controller);
  int seenHits = 0;
  for (int frame = 0; frame < 60 * 200 && !RunIsOver(*world); ++frame) {
    world->Frame(1.f / 60.f);
    if (!ref) break;
    if (ref->countedHits() > seenHits) {
      seenHits = ref->countedHits();
      if (run.firstHitAt < 0.0) run.firstHitAt = StepSeconds(*world);
      Vec3 eye = ref->transform().position();
      std::string nearest;
      float best = 1e9f;
      for (auto& o : world->objects())
        if (!o->destroyed() && o->CompareTag("Badly")) {
          float d = glm::length(o->transform().position() - eye);
          if (d < best) best = d, nearest = o->name() + " (" + std::to_string(o->id()) + ")";
        }
      std::ostringstream s;
      s << " hit at z " << eye.z << " near " << nearest << ";";
      run.hits += s.str();
    }
  }
  run.outcome = RunOutcome(*world);
  run.steps = world->time().fixedStepCount;
  if (auto stars = world->FindComponents<Stars>(); !stars.empty() && stars[0]->finishCalled())
    run.stars = stars[0]->Hits;  // the budget turns into stars at the finish
  return run;
}

// A thumb on the middle of the screen, on the step clock so it taps the same at any frame rate.
void InstallCentreTapper(World& world) {
  auto next = std::make_shared<double>(0.0);
  auto chained = world.onBeforeFixedStep;
  world.onBeforeFixedStep = [next, chained](World& w) {
    if (chained) chained(w);
    if (StepSeconds(w) + 1e-9 < *next) return;
    w.TapScreen(Vec2(0.5f, 0.5f));
    *next += 0.15;
  };
}

class Course : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() { RegisterAllComponents(); }
};

TEST_P(Course, AutopilotFinishesWithThreeStars) {
  Played run = Play(GetParam(), InstallAutopilot);
  EXPECT_EQ(run.outcome, "finished") << run.hits;
  EXPECT_EQ(run.stars, 3) << run.hits;
  // 40-90 s at the autopilot's pace, hand-made and generated courses alike.
  EXPECT_GE(run.steps, 2000u);
  EXPECT_LE(run.steps, 4500u);
}

TEST_P(Course, UntouchedEndsInGameOverAfterAQuietStart) {
  Played run = Play(GetParam(), nullptr);
  EXPECT_EQ(run.outcome, "game_over");
  ASSERT_GE(run.firstHitAt, 0.0) << "nothing stood in the way";
  EXPECT_GE(run.firstHitAt, 4.0) << "the first obstacle comes before a new player has looked around";
}

TEST_P(Course, TappingOnlyTheMiddleIsNotEnoughPastTheSecondCourse) {
  Played run = Play(GetParam(), InstallCentreTapper);
  if (CourseNumber(GetParam()) > 2) {
    EXPECT_LT(run.stars, 3) << run.outcome << run.hits;
  }
}

INSTANTIATE_TEST_SUITE_P(BuildList, Course, ::testing::ValuesIn(Courses()), [](const auto& p) { return p.param; });

TEST(BuildList, HoldsTenCoursesAfterTheTutorial) { EXPECT_GE(Courses().size(), 10u); }

}  // namespace
}  // namespace sr
