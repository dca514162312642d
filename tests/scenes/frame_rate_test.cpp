// Every shipped scene plays to the same report line, hash included (and passes through the same
// line half a minute in), at 30, 60 and 144 frames per second, left alone and with the autopilot tapping: what a tap or
// a body meets never depends on how often the screen is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/course_world.h"
#include "platform/core/world.h"
#include "platform/scenefile/scenefile.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// A run that does not end by itself (the demo) is compared at this physics step.
constexpr uint64_t kCapSteps = 3000;  // 60 s at the default step
// Long courses are compared in the middle too, where shards, rooms coming and going and
// frame-timed sweepers are all under way.
constexpr uint64_t kMidSteps = 1500;  // 30 s

std::vector<std::string> ShippedScenes() {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(fs::path(SR_ASSET_DIR) / "scenes", ec))
    if (e.path().extension() == ".json" && e.path().filename() != "build.json" && LooksLikeSceneFile(e.path().string()))
      names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The report line of the step on which the run ended, or of step kCapSteps. Both are taken
// on a physics step, never at a frame's end, since frames of different lengths end at
// different moments.
std::string PlayAt(const std::string& scene, float fps, bool autopilot) {
  auto world = HeadlessCourse(scene);
  if (!world) return "no world";
  world->headlessFps = fps;
  if (autopilot) InstallAutopilot(*world);
  RunIsOver(*world);  // installs the run's own end-of-run hook before ours chains it
  auto capped = std::make_shared<std::string>();
  auto middle = std::make_shared<std::string>();
  auto previous = world->onFixedStep;
  world->onFixedStep = [capped, middle, previous](World& w) {
    if (previous) previous(w);
    if (w.time().fixedStepCount == kMidSteps && !RunIsOver(w)) *middle = RunReportJson(w) + " then ";
    if (w.time().fixedStepCount == kCapSteps) *capped = RunReportJson(w);
  };
  // A scene held by an open dialog (the ads manager's consent on a fresh store) never steps:
  // unscaled time bounds the run too, and a paused world reads the same at any frame rate.
  for (int second = 0; second < 200 && !RunIsOver(*world) && capped->empty(); ++second) world->Advance(1.f);
  if (RunIsOver(*world)) return *middle + RunReportJson(*world);
  return *middle + (capped->empty() ? RunReportJson(*world) : *capped);
}

struct Mode {
  const char* name;
  bool autopilot;
};

class FrameRate : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() { RegisterAllComponents(); }
};

TEST_P(FrameRate, GivesTheSameLineAt30And60And144FramesPerSecond) {
  for (Mode mode : {Mode{"untouched", false}, Mode{"autopilot", true}}) {
    std::string at60 = PlayAt(GetParam(), 60.f, mode.autopilot);
    for (float fps : {30.f, 144.f})
      EXPECT_EQ(PlayAt(GetParam(), fps, mode.autopilot), at60) << mode.name << " at " << fps << " frames per second";
  }
}

INSTANTIATE_TEST_SUITE_P(Assets, FrameRate, ::testing::ValuesIn(ShippedScenes()),
                         [](const auto& p) { return p.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FrameRate);

}  // namespace
}  // namespace sr
