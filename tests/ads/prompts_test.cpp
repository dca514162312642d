// The exit dialog, the rate box, links, the level analytics event, the quit clean-up, and
// the ad test panel.
#include <gtest/gtest.h>

#include "ads/AdsManagerHandler.h"
#include "ads/DemoScript.h"
#include "ads/ads_fixture.h"
#include "platform/services/analytics.h"
#include "platform/core/ratebox.h"
#include "platform/ui/ui.h"

namespace sr::test {
namespace {

// Puts the ads manager's prompts and the ad test panel through a simulated world, then reads the
// outcome from dialogs, prefs, the rate box, recorded analytics and the app object. Each test
// creates an AdsWorld and calls Make before it uses the manager. The panel tests then call
// MakePanel, which joins a DemoScript to two labels and steps a frame; from there button calls go
// through DemoScript to the manager, and rewards come back through the class-wide
// onRewardedAdShown event.
const std::vector<AdsHandler_Complete_Fail> kList = {Entry(AdPriority::Admob, AdPriority::Admob, AdPriority::Admob)};

TEST(AdsPrompts, ExitDialogAnswers) {
  struct Case {
    const char* answer;  // "" dismisses
    bool quits;
    bool dismissLine;
  };
  for (Case c : {Case{"Yes", true, false}, Case{"No", false, false}, Case{"", false, true}}) {
    SCOPED_TRACE(c.answer);
    AdsWorld a;
    a.Make(kList);
    // Stored up front so the HasKey check below can tell a quit, which removes the key, from No
    // and a dismissal, which keep it.
    a.w.prefs().SetInt("ComingFromGP", 1);
    LogCapture log;
    a.ads->showExitMenu();
    a.ads->showExitMenu();  // one dialog, however often asked
    ASSERT_EQ(a.w.dialogs().openCount(), 1u);
    EXPECT_EQ(a.w.dialogs().top()->title, "Exit Game");
    EXPECT_EQ(a.w.dialogs().top()->message, "Do you really want to exit this game?");
    *c.answer ? a.w.dialogs().Press(a.w, c.answer) : a.w.dialogs().Dismiss(a.w);
    EXPECT_EQ(a.app->quitRequested, c.quits);
    EXPECT_EQ(a.w.prefs().HasKey("ComingFromGP"), !c.quits) << "the quit hook deletes it";
    EXPECT_EQ(log.Contains("dismiss listener"), c.dismissLine);
    EXPECT_FALSE(a.w.paused());
  }
}

TEST(AdsPrompts, RateBoxLinksAndPrivacy) {
  {
    AdsWorld a;
    auto& m = a.Make(kList);
    m.showRateUsDialoug();
    ASSERT_NE(a.w.rateBox(), nullptr);
    EXPECT_TRUE(a.w.rateBox()->shown());
    m.openMoreApps();
    EXPECT_EQ(a.app->opened, std::vector<std::string>{m.moreAppsLink});
    EXPECT_EQ(m.privacyPolicy(), m.pellumPrivacyLink);
  }
  AdsWorld offline;
  offline.app->online = false;
  offline.Make(kList).showRateUsDialoug();  // no rate box: nothing happens
  EXPECT_EQ(offline.w.rateBox(), nullptr);
}

TEST(AdsPrompts, LevelStatusEventOnlineAndOffline) {
  for (bool online : {true, false}) {
    AdsWorld a;
    a.Make(kList);
    // Switched after Make, so the second pass covers a connection lost after set-up, not a manager
    // created offline.
    a.app->online = online;
    a.ads->recordVistroLogs("Level Status", "User Completed Level No.: ", 3);
    const auto& rec = a.w.analytics().recorded();
    if (online) {
      ASSERT_EQ(rec.size(), 1u);
      EXPECT_EQ(rec[0].name, "Level Status");
      EXPECT_EQ(rec[0].values, (AnalyticsValues{{"User Completed Level No.: ", 3}}));
    } else {
      EXPECT_TRUE(rec.empty()) << "dropped, not kept for later";
    }
  }
}

struct Panel {
  DemoScript* demo;
  Text* reward;
  Text* logs;
};

// The returned pointers refer to components living in the given world, so a Panel must not be used
// after that world is gone.
Panel MakePanel(AdsWorld& a) {
  GameObject& o = a.w.CreateObject("panel");
  // Kept inactive until both labels are assigned, so the component is switched on with its fields
  // complete; the frame at the end lets it start.
  o.SetActive(false);
  auto& d = o.AddComponent<DemoScript>();
  auto& reward = a.w.CreateObject("reward").AddComponent<Text>();
  auto& logs = a.w.CreateObject("logs").AddComponent<Text>();
  d.demoReward = &reward;
  d.text = &logs;
  o.SetActive(true);
  a.Frame();
  return {&d, &reward, &logs};
}

TEST(AdsPanel, RewardsAddFiftyAndTheLabelFollows) {
  AdsWorld a;
  a.Make(kList);
  // A stored value other than zero, so a panel that reset the progress as it started would be
  // caught.
  a.w.prefs().SetInt("AssembleL", 4);
  Panel p = MakePanel(a);
  EXPECT_EQ(a.w.prefs().GetInt("AssembleL"), 4) << "the panel leaves progress alone";
  AdsManagerHandler::onRewardedAdShown.Raise();
  AdsManagerHandler::onRewardedAdShown.Raise();
  EXPECT_EQ(p.demo->rewardTotal(), 100);
  EXPECT_EQ(p.reward->text, "Rewarded = 100");
  // Two raises have paid 50 each, giving 100. The third comes while the component is disabled, so
  // a total of 150 would mean the subscription was still live.
  p.demo->SetEnabled(false);
  AdsManagerHandler::onRewardedAdShown.Raise();
  EXPECT_EQ(p.demo->rewardTotal(), 100) << "unsubscribed when disabled";
}

TEST(AdsPanel, WatchedVideoRaisesTheLabelOnceSkippedNot) {
  for (bool watched : {true, false}) {
    AdsWorld a;
    a.Make(kList);
    Panel p = MakePanel(a);
    a["Vistro"].Fill("rewardedVideo");
    a.Frame();
    p.demo->showRewardedVideoAd();
    a["Vistro"].Close(watched ? adnet::CloseReason::Finished : adnet::CloseReason::Skipped);
    a.Frame();
    EXPECT_EQ(p.demo->rewardTotal(), watched ? 50 : 0);
  }
}

TEST(AdsPanel, ButtonsReachTheManager) {
  AdsWorld a;
  a.Make(kList);
  // The counter is static and outlives the world, so a leftover from another test would spoil the
  // expected 2. It is cleared again at the end for the same reason.
  DemoScript::recordedLogs = 0;
  Panel p = MakePanel(a);
  p.demo->recordLogs();
  p.demo->recordLogs();
  EXPECT_EQ(p.logs->text, "Recorded Logs: 2");
  p.demo->showAd();
  EXPECT_EQ(a.ads->requests(), std::vector<int>{1});
  // This button opens the privacy policy link, which is why that link comes first in the expected
  // list, ahead of more apps.
  p.demo->showBannerAd();
  p.demo->moreApps();
  EXPECT_EQ(a.app->opened, (std::vector<std::string>{a.ads->privacyPolicyLink, a.ads->moreAppsLink}));
  p.demo->rateUs();
  EXPECT_TRUE(a.w.rateBox()->shown());
  DemoScript::recordedLogs = 0;
}

TEST(AdsPanel, HoldingBackKeepsOneExitDialog) {
  AdsWorld a;
  a.Make(kList);
  MakePanel(a);
  a.w.SetBackHeld(true);
  // The key counts as held on all five frames, so opening a dialog per frame would give five.
  for (int i = 0; i < 5; ++i) a.Frame();
  EXPECT_EQ(a.w.dialogs().openCount(), 1u);
  EXPECT_EQ(a.w.dialogs().top()->title, "Exit Game");
}

TEST(AdsPanel, BackOpensNoExitDialogWhereTheGameCannotQuit) {
  AdsWorld a;
  a.Make(kList);
  MakePanel(a);
  a.app->canQuit = false;
  a.w.SetBackHeld(true);
  for (int i = 0; i < 3; ++i) a.Frame();
  // A direct call after the held key: the refusal has to hold in the manager as well as on the
  // panel's key route.
  a.ads->showExitMenu();
  EXPECT_EQ(a.w.dialogs().openCount(), 0u);
  EXPECT_FALSE(a.app->quitRequested);
}

}  // namespace
}  // namespace sr::test
