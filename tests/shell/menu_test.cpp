// The template main menu: the back-key chain, the level locks, choosing a level, and the
// interstitial on coming back from gameplay.
#include <gtest/gtest.h>

#include "platform/core/dialog.h"
#include "shell_fixture.h"

namespace sr::test {
namespace {

TEST(MainMenu, BackKeyStepsFromLevelSelectionToTheExitDialog) {
  ShellWorld s;
  s.Make({Entry(AdPriority::Admob, AdPriority::Admob, AdPriority::Admob)});
  Menu m = MakeMenu(s);
  m.menu->showLevelSelection();
  s.w.PressBack();
  s.Frames(1);
  EXPECT_TRUE(m.menu->inSelectionScreen());
  EXPECT_TRUE(m.selection->activeSelf());
  EXPECT_FALSE(m.levelSelection->activeSelf());
  s.w.PressBack();
  s.Frames(1);
  EXPECT_FALSE(m.menu->inSelectionScreen());
  EXPECT_TRUE(m.mainMenu->activeSelf());
  EXPECT_FALSE(m.selection->activeSelf());
  EXPECT_FALSE(s.w.dialogs().open());
  s.w.PressBack();
  s.Frames(1);
  ASSERT_TRUE(s.w.dialogs().open());
}

TEST(MainMenu, OnlyUnlockedLevelsOpen) {
  ShellWorld s;
  Menu m = MakeMenu(s);
  m.menu->showLevelSelection();
  EXPECT_FALSE(m.locks[0]->activeSelf());
  EXPECT_TRUE(m.locks[1]->activeSelf());
  m.menu->selectLevel(1);
  EXPECT_FALSE(s.w.scenes().loadPending());
  EXPECT_FALSE(s.store->HasKey("SelectedLevel"));

  // The lock's own flag counts: a hidden screen does not open its locked levels.
  m.menu->backFromLevelSelection();
  ASSERT_FALSE(m.levelSelection->activeInHierarchy());
  m.menu->selectLevel(1);
  EXPECT_FALSE(s.w.scenes().loadPending());

  m.menu->selectLevel(0);
  EXPECT_EQ(s.store->GetInt("SelectedLevel", -1), 0);
  EXPECT_TRUE(s.w.scenes().loadPending());
  EXPECT_TRUE(m.loading->activeSelf());
}

TEST(MainMenu, ProgressUnlocksUpToItsValue) {
  ShellWorld s;
  s.store->SetInt("TotalLevelsUnlocked", 1);
  Menu m = MakeMenu(s, 3);
  m.menu->showLevelSelection();
  EXPECT_FALSE(m.locks[0]->activeSelf());
  EXPECT_FALSE(m.locks[1]->activeSelf());
  EXPECT_TRUE(m.locks[2]->activeSelf());
}

TEST(MainMenu, BadLevelPressesAreIgnoredWithAWarning) {
  ShellWorld s;
  s.store->SetInt("TotalLevelsUnlocked", 5);
  Menu m = MakeMenu(s, 2);
  GameObject& bare = s.Obj("bareButton", m.levels);  // a button without its lock overlay
  (void)bare;
  // The menu read its buttons at start: make a fresh one that sees the bare button.
  GameObject& o = s.Obj("menu2", nullptr, false);
  auto& menu2 = o.AddComponent<MainMenuScriptHandler>();
  menu2.levelsParent = m.levels;
  menu2.loadingImage = m.loading;
  o.SetActive(true);
  s.Frames(1);
  for (int n : {-1, 7, 2}) {
    SCOPED_TRACE(n);
    LogCapture log;
    menu2.selectLevel(n);
    EXPECT_FALSE(s.w.scenes().loadPending());
    EXPECT_TRUE(log.Contains("the press is ignored"));
  }
}

TEST(MainMenu, ComingBackFromGameplayAsksForOneInterstitial) {
  {
    ShellWorld s;
    s.Make({Entry(AdPriority::Admob, AdPriority::Admob, AdPriority::Admob)});
    s.store->SetInt("ComingFromGP", 1);
    MakeMenu(s);
    EXPECT_TRUE(s.ads->requests().empty());
    s.Seconds(0.6f);
    EXPECT_EQ(s.ads->requests(), std::vector<int>{0});
    EXPECT_EQ(s.store->GetInt("ComingFromGP", -1), 0);
  }
  ShellWorld again;
  again.Make({Entry(AdPriority::Admob, AdPriority::Admob, AdPriority::Admob)});
  MakeMenu(again);
  again.Seconds(1.f);
  EXPECT_TRUE(again.ads->requests().empty());
}

}  // namespace
}  // namespace sr::test
