// The autopilot plays every shipped course to its finish, headless, tapping screen points only;
// on the way it teaches itself the tutorial and fires every mechanism of the mechanism course.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>

#include "app/app.h"
#include "course_world.h"
#include "platform/core/world.h"
#include "platform/scenefile/scenefile.h"
#include "tappables/AnimSettings.h"
#include "tappables/Crash.h"
#include "tappables/CrashBox.h"
#include "tappables/Force.h"
#include "tappables/ForceExplosion.h"
#include "tappables/Lessons.h"
#include "tappables/NonGravity.h"
#include "tappables/ScaleBox.h"

namespace sr {
namespace {

int ReportNumber(const std::string& json, const std::string& key) {
  std::smatch m;
  if (std::regex_search(json, m, std::regex("\"" + key + "\":(-?[0-9]+)"))) return std::stoi(m[1]);
  return -1;
}

class AutopilotCourse : public ::testing::TestWithParam<std::string> {};

TEST_P(AutopilotCourse, FinishesWithAtLeastOneStar) {
  auto world = HeadlessCourse(GetParam());
  ASSERT_TRUE(world);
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
                         [](const auto& p) { return p.param; });

// The tutorial course teaches both taps: two tutorial panes and the tap box are counted, and
// the overlay runs through its hints and switches itself off before the finish.
TEST(TutorialCourse, AutopilotRunsThroughEveryHint) {
  auto world = HeadlessCourse("course_tutorial");
  ASSERT_TRUE(world);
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
  // Three tutorial panes: the third is a second chance for a player who missed one.
  EXPECT_EQ(controller->Message, 3);
  EXPECT_GE(controller->MessageBox, 1);
  EXPECT_FALSE(overlay->activeSelf()) << "the tutorial ends itself";
  for (int s : {1, 2, 3, 6, 7, 8}) EXPECT_TRUE(states.count(s)) << "state " << s << " never ran";
}

// Every mechanism of course_02 fires when the autopilot plays it: rooms are deleted as the
// course streams, so each one is watched while it lives.
TEST(MechanismCourse, AutopilotFiresEveryMechanism) {
  auto world = HeadlessCourse("course_02");
  ASSERT_TRUE(world);
  InstallAutopilot(*world);
  struct Watch {
    std::string what;
    std::function<bool()> fired;
    bool seen = false;
  };
  std::vector<Watch> watches;
  auto add = [&](auto* c, auto fired) {
    Ref<std::remove_pointer_t<decltype(c)>> ref(c);
    watches.push_back({std::string(c->KindName()) + " on " + c->gameObject().name(),
                       [ref, fired] { return ref && fired(*ref.get()); }});
  };
  for (auto* c : world->FindComponents<Crash>()) add(c, [](Crash& x) { return !x.loopNon(); });
  for (auto* c : world->FindComponents<CrashBox>()) add(c, [](CrashBox& x) { return !x.loopNon(); });
  for (auto* c : world->FindComponents<Force>())
    add(c, [](Force& x) {
      return !x.ForceAdd && !x.ExplosionAdd && !x.RotationAdd && (x.released() || !x.FxAdd || !x.Cam);
    });
  for (auto* c : world->FindComponents<ForceExplosion>()) add(c, [](ForceExplosion& x) { return x.stopped(); });
  for (auto* c : world->FindComponents<NonGravity>()) add(c, [](NonGravity& x) { return x.oneDoing(); });
  for (auto* c : world->FindComponents<ScaleBox>()) add(c, [](ScaleBox& x) { return !x.one(); });
  for (auto* c : world->FindComponents<AnimSettings>()) add(c, [](AnimSettings& x) { return !x.one(); });
  ASSERT_GE(watches.size(), 15u);
  for (int frame = 0; frame < 60 * 120 && !RunIsOver(*world); ++frame) {
    world->Frame(1.f / 60.f);
    for (auto& w : watches) w.seen = w.seen || w.fired();
  }
  EXPECT_EQ(RunOutcome(*world), "finished");
  for (auto& w : watches) EXPECT_TRUE(w.seen) << w.what << " never fired";
}

}  // namespace
}  // namespace sr
