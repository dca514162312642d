// The whole game from a fresh store: it starts in the menu, level 0 opens, finishing it with
// the autopilot opens level 1, which was locked before.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "app/app.h"
#include "course_world.h"
#include "menu/BackKey.h"
#include "menu/NextLevel.h"
#include "platform/core/world.h"
#include "platform/core/dialog.h"
#include "platform/ui/ui.h"

namespace sr {
namespace {

bool PressButtonOn(World& w, const char* name) {
  GameObject* o = w.Find(name);
  Button* b = o ? o->GetComponent<Button>() : nullptr;
  return b && b->Press();
}

// Inactive objects too (Find sees active ones only).
GameObject* ByName(World& w, const std::string& name) {
  for (auto& o : w.objects())
    if (o->name() == name) return o.get();
  return nullptr;
}

void RunFrames(World& w, float seconds) {
  for (int i = 0; i < int(seconds * 60.f); ++i) w.Frame(1.f / 60.f);
}

TEST(MenuFlow, FreshStoreStartsInTheMenuAndFinishingTheTutorialOpensLevelOne) {
  auto world = HeadlessCourse("");
  ASSERT_TRUE(world);
  EXPECT_EQ(world->scenes().activeSceneName(), "menu");
  RunFrames(*world, 0.1f);
  // A fresh store: the ads manager asks for consent first, and the menu waits behind it.
  ASSERT_TRUE(world->dialogs().Press(*world, "Ok"));
  RunFrames(*world, 0.5f);
  EXPECT_EQ(world->prefs().GetInt("AssembleL", -1), 0);
  EXPECT_EQ(world->prefs().GetInt("GraphicsSave"), 2);
  EXPECT_EQ(world->prefs().GetInt("SoundActive"), 1);

  // Level 1 is locked on a fresh store: its button does nothing.
  ASSERT_TRUE(PressButtonOn(*world, "Level1"));
  RunFrames(*world, 2.f);
  EXPECT_EQ(world->scenes().activeSceneName(), "menu");

  ASSERT_TRUE(PressButtonOn(*world, "Level0"));
  RunFrames(*world, 2.f);
  ASSERT_EQ(world->scenes().activeSceneName(), "course_tutorial");

  InstallAutopilot(*world);
  for (int frame = 0; frame < 60 * 300 && !RunIsOver(*world); ++frame) world->Frame(1.f / 60.f);
  ASSERT_EQ(RunOutcome(*world), "finished") << RunReportJson(*world);
  EXPECT_EQ(world->prefs().GetInt("AssembleL"), 1);
  world->onBeforeFixedStep = nullptr;  // the autopilot stays in the course

  world->scenes().LoadScene("menu");
  RunFrames(*world, 0.5f);
  ASSERT_EQ(world->scenes().activeSceneName(), "menu");
  ASSERT_TRUE(PressButtonOn(*world, "Level1"));
  RunFrames(*world, 2.f);
  EXPECT_EQ(world->scenes().activeSceneName(), "course_01");
}

}  // namespace
}  // namespace sr

namespace sr {
namespace {

TEST(BackKeyFlow, EscapePausesTheCourseAndEscapeAgainContinues) {
  auto world = HeadlessCourse("course_01");
  ASSERT_TRUE(world);
  GameObject* table = ByName(*world, "PauseTable");
  ASSERT_NE(table, nullptr);
  RunFrames(*world, 1.f);
  world->PressBack();
  RunFrames(*world, 1.f);
  EXPECT_TRUE(table->activeSelf());
  EXPECT_EQ(world->time().timeScale, 0.f);
  world->PressBack();
  RunFrames(*world, 1.f);
  EXPECT_FALSE(table->activeSelf()) << "the table goes at once";
  EXPECT_EQ(world->time().timeScale, 0.f) << "the course waits for the count";
  RunFrames(*world, 2.5f);
  EXPECT_EQ(world->time().timeScale, 1.f);
}

TEST(BackKeyFlow, LosingTheWindowsFocusOpensThePauseTable) {
  auto world = HeadlessCourse("course_01");
  ASSERT_TRUE(world);
  RunFrames(*world, 1.f);
  world->Pause("window");
  RunFrames(*world, 0.5f);
  world->Resume("window");
  RunFrames(*world, 1.f);
  EXPECT_TRUE(ByName(*world, "PauseTable")->activeSelf());
  EXPECT_EQ(world->time().timeScale, 0.f);
}

TEST(BackKeyFlow, EscapeInTheMenuAsksBeforeQuitting) {
  auto world = HeadlessCourse("menu");
  ASSERT_TRUE(world);
  RunFrames(*world, 0.1f);
  ASSERT_TRUE(world->dialogs().Press(*world, "Ok"));  // consent on a fresh store
  RunFrames(*world, 0.2f);
  world->PressBack();
  RunFrames(*world, 0.1f);
  ASSERT_TRUE(world->dialogs().open()) << "the ads manager's exit dialog";
  EXPECT_FALSE(world->app().quitRequested);
  EXPECT_TRUE(world->dialogs().Press(*world, "Yes"));
  RunFrames(*world, 0.1f);
  EXPECT_TRUE(world->app().quitRequested);
}

}  // namespace
}  // namespace sr

