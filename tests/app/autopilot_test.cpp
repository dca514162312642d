// The autopilot plays every shipped course to its finish, headless, tapping screen points only.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "app/app.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/scenefile/scenefile.h"
#include "tappables/Lessons.h"

namespace sr {
namespace {

int ReportNumber(const std::string& json, const std::string& key) {
  std::smatch m;
  if (std::regex_search(json, m, std::regex("\"" + key + "\":(-?[0-9]+)"))) return std::stoi(m[1]);
  return -1;
}

class AutopilotCourse : public ::testing::TestWithParam<std::string> {};

TEST_P(AutopilotCourse, FinishesWithAtLeastOneStar) {
  AudioSystem::Init(AudioBackend::Null);
  Options opt;
  opt.scene = GetParam();
  opt.headless = true;
  opt.autopilot = true;
  opt.memoryPrefs = true;
  std::string error;
  auto world = MakeGameWorld(opt, error);
  ASSERT_TRUE(world) << error;
  InstallAutopilot(*world);
  for (int frame = 0; frame < 60 * 300 && !RunIsOver(*world); ++frame) world->Frame(1.f / 60.f);
  std::string report = RunReportJson(*world);
  EXPECT_EQ(RunOutcome(*world), "finished") << report;
  EXPECT_GE(ReportNumber(report, "stars"), 1) << report;
}

std::vector<std::string> ShippedCourses() {
  std::vector<std::string> out;
  for (const char* name : {"course_01", "course_02", "course_tutorial"})
    if (!FindSceneFile(name).empty()) out.push_back(name);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Shipped, AutopilotCourse, ::testing::ValuesIn(ShippedCourses()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace sr

namespace sr {
namespace {

// The tutorial course teaches both taps: two tutorial panes and the tap box are counted, and
// the overlay runs through its hints and switches itself off before the finish.
TEST(TutorialCourse, AutopilotRunsThroughEveryHint) {
  AudioSystem::Init(AudioBackend::Null);
  Options opt;
  opt.scene = "course_tutorial";
  opt.headless = true;
  opt.memoryPrefs = true;
  std::string error;
  auto world = MakeGameWorld(opt, error);
  ASSERT_TRUE(world) << error;
  InstallAutopilot(*world);
  Lessons* controller = nullptr;
  for (Lessons* l : world->FindComponents<Lessons>())
    if (!l->TapBox) controller = l;
  ASSERT_NE(controller, nullptr);
  GameObject* overlay = &controller->gameObject();
  std::set<int> states;
  for (int frame = 0; frame < 60 * 120 && !RunIsOver(*world); ++frame) {
    world->Frame(1.f / 60.f);
    if (overlay->activeSelf()) states.insert(controller->process());
  }
  EXPECT_EQ(RunOutcome(*world), "finished");
  EXPECT_EQ(controller->Message, 2);
  EXPECT_GE(controller->MessageBox, 1);
  EXPECT_FALSE(overlay->activeSelf()) << "the tutorial ends itself";
  for (int s : {1, 2, 3, 6, 7, 8}) EXPECT_TRUE(states.count(s)) << "state " << s << " never ran";
}

}  // namespace
}  // namespace sr
