// The ads manager in whole game runs: the ad test panel and course_01 loaded as the command
// line loads them, with the local ad networks, scripted presses and answers, and the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdsManagerHandler.h"
#include "app/app.h"
#include "platform/adnet/adnet.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/scenefile/scenefile.h"
#include "platform/core/world.h"
#include "platform/core/dialog.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"
#include "platform/ui/ui.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

std::string AdsFile(const char* name) { return std::string(SR_TEST_DIR) + "/app/fixtures/ads/" + name; }

// A fresh data folder per test, removed afterwards; runs in one test share it as a player's
// launches share theirs.
class AdsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioSystem::Init(AudioBackend::Null);
    static int n = 0;
    dir_ = fs::temp_directory_path() / ("sr_ads_run_" + std::to_string(getpid()) + "_" + std::to_string(n++));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    world.reset();
    AdsManagerHandler::ResetClassState();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A new launch: the previous world (and its manager) goes first, class-wide state with it,
  // as when the process ends.
  void Launch(Options opt, bool consentGiven = false, int progress = 0) {
    world.reset();
    AdsManagerHandler::ResetClassState();
    opt.headless = true;
    if (opt.scene.empty()) opt.scene = "ads_test";
    opt.dataDir = dir_.string();
    std::string error;
    world = MakeGameWorld(opt, error);
    ASSERT_TRUE(world) << error;
    if (consentGiven) world->prefs().SetInt("consetGDPR", 1);
    // Progress 1 or more: the player has finished a course (the tutorial's finish gives 1).
    if (progress > 0) world->prefs().SetInt("AssembleL", progress);
    ASSERT_TRUE(PrepareRun(*world, opt, error)) << error;
  }
  // Frames of 1/60 s until `seconds` of unscaled time have passed since the launch, or the
  // course run is over (where the command line stops too).
  void RunUntil(double seconds, const std::function<void()>& eachFrame = {}) {
    while (world->time().unscaledTime + 1e-6 < seconds && !RunIsOver(*world)) {
      world->Frame(1.f / 60.f);
      if (eachFrame) eachFrame();
    }
  }
  std::vector<std::string> Lines(const std::string& fragment) const {
    std::vector<std::string> out;
    for (const auto& l : log.lines())
      if (l.find(fragment) != std::string::npos) out.push_back(l);
    return out;
  }
  std::string Label(const char* name) {
    GameObject* o = world->Find(name);
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : "(no label " + std::string(name) + ")";
  }

  fs::path dir_;
  LogCapture log;
  std::unique_ptr<World> world;
};

TEST_F(AdsRun, TheShippedManagerReadsItsRecordsAndEnums) {
  Launch(Options{});
  AdsManagerHandler& m = *AdsManagerHandler::adsManager;
  ASSERT_EQ(m.adsPriorities.size(), 3u);
  EXPECT_EQ(m.adsPriorities[0].firstPriority, AdPriority::Facebook);
  EXPECT_EQ(m.adsPriorities[0].thirdPriority, AdPriority::Chartboost);
  EXPECT_EQ(m.adsPriorities[1].secondPriority, AdPriority::AdColony);
  EXPECT_EQ(m.adsPriorities[2].firstPriority, AdPriority::Vistro);
  EXPECT_EQ(m.androidRelease, GameLaunchAccount::NorvaneStudios);
  EXPECT_FALSE(m.androidAdIds.adColonyRewardedZoneId.empty());
  // The working ids come from the Android record; test mode swaps in the published AdMob unit.
  EXPECT_EQ(m.adColonyRewardedZone, m.androidAdIds.adColonyRewardedZoneId);
  EXPECT_EQ(m.admobInterID, AdsManagerHandler::kAdmobTestInterstitial);
}

