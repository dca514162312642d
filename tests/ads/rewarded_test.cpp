// Rewarded video: the fixed network order, one reward per show, the reward event's
// subscribers, and the "Ad not available" dialog.
#include <gtest/gtest.h>

#include "ads/AdsManagerHandler.h"
#include "ads/DemoScript.h"
#include "ads/ads_fixture.h"

namespace sr::test {
namespace {

using P = AdPriority;
using T = AdEvent::Type;
using adnet::CloseReason;

struct Rewards : Component {
  int got = 0;
};

Rewards& Subscriber(AdsWorld& a, const char* name = "subscriber") {
  auto& r = a.w.CreateObject(name).AddComponent<Rewards>();
  AdsManagerHandler::onRewardedAdShown.Subscribe(r, [&r] { ++r.got; });
  return r;
}

TEST(AdsRewarded, EachNetworksRewardPath) {
  struct Case {
    const char* name;
    const char* network;
    const char* slot;           // made ready before the request
    CloseReason reason;
    bool rewardEvent;           // the network reports a reward before closing
    int code;                   // the reward event's number (AdColony: 0 = success; Chartboost: amount)
    int rewards;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Vistro watched", "Vistro", "rewardedVideo", CloseReason::Finished, false, 0, 1,
       {"Orlix Ads SDK Logs: Vistro Rewarded ad shown", "The ad was successfully shown."}},
      {"Vistro skipped", "Vistro", "rewardedVideo", CloseReason::Skipped, false, 0, 0,
       {"The ad was skipped before reaching the end."}},
      {"Vistro failed", "Vistro", "rewardedVideo", CloseReason::Failed, false, 0, 0, {"The ad failed to be shown."}},
      {"Vistro reporting a reward too", "Vistro", "rewardedVideo", CloseReason::Finished, true, 0, 1, {}},
      {"AdColony rewarded", "AdColony", "colony-rewarded", CloseReason::Finished, true, 0, 1,
       {"Orlix Ads SDK Logs: AdColony Rewarded ad shown"}},
      {"AdColony unsuccessful", "AdColony", "colony-rewarded", CloseReason::Finished, true, 3, 0, {}},
      {"Chartboost at Default", "Chartboost", "Default (rewarded)", CloseReason::Finished, true, 10, 1,
       {"Orlix Ads SDK Logs: Chartboost Rewarded ad shown", "didCompleteRewardedVideo: reward 10 at location Default"}},
      {"Chartboost at Main Menu", "Chartboost", "Main Menu (rewarded)", CloseReason::Finished, true, 5, 1,
       {"Orlix Ads SDK Logs: AdColony Rewarded ad not shown", "didCompleteRewardedVideo: reward 5 at location Main Menu"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdsWorld a;
    a.Make({Entry(P::Admob, P::Admob, P::Admob)});
    Rewards& r = Subscriber(a);
    a[c.network].Fill(c.slot);
    a.Frame();
    LogCapture log;
    a.ads->showRewardedVideoAd();
    EXPECT_EQ(a[c.network].shows, std::vector<std::string>{c.slot});
    a[c.network].Close(c.reason, c.rewardEvent, c.code);
    if (c.rewardEvent) a[c.network].Queue(T::Rewarded, c.slot, a[c.network].lastTicket, c.code);  // reported twice
    a.Frame();
    EXPECT_EQ(r.got, c.rewards);
    for (const auto& l : c.lines) EXPECT_TRUE(log.Contains(l)) << l;
    EXPECT_FALSE(a.w.dialogs().open());
    EXPECT_FALSE(a.w.paused());
  }
}

TEST(AdsRewarded, ChartboostMainMenuVideoRecachesBothLocations) {
  AdsWorld a;
  a.Make({Entry(P::Admob, P::Admob, P::Admob)});
  a["Chartboost"].states["Main Menu (rewarded)"] = SlotState::Ready;
  a.ads->showRewardedVideoAd();
  EXPECT_EQ(a["Chartboost"].loads, (std::vector<std::string>{"Main Menu (rewarded)", "Default (rewarded)"}));
}

TEST(AdsRewarded, VistroWithoutContentIsNotASuccess) {
  AdsWorld a;
  a.Make({Entry(P::Admob, P::Admob, P::Admob)});
  LogCapture log;
  a.ads->showRewardedVideoAd();
  EXPECT_FALSE(log.Contains("Vistro Rewarded ad shown"));
  EXPECT_TRUE(a.w.dialogs().open());
}

TEST(AdsRewarded, AnAmazonBuildSkipsVistroSoVideosCannotStack) {
  AdsWorld a;
  a.Make({Entry(P::Admob, P::Admob, P::Admob)}, true, [](AdsManagerHandler& m) { m.amazonBuild = true; });
  a["Vistro"].states["rewardedVideo"] = SlotState::Ready;
  a["Chartboost"].states["Default (rewarded)"] = SlotState::Ready;
  a.ads->showRewardedVideoAd();
  EXPECT_TRUE(a["Vistro"].shows.empty());
  EXPECT_EQ(a["Chartboost"].shows.size(), 1u);
}

TEST(AdsRewarded, ChartboostPaysOnlyWhileTheManagerIsEnabled) {
  AdsWorld a;
  a.Make({Entry(P::Admob, P::Admob, P::Admob)});
  Rewards& r = Subscriber(a);
  a.ads->SetEnabled(false);
  a["Chartboost"].states["Default (rewarded)"] = SlotState::Ready;
  a.ads->showRewardedVideoAd();
  a["Chartboost"].Close(CloseReason::Finished, true, 10);
  a.Frame();
  EXPECT_EQ(r.got, 0);
}

TEST(AdsRewarded, NoVideoAnywhereOpensTheDialog) {
  struct Case {
    bool press;
    const char* line;
  };
  for (Case c : {Case{true, "Orlix Ads SDK Logs: Rewarded ad not available"}, Case{false, "dismiss listener"}}) {
    AdsWorld a;
    a.Make({Entry(P::Admob, P::Admob, P::Admob)});
    LogCapture log;
    a.ads->showRewardedVideoAd();
    EXPECT_TRUE(log.Contains("Orlix Ads SDK Logs: AdColony Rewarded ad not shown"));
    ASSERT_TRUE(a.w.dialogs().open());
    EXPECT_EQ(a.w.dialogs().top()->title, "Ad not available");
    EXPECT_EQ(a.w.dialogs().top()->message, "Sorry rewarded ad not available, please try again later.");
    c.press ? a.w.dialogs().Press(a.w, "Ok") : a.w.dialogs().Dismiss(a.w);
    EXPECT_TRUE(log.Contains(c.line)) << c.line;
  }
}

TEST(AdsRewarded, OfflineGivesNoVideoNoDialogAndDropsAFinishedResult) {
  AdsWorld a;
  a.Make({Entry(P::Admob, P::Admob, P::Admob)});
  Rewards& r = Subscriber(a);
  a.app->online = false;
  a.ads->showRewardedVideoAd();
  EXPECT_FALSE(a.w.dialogs().open());
  a.app->online = true;
  a["Vistro"].Fill("rewardedVideo");
  a.Frame();
  a.ads->showRewardedVideoAd();
  a.app->online = false;
  a["Vistro"].Close(CloseReason::Finished);
  a.Frame();
  EXPECT_EQ(r.got, 0);
}

TEST(AdsRewarded, TheEventSkipsDeletedSubscribersAndNeverDoubles) {
  AdsWorld a;
  Rewards& kept = Subscriber(a, "kept");
  Subscriber(a, "gone");
  AdsManagerHandler::onRewardedAdShown.Subscribe(kept, [&kept] { ++kept.got; });  // again: replaces
  a.w.Destroy(*a.w.Find("gone"));
  a.Frame();
  AdsManagerHandler::onRewardedAdShown.Raise();
  EXPECT_EQ(kept.got, 1);
  EXPECT_EQ(AdsManagerHandler::onRewardedAdShown.subscriberCount(), 1u);
  AdsManagerHandler::onRewardedAdShown.Unsubscribe(kept);
  AdsManagerHandler::onRewardedAdShown.Raise();  // nobody: nothing happens
  EXPECT_EQ(kept.got, 1);
}

}  // namespace
}  // namespace sr::test