namespace sr {
namespace {

// The pause canvas is shared by every course, but its pause button lives in the HUD piece:
// each course must hand it over, or Escape and a lost focus would do nothing there.
class CourseWayBack : public ::testing::TestWithParam<const char*> {};

TEST_P(CourseWayBack, PauseThenThePauseTablesMenuButtonEndsInTheMenu) {
  auto world = HeadlessCourse(GetParam());
  ASSERT_TRUE(world);
  BackKey* key = nullptr;
  for (auto& o : world->objects())
    if (auto* k = o->GetComponent<BackKey>(); k && !k->EndButton) key = k;  // not an end screen's
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->PauseButton) << "the course gives its back key the pause button";
  RunFrames(*world, 1.f);
  world->PressBack();
  RunFrames(*world, 1.f);
  ASSERT_EQ(world->time().timeScale, 0.f);
  ASSERT_TRUE(PressButtonOn(*world, "PauseMenu"));
  RunFrames(*world, 3.f);
  EXPECT_EQ(world->scenes().activeSceneName(), "menu");
  EXPECT_EQ(world->time().timeScale, 1.f) << "the menu does not stay frozen";
}

// The window loses focus mid-run and the window's clock runs its one frame of no time, then
// none until the player is back: the course is then frozen under its pause table, not moving.
TEST_P(CourseWayBack, AWindowThatLostFocusComesBackToThePauseTable) {
  auto world = HeadlessCourse(GetParam());
  ASSERT_TRUE(world);
  BackKey* key = nullptr;
  for (auto& o : world->objects())
    if (auto* k = o->GetComponent<BackKey>(); k && !k->EndButton) key = k;
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(key->PauseTable);
  RunFrames(*world, 1.f);
  ASSERT_FALSE(key->PauseTable->activeInHierarchy());
  world->Pause("window");
  world->Frame(0.f);
  world->Resume("window");
  RunFrames(*world, 0.5f);
  EXPECT_TRUE(key->PauseTable->activeInHierarchy()) << "back from elsewhere, the pause table is up";
  EXPECT_EQ(world->time().timeScale, 0.f) << "and the course waits for the player";
}

INSTANTIATE_TEST_SUITE_P(Courses, CourseWayBack, ::testing::Values("course_tutorial", "course_01", "course_02"));

// The end screens' menu buttons: the game-over screen of an untouched run, the finish
// table of a run the autopilot wins.
TEST(EndScreens, TheirMenuButtonsLoadTheMenu) {
  struct Case {
    const char* scene;
    bool autopilot;
    const char* outcome;
    const char* button;
  } cases[] = {{"course_01", false, "game_over", "GameOverMenu"}, {"course_tutorial", true, "finished", "FinishMenu"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    auto world = HeadlessCourse(c.scene);
    ASSERT_TRUE(world);
    if (c.autopilot) InstallAutopilot(*world);
    for (int frame = 0; frame < 60 * 300 && !RunIsOver(*world); ++frame) world->Frame(1.f / 60.f);
    ASSERT_EQ(RunOutcome(*world), c.outcome) << RunReportJson(*world);
    world->onBeforeFixedStep = nullptr;
    RunFrames(*world, 2.f);
    ASSERT_TRUE(PressButtonOn(*world, c.button));
    RunFrames(*world, 3.f);
    EXPECT_EQ(world->scenes().activeSceneName(), "menu");
  }
}

TEST(FinishTable, OffersTheNextLevelOnceItIsOpenAndItLoadsIt) {
  auto world = HeadlessCourse("course_tutorial");
  ASSERT_TRUE(world);
  GameObject* next = ByName(*world, "FinishNext");
  ASSERT_NE(next, nullptr);
  InstallAutopilot(*world);
  for (int frame = 0; frame < 60 * 300 && !RunIsOver(*world); ++frame) world->Frame(1.f / 60.f);
  ASSERT_EQ(RunOutcome(*world), "finished") << RunReportJson(*world);
  world->onBeforeFixedStep = nullptr;
  RunFrames(*world, 0.5f);
  ASSERT_TRUE(next->activeInHierarchy());
  ASSERT_TRUE(PressButtonOn(*world, "FinishNext"));
  RunFrames(*world, 3.f);
  EXPECT_EQ(world->scenes().activeSceneName(), "course_01");
}

// The menu's last level: the build list's highest-numbered course, as the generators place it.
std::string LastCourse(World& w) {
  std::string last;
  for (const std::string& n : w.scenes().buildList())
    if (n.size() > 7 && n.rfind("course_", 0) == 0 && std::isdigit(static_cast<unsigned char>(n[7])) &&
        (last.empty() || std::stoi(n.substr(7)) > std::stoi(last.substr(7))))
      last = n;
  return last;
}

TEST(FinishTable, TheLastCourseAndALockedLevelShowNoNextButton) {
  struct Case {
    std::string scene;
    int progress;  // "AssembleL" when the table comes up
  };
  std::string last = LastCourse(*HeadlessCourse("course_01"));
  ASSERT_FALSE(last.empty());
  // The last course with every level open; course_01 with the next one still locked.
  const Case cases[] = {{last, std::stoi(last.substr(7)) + 1}, {"course_01", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    auto world = HeadlessCourse(c.scene);
    ASSERT_TRUE(world);
    world->prefs().SetInt("AssembleL", c.progress);
    GameObject* table = ByName(*world, "FinishTable");
    ASSERT_NE(table, nullptr);
    table->SetActive(true);
    RunFrames(*world, 0.2f);
    EXPECT_FALSE(ByName(*world, "FinishNext")->activeSelf());
    EXPECT_FALSE(table->GetComponent<NextLevel>()->shown());
  }
}

}  // namespace
}  // namespace sr
