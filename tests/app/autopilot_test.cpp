// The autopilot plays every shipped course to its finish, headless, tapping screen points only.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/app.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/scenefile/scenefile.h"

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
