// The shell template as the headless game plays it: the build list, the road from the menu
// into a level, completing and replaying it, a stored level out of range, the shop, and a
// level left untouched until it fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/world.h"

namespace sr {
namespace {

struct TemplateRun {
  std::unique_ptr<World> world;
  Prefs& prefs() { return world->prefs(); }
  // Runs to `seconds` of unscaled time since the start.
  void To(double seconds) {
    while (world->time().unscaledTime + 1e-9 < seconds) world->Frame(1.f / 60.f);
  }
  GameObject* Active(const std::string& name) const {
    GameObject* o = world->Find(name);
    return o && o->activeInHierarchy() ? o : nullptr;
  }
};

// The template menu or gameplay scene with in-memory preferences set before its first frame.
TemplateRun Start(const std::string& scene, std::vector<std::string> presses,
                  const std::vector<std::pair<std::string, int>>& stored = {}) {
  AudioSystem::Init(AudioBackend::Null);
  Options opt;
  opt.scene = scene;
  opt.headless = true;
  opt.memoryPrefs = true;
  opt.answer = "Ok";  // the consent dialog of a fresh store
  // No network fills: an interstitial at the end of a level would take the presses timed
  // for the flow (the ads' own runs are in ads_test.cpp).
  opt.adsFile = std::string(SR_TEST_DIR) + "/app/fixtures/ads/no_fill.json";
  opt.presses = std::move(presses);
  std::string error;
  TemplateRun r;
  r.world = MakeGameWorld(opt, error);
  EXPECT_TRUE(r.world) << error;
  if (!r.world) return r;
  EXPECT_TRUE(PrepareRun(*r.world, opt, error)) << error;
  for (auto& [k, v] : stored) r.prefs().SetInt(k, v);
  return r;
}

TEST(ShellTemplate, BuildListPutsTheTemplateFirstAndTheGameStartsElsewhere) {
  TemplateRun r = Start("", {});
  ASSERT_TRUE(r.world);
  const auto& list = r.world->scenes().buildList();
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0], "shell_menu");
  EXPECT_EQ(list[1], "shell_gameplay");
  EXPECT_EQ(r.world->scenes().activeSceneName(), r.world->scenes().startScene());
  EXPECT_NE(r.world->scenes().activeSceneName(), "shell_menu");
}

TEST(ShellTemplate, MenuToLevelZeroThenCompleteAndReplay) {
  TemplateRun r = Start("shell_menu", {"play@1.5", "select@2", "level_0@2.5", "Goal@5", "restart_c@9", "Goal@12.5"});
  ASSERT_TRUE(r.world);
  r.To(4.0);
  EXPECT_EQ(r.world->scenes().activeSceneName(), "shell_gameplay");
  EXPECT_EQ(r.prefs().GetInt("UnlockedPlayer0"), 1);
  EXPECT_EQ(r.prefs().GetInt("SelectedLevel", -1), 0);
  EXPECT_EQ(r.prefs().GetInt("ComingFromGP"), 1);
  ASSERT_NE(r.world->Find("Level0"), nullptr);

  r.To(8.5);
  EXPECT_NE(r.Active("complete"), nullptr);
  EXPECT_EQ(r.prefs().GetInt("TotalLevelsUnlocked"), 1);
  EXPECT_EQ(r.prefs().GetInt("TotalCoinsEarned"), 100);

  r.To(16.0);
  EXPECT_NE(r.Active("complete"), nullptr);
  EXPECT_EQ(r.prefs().GetInt("TotalLevelsUnlocked"), 1);
  EXPECT_EQ(r.prefs().GetInt("TotalCoinsEarned"), 200);
}

TEST(ShellTemplate, StoredLevelOutOfRangePlaysLevelZero) {
  TemplateRun r = Start("shell_gameplay", {}, {{"SelectedLevel", 99}});
  ASSERT_TRUE(r.world);
  r.To(3.0);
  EXPECT_NE(r.world->Find("Level0"), nullptr);
  EXPECT_EQ(r.prefs().GetInt("SelectedLevel"), 99);
  r.world->Quit();
}

TEST(ShellTemplate, BuyingPlayerOneWithExactlyItsPriceAndWithOneCoinShort) {
  for (int coins : {100, 99}) {
    SCOPED_TRACE(coins);
    TemplateRun r = Start("shell_menu", {"play@1.5", "right@2", "buy@2.5"}, {{"TotalCoinsEarned", coins}});
    ASSERT_TRUE(r.world);
    r.To(3.5);
    bool enough = coins >= 100;
    EXPECT_EQ(r.prefs().GetInt("TotalCoinsEarned"), enough ? 0 : 99);
    EXPECT_EQ(r.prefs().GetInt("UnlockedPlayer1"), enough ? 1 : 0);
    EXPECT_EQ(r.Active("not_enough") != nullptr, !enough);
    EXPECT_EQ(r.Active("select") != nullptr, enough);
  }
}

TEST(ShellTemplate, UntouchedLevelOffersMoreTimeThenFails) {
  // Level 2 has 30 s on its timer; the loading screen takes 1 s.
  TemplateRun r =
      Start("shell_gameplay", {}, {{"SelectedLevel", 2}, {"TotalLevelsUnlocked", 2}, {"TotalCoinsEarned", 40}});
  ASSERT_TRUE(r.world);
  r.To(31.0);
  EXPECT_NE(r.Active("more_time"), nullptr);
  EXPECT_EQ(r.Active("failed"), nullptr);
  r.To(31.0 + 250.0 / 60.0 + 2.2);
  EXPECT_EQ(r.Active("more_time"), nullptr);
  EXPECT_NE(r.Active("failed"), nullptr);
  EXPECT_EQ(r.Active("complete"), nullptr);
  EXPECT_EQ(r.prefs().GetInt("TotalCoinsEarned"), 40);
  EXPECT_EQ(r.prefs().GetInt("TotalLevelsUnlocked"), 2);
}

}  // namespace
}  // namespace sr