TEST_F(AdsRun, AManagerWithABadListOrEnumIsRefusedNamingTheField) {
  struct Case {
    const char* fields;   // the manager's fields in the scene file
    const char* problem;  // a fragment of the one problem expected, or "" for none
  };
  const Case cases[] = {
      {R"("adsPriorities": [{"firstPriority": "Admob", "secondPriority": "Vistro", "thirdPriority": "Chartboost"}])",
       ""},
      {R"("appleStoreAppId": "1")", "adsPriorities: needs at least one entry"},
      {R"("adsPriorities": [])", "adsPriorities: needs at least one entry"},
      {R"("adsPriorities": [{"firstPriority": "Unity"}])", "adsPriorities: [0].firstPriority"},
      {R"("adsPriorities": [{}], "androidRelease": "Elsewhere")", "androidRelease"},
      {R"("adsPriorities": [{}], "androidAdIds": {"admobInterstitalId": 7})",
       "androidAdIds.admobInterstitalId: expected string"},
  };
  RegisterAllComponents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    std::string path = (dir_ / "manager.json").string();
    std::ofstream(path) << R"({"name": "manager", "objects": [{"id": "ads", "name": "AdsManager", "components": [)"
                        << R"({"type": "AdsManagerHandler", )" << c.fields << "}]}]}";
    auto problems = ValidateSceneFile(path);
    if (!*c.problem) {
      EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
    EXPECT_NE(problems[0].find("manager.json"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("\"ads\""), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
  }
}

const char* const kNetworks[] = {"Admob", "Vistro", "Facebook", "AdColony", "Chartboost"};

TEST_F(AdsRun, ConsentIsAskedOnceAndOkTellsEveryNetwork) {
  Options opt;
  opt.answer = "Ok";
  Launch(opt);
  RunUntil(1);
  EXPECT_EQ(world->prefs().GetInt("consetGDPR", 0), 1);
  EXPECT_EQ(Lines("dialog: Terms and Conditions").size(), 1u);
  for (const char* n : kNetworks) {
    EXPECT_EQ(Lines(std::string("ads: ") + n + " initialised, told consent: non-personalised").size(), 1u) << n;
    EXPECT_EQ(Lines(std::string("ads: ") + n + " told consent: personalised").size(), 1u) << n;
    EXPECT_TRUE(world->adNetworks()->Find(n)->personalised()) << n;
  }

  log.Clear();
  Launch(Options{});  // the next launch, nobody answering
  RunUntil(1);
  EXPECT_TRUE(Lines("dialog:").empty()) << "no second consent dialog";
  for (const char* n : kNetworks)
    EXPECT_EQ(Lines(std::string("ads: ") + n + " initialised, told consent: personalised").size(), 1u) << n;
}

TEST_F(AdsRun, ADismissedConsentLeavesTheKeyAtZeroAndAsksAgainNextLaunch) {
  Options opt;
  opt.answer = "dismiss";
  Launch(opt);
  RunUntil(1);
  EXPECT_EQ(world->prefs().GetInt("consetGDPR", 0), 0);
  EXPECT_TRUE(Lines("told consent: personalised").empty());
  log.Clear();
  Launch(Options{});
  RunUntil(1);
  // Nobody answers a headless run: the dialog stays open, yet the run goes on under it.
  ASSERT_TRUE(world->dialogs().open());
  EXPECT_EQ(world->dialogs().top()->title, "Terms and Conditions");
  EXPECT_FALSE(world->paused());
}

TEST_F(AdsRun, FourInterstitialPressesRotateOverTheThreeEntries) {
  Options opt;
  opt.answer = "Ok";
  opt.adsFile = AdsFile("fill_all.json");
  // Each press well after the ad before it closed by itself.
  opt.presses = {"btn_interstitial@5", "btn_interstitial@20", "btn_interstitial@35", "btn_interstitial@50"};
  Launch(opt);
  RunUntil(65);
  auto lines = Lines("SDK AD Stuff : ");
  ASSERT_EQ(lines.size(), 4u);
  const char* const elements[] = {"Element 0 ", "Element 1 ", "Element 2 ", "Element 0 "};
  for (size_t i = 0; i < 4; ++i) EXPECT_NE(lines[i].find(elements[i]), std::string::npos) << lines[i];
  EXPECT_FALSE(AdsManagerHandler::adsManager->adOnScreen());
}

TEST_F(AdsRun, WithoutAdmobTheFirstEntryFallsToChartboostCachedAtStart) {
  Options opt;
  opt.answer = "Ok";
  opt.adsFile = AdsFile("admob_no_fill.json");
  opt.presses = {"btn_interstitial@5"};
  Launch(opt);
  RunUntil(8);
  EXPECT_EQ(Lines("Show Ads = ").size(), 2u);
  EXPECT_EQ(Lines("Show Ads = Facebook Interstitial not loaded").size(), 1u);
  EXPECT_EQ(Lines("Show Ads = Admob Interstitial not loaded").size(), 1u);
  EXPECT_EQ(Lines("SDK AD Stuff : 3rd Priority - Fail Ad on Element 0 was sucessfull").size(), 1u);
  EXPECT_EQ(Lines("ad screen: Chartboost interstitial at Default").size(), 1u);
}

TEST_F(AdsRun, WhenAdmobsShowFailsThePressLogsItAndTheNextNetworkShows) {
  Options opt;
  opt.answer = "Ok";
  opt.adsFile = AdsFile("admob_show_fails.json");
  // The second press reaches entry 1, whose first level is AdMob.
  opt.presses = {"btn_interstitial@5", "btn_interstitial@20"};
  Launch(opt);
  RunUntil(30);
  auto stuff = Lines("SDK AD Stuff : ");
  ASSERT_EQ(stuff.size(), 2u);
  EXPECT_NE(stuff[1].find("2nd Priority - Fail Ad on Element 1 was sucessfull"), std::string::npos) << stuff[1];
  EXPECT_EQ(Lines("Show Ads = Admob Interstitial not loaded").size(), 2u);
  EXPECT_EQ(Lines("ad screen: AdColony interstitial").size(), 1u) << "entry 1's second level showed";
  EXPECT_TRUE(Lines("ad screen: Admob").empty());
}

TEST_F(AdsRun, WithOnlyChartboostFillingRewardedPaysOnceAndCrossPromotionAlternates) {
  Options opt;
  opt.answer = "Ok";
  opt.adsFile = AdsFile("only_chartboost.json");
  opt.presses = {"btn_rewarded@5"};
  Launch(opt);
  RunUntil(30);
  EXPECT_EQ(Label("RewardLabel"), "Rewarded = 50");
  EXPECT_EQ(Lines("Orlix Ads SDK Logs: Chartboost Rewarded ad shown").size(), 1u);

  // Each press after the ad before it closed by itself (6 s interstitials, 15 s videos).
  opt.presses = {"btn_crosspromo@5", "btn_crosspromo@15", "btn_crosspromo@35", "btn_crosspromo@45"};
  Launch(opt);
  log.Clear();
  RunUntil(65);
  auto shows = Lines("ad screen: ");
  ASSERT_EQ(shows.size(), 4u);
  const char* const kinds[] = {"interstitial at Main Menu", "rewarded video at Main Menu", "interstitial at Main Menu",
                               "rewarded video at Main Menu"};
  for (size_t i = 0; i < 4; ++i) EXPECT_NE(shows[i].find(kinds[i]), std::string::npos) << shows[i];
}

TEST_F(AdsRun, OfflineSetsUpNoNetworkAndLogsNoAdLine) {
  Options opt;
  opt.offline = true;
  opt.answer = "Ok";
  opt.adsFile = AdsFile("fill_all.json");
  opt.presses = {"btn_interstitial@5", "btn_rewarded@8"};
  Launch(opt);
  RunUntil(12);
  // AdMob, Facebook and Chartboost start by themselves; these two wait for the manager.
  for (const char* n : {"Vistro", "AdColony"}) EXPECT_FALSE(world->adNetworks()->Find(n)->initialised()) << n;
  for (const char* f : {"SDK AD Stuff", "Show Ads = ", "initialised", "Orlix Ads SDK Logs"})
    EXPECT_TRUE(Lines(f).empty()) << f;
  EXPECT_FALSE(Lines("--press btn_rewarded").empty()) << "the presses did happen";
}

TEST_F(AdsRun, RewardedVideoPaysFiftyOnceWhenWatchedAndOtherwiseSaysWhy) {
  struct Case {
    const char* name;
    const char* adsFile;
    std::vector<std::string> presses;
    bool offline;
    const char* label;
    const char* dialog;  // the dialog left on top, or ""
    const char* message;
    const char* toast;  // the notice shown, or ""
  };
  const Case cases[] = {
      {"watched to the end", "fill_all.json", {"btn_rewarded@5"}, false, "Rewarded = 50", "", "", ""},
      {"skipped with the back key",
       "fill_all.json",
       {"btn_rewarded@5", "back@12"},
       false,
       "Rewarded = 0",
       "",
       "",
       "Watch to the end to earn the reward"},
      {"no fill anywhere",
       "no_fill.json",
       {"btn_rewarded@5"},
       false,
       "Rewarded = 0",
       "Ad not available",
       "Sorry rewarded ad not available, please try again later.",
       ""},
      {"offline",
       "fill_all.json",
       {"btn_rewarded@5"},
       true,
       "Rewarded = 0",
       "No connection",
       "No connection: try again when online",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options opt;
    opt.adsFile = AdsFile(c.adsFile);
    opt.presses = c.presses;
    opt.offline = c.offline;
    Launch(opt);
    log.Clear();
    RunUntil(40);
    EXPECT_EQ(Label("RewardLabel"), c.label);
    if (*c.dialog) {
      ASSERT_TRUE(world->dialogs().open());
      EXPECT_EQ(world->dialogs().top()->title, c.dialog);
      EXPECT_EQ(world->dialogs().top()->message, c.message);
    } else {
      EXPECT_TRUE(Lines("dialog: Ad not available").empty());
    }
    if (*c.toast) {
      EXPECT_EQ(Lines(std::string("toast: ") + c.toast).size(), 1u);
    } else {
      EXPECT_TRUE(Lines("toast: ").empty());
    }
    EXPECT_FALSE(AdsManagerHandler::adsManager->adOnScreen());
  }
}

TEST_F(AdsRun, EveryLinkPressSaysItOpened) {
  Options opt;
  opt.answer = "Terms and Conditions";
  opt.presses = {"btn_more@5", "btn_privacy@8"};
  Launch(opt);
  RunUntil(12);
  // The terms, more apps and privacy: each opened and told.
  EXPECT_EQ(Lines("toast: Opened in your browser").size(), 3u);
  EXPECT_TRUE(Lines("toast: Could not open the link").empty());
}

// Counts the frame and step hooks that run while an ad covers the game. A frame that shows
// the ad (from a tap or from inside a step) still finishes the stage it is in, and the frame
// that takes it down runs normally: only hooks with the ad up since the frame began count.
class UnderTheAd : public Component {
 public:
  int updates = 0, steps = 0;
  bool coveredAtFrameStart = false;  // set by the test between frames

 protected:
  void Update() override { updates += Covered(); }
  void FixedUpdate() override { steps += Covered(); }

 private:
  int Covered() const {
    return coveredAtFrameStart && AdsManagerHandler::adsManager && AdsManagerHandler::adsManager->adOnScreen();
  }
};

TEST_F(AdsRun, ThePauseButtonOpensAnInterstitialThatClosesByItselfAndTheRunIsUnchanged) {
  Options opt;
  opt.scene = "course_01";
  opt.adsFile = AdsFile("fill_all.json");
  opt.presses = {"hud_pause@2", "pause_continue@10"};
  opt.offline = true;
  Launch(opt, true, 1);
  world->CreateObject("under the ad").AddComponent<UnderTheAd>();  // the same objects in both runs
  RunUntil(60);
  const std::string withoutAds = RunReportJson(*world);
  EXPECT_TRUE(Lines("SDK AD Stuff").empty());

  // Both runs start from the same store: the first run's best distance would otherwise move
  // the course's record marker and take the "new best" mark from the second.
  world.reset();
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  opt.offline = false;
  Launch(opt, true, 1);
  auto& counter = world->CreateObject("under the ad").AddComponent<UnderTheAd>();
  double shownAt = -1, closedAt = -1;
  int unmuted = 0;
  float timeScaleAfterContinue = -1.f;
  log.Clear();
  RunUntil(60, [&] {
    bool up = AdsManagerHandler::adsManager->adOnScreen();
    if (up && shownAt < 0) shownAt = world->time().unscaledTime;
    if (!up && shownAt >= 0 && closedAt < 0) closedAt = world->time().unscaledTime;
    if (up && !AudioSystem::suspended()) ++unmuted;
    counter.coveredAtFrameStart = up;
    // The continue counts 3 s before the course moves.
    if (timeScaleAfterContinue < 0.f && world->time().unscaledTime > 13.5)
      timeScaleAfterContinue = world->time().timeScale;
  });
  auto lines = Lines("SDK AD Stuff : ");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("Element 0 "), std::string::npos) << lines[0];
  EXPECT_NEAR(shownAt, 2.0, 0.05);
  EXPECT_GT(closedAt, shownAt + 3.0) << "up for its length";
  EXPECT_LT(closedAt, 10.0) << "closed by itself, before the continue press";
  EXPECT_EQ(counter.updates, 0);
  EXPECT_EQ(counter.steps, 0);
  EXPECT_EQ(unmuted, 0) << "the sound is held under the ad";
  EXPECT_FALSE(Lines("--press pause_continue").empty());
  EXPECT_EQ(timeScaleAfterContinue, 1.f) << "continue worked";
  EXPECT_EQ(RunReportJson(*world), withoutAds);
}

TEST_F(AdsRun, ACourseShowsAtMostOneInterstitialPer90SecondsAndTheTutorialNone) {
  // Long pauses keep the untouched course alive until the last one; each continue comes
  // after the ad before it has closed by itself, and its 3 s count ends before the next pause.
  Options opt;
  opt.scene = "course_01";
  opt.answer = "Ok";
  opt.adsFile = AdsFile("fill_all.json");
  opt.presses = {"hud_pause@3",  "pause_continue@16", "hud_pause@20", "pause_continue@36",
                 "hud_pause@40", "pause_continue@96", "hud_pause@100"};
  Launch(opt, true, 1);
  log.Clear();
  RunUntil(105);
  EXPECT_EQ(Lines("--press hud_pause at").size(), 4u) << "all four pauses were pressed";
  auto lines = Lines("SDK AD Stuff : ");
  EXPECT_EQ(lines.size(), 2u) << "the pauses at 3 s and 100 s";
  EXPECT_EQ(Lines("shows nothing: the last interstitial was less than minInterstitialInterval ago").size(), 2u);

  // The tutorial: neither its pauses nor its game over (nobody playing) show one.
  opt.scene = "course_tutorial";
  Launch(opt, true, 3);
  log.Clear();
  RunUntil(105);
  EXPECT_TRUE(Lines("SDK AD Stuff").empty());
  EXPECT_FALSE(Lines("shows nothing: no interstitial in course_tutorial").empty());
}

TEST_F(AdsRun, NoInterstitialBeforeTheFirstFinishedCourse) {
  Options opt;
  opt.scene = "course_01";
  opt.answer = "Ok";
  opt.adsFile = AdsFile("fill_all.json");
  opt.presses = {"hud_pause@3"};
  Launch(opt, true);
  RunUntil(8);
  EXPECT_TRUE(Lines("SDK AD Stuff").empty());
  EXPECT_EQ(Lines("shows nothing: no course finished yet").size(), 1u);
  EXPECT_EQ(AdsManagerHandler::loadAdNumber_MM, 0);
}

}  // namespace
}  // namespace sr
