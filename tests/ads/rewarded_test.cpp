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

// Plays rewarded videos through the simulated networks and counts what the class-wide reward event
// hands out. The usual path is to subscribe a Rewards component, make a slot ready, call
// showRewardedVideoAd, feed back a reward report or a close, step a frame and compare the counter.
// Where no video can be shown, the dialog and the log are checked instead. The event belongs to
// the class and not to one manager, so subscriptions are tied to the component that owns them.
struct Rewards : Component {
  int got = 0;
};

// The component is both the owner of the subscription and its counter. The callback holds a
// reference to it, which is valid only while the object exists, so the event has to drop the entry
// once the owner is deleted.
Rewards& Subscriber(AdsWorld& a, const char* name = "subscriber") {
  auto& r = a.w.CreateObject(name).AddComponent<Rewards>();
  AdsManagerHandler::onRewardedAdShown.Subscribe(r, [&r] { ++r.got; });
  return r;
}

TEST(AdsRewarded, EachNetworksRewardPath) {
  struct Case {
    const char* name;
    const char* network;
    const char* slot;  // made ready before the request
    CloseReason reason;
    bool rewardEvent;  // the network reports a reward before closing
    AdFormat format;   // the format the reward event carries
    int rewards;
    std::vector<std::string> lines;
  };
  // The two networks pay on different signals. Vistro pays 1 on a Finished close without any
  // reward event, and still 1 when events arrive too. AdColony needs a reward event of the
  // rewarded format: with an Interstitial event, the same Finished close pays 0.
  const Case cases[] = {
      {"Vistro watched",
       "Vistro",
       "rewardedVideo",
       CloseReason::Finished,
       false,
       AdFormat::Rewarded,
       1,
       {"Orlix Ads SDK Logs: Vistro Rewarded ad shown", "The ad was successfully shown."}},
      {"Vistro skipped",
       "Vistro",
       "rewardedVideo",
       CloseReason::Skipped,
       false,
       AdFormat::Rewarded,
       0,
       {"The ad was skipped before reaching the end."}},
      {"Vistro failed",
       "Vistro",
       "rewardedVideo",
       CloseReason::Failed,
       false,
       AdFormat::Rewarded,
       0,
       {"The ad failed to be shown."}},
      {"Vistro reporting a reward too",
       "Vistro",
       "rewardedVideo",
       CloseReason::Finished,
       true,
       AdFormat::Rewarded,
       1,
       {}},
      {"AdColony rewarded",
       "AdColony",
       "colony-rewarded",
       CloseReason::Finished,
       true,
       AdFormat::Rewarded,
       1,
       {"Orlix Ads SDK Logs: AdColony Rewarded ad shown"}},
      {"AdColony reward for a plain video",
       "AdColony",
       "colony-rewarded",
       CloseReason::Finished,
       true,
       AdFormat::Interstitial,
       0,
       {}},
      {"AdColony skipped", "AdColony", "colony-rewarded", CloseReason::Skipped, false, AdFormat::Rewarded, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdsWorld a;
    // The list names Admob alone, yet the videos are expected from Vistro and AdColony: the
    // rewarded order does not come from the priority list.
    a.Make({Entry(P::Admob, P::Admob, P::Admob)});
    Rewards& r = Subscriber(a);
    // Nothing else is filled, so in the AdColony rows the request has to pass the empty networks
    // before it.
    a[c.network].Fill(c.slot);
    a.Frame();
    LogCapture log;
    a.ads->showRewardedVideoAd();
    EXPECT_EQ(a[c.network].shows, std::vector<std::string>{c.slot});
    auto& net = a[c.network];
    for (int i = 0; i < (c.rewardEvent ? 2 : 0); ++i) {  // reported twice: still one reward
      AdEvent e;
      e.type = T::Rewarded;
      e.network = c.network;
      e.slot = c.slot;
      e.ticket = net.lastTicket;
      e.format = c.format;
      e.reward = 1;
      // Added before the Closed event below, so the rewards are reported ahead of the close. In
      // the Vistro row with events, two reports and a Finished close must still add up to one
      // reward.
      net.pending.push_back(e);
    }
    net.Queue(T::Closed, c.slot, net.lastTicket, 0, {}, c.reason);
    a.Frame();
    EXPECT_EQ(r.got, c.rewards);
    for (const auto& l : c.lines) EXPECT_TRUE(log.Contains(l)) << l;
    // A skipped or failed video was still available, so the dialog stays shut, and each of the
    // three close reasons must leave the world running.
    EXPECT_FALSE(a.w.dialogs().open());
    EXPECT_FALSE(a.w.paused());
  }
}

TEST(AdsRewarded, ChartboostPaysFromItsRewardedCacheWithTheNetworksAmount) {
  struct Case {
    const char* location;  // where the rewarded video is cached
    bool finished;
    int rewards;
    std::vector<std::string> loads;  // caches asked for afterwards
  };
  // In the Default rows just the shown location is asked for again, although the rewarded cache at
  // Main Menu is empty too. In the Main Menu row the shown location is asked for first, then the
  // empty Default.
  const Case cases[] = {
      {"Default", true, 1, {"Default (rewarded)"}},
      {"Main Menu", true, 1, {"Main Menu (rewarded)", "Default (rewarded)"}},
      {"Default", false, 0, {"Default (rewarded)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.location) + (c.finished ? " finished" : " skipped"));
    AdsWorld a;
    a.Make({Entry(P::Admob, P::Admob, P::Admob)});
    Rewards& r = Subscriber(a);
    // The interstitial caches are ready too: the rewarded chain must not take them.
    a.cb.SetState("Default", SlotState::Ready);
    a.cb.SetState("Main Menu", SlotState::Ready);
    a.cb.SetState(c.location, SlotState::Ready, AdFormat::Rewarded);
    LogCapture log;
    a.ads->showRewardedVideoAd();
    // The suffix separates a rewarded show from an interstitial at the same location, so an ad
    // taken from the wrong cache fails here.
    ASSERT_EQ(a.ChartboostShows(), std::vector<std::string>{std::string(c.location) + " (rewarded)"});
    EXPECT_EQ(a.ChartboostLoads(), c.loads);
    EXPECT_TRUE(log.Contains("Orlix Ads SDK Logs: Chartboost Rewarded ad shown"));
    if (c.finished) {
      AdEvent e;
      e.type = T::Rewarded;
      e.slot = c.location;
      // The show above is the first in this world, so its ticket is 1; the close below names the
      // same one.
      e.ticket = 1;
      e.format = AdFormat::Rewarded;
      e.reward = 10;
      a.cb.Deliver(e);
      a.cb.Deliver(e);  // reported twice: one reward
    }
    a.cb.Finish(1, c.finished ? CloseReason::Finished : CloseReason::Skipped);
    a.Frame();
    // The network's amount of 10 appears in the log line, while the counter rises by 1: the event
    // carries no amount, so a subscriber sees one call per reward.
    EXPECT_EQ(r.got, c.rewards);
    EXPECT_EQ(log.Contains(std::string("didCompleteRewardedVideo: reward 10 at location ") + c.location), c.finished);
    EXPECT_FALSE(a.w.paused());
  }
}

TEST(AdsRewarded, VistroWithoutContentIsNotASuccess) {
  AdsWorld a;
  a.Make({Entry(P::Admob, P::Admob, P::Admob)});
  LogCapture log;
  a.ads->showRewardedVideoAd();
  EXPECT_FALSE(log.Contains("Vistro Rewarded ad shown"));
  // With nothing filled, the open dialog shows that the request went on past Vistro and ran out of
  // networks.
  EXPECT_TRUE(a.w.dialogs().open());
}

TEST(AdsRewarded, AnAmazonBuildSkipsVistroSoVideosCannotStack) {
  AdsWorld a;
  a.Make({Entry(P::Admob, P::Admob, P::Admob)}, true, [](AdsManagerHandler& m) { m.amazonBuild = true; });
  // Vistro has a video ready, so an empty slot cannot be the reason it is passed over.
  a["Vistro"].states["rewardedVideo"] = SlotState::Ready;
  a.cb.SetState("Default", SlotState::Ready, AdFormat::Rewarded);
  a.ads->showRewardedVideoAd();
  EXPECT_TRUE(a["Vistro"].shows.empty());
  EXPECT_EQ(a.ChartboostShows().size(), 1u);
}

TEST(AdsRewarded, ChartboostPaysOnlyWhileTheManagerIsEnabled) {
  AdsWorld a;
  a.Make({Entry(P::Admob, P::Admob, P::Admob)});
  Rewards& r = Subscriber(a);
  // Disabled before the request. The video's close is still reported as Finished, but no reward
  // may reach the event.
  a.ads->SetEnabled(false);
  a.cb.SetState("Default", SlotState::Ready, AdFormat::Rewarded);
  a.ads->showRewardedVideoAd();
  a.cb.Finish(1, CloseReason::Finished, true);
  a.Frame();
  EXPECT_EQ(r.got, 0);
}

TEST(AdsRewarded, NoVideoAnywhereOpensTheDialog) {
  struct Case {
    bool press;
    const char* line;
  };
  // Ok and a dismissal end in different handlers, told apart by the line each one logs.
  for (Case c : {Case{true, "Orlix Ads SDK Logs: Rewarded ad not available"}, Case{false, "dismiss listener"}}) {
    AdsWorld a;
    a.Make({Entry(P::Admob, P::Admob, P::Admob)});
    LogCapture log;
    a.ads->showRewardedVideoAd();
    // Checked before the dialog is answered: AdColony's miss is already logged by the time the
    // dialog is open.
    EXPECT_TRUE(log.Contains("Orlix Ads SDK Logs: AdColony Rewarded ad not shown"));
    ASSERT_TRUE(a.w.dialogs().open());
    EXPECT_EQ(a.w.dialogs().top()->title, "Ad not available");
    EXPECT_EQ(a.w.dialogs().top()->message, "Sorry rewarded ad not available, please try again later.");
    c.press ? a.w.dialogs().Press(a.w, "Ok") : a.w.dialogs().Dismiss(a.w);
    EXPECT_TRUE(log.Contains(c.line)) << c.line;
  }
}

TEST(AdsRewarded, OfflineGivesNoVideoButSaysWhyAndDropsAFinishedResult) {
  AdsWorld a;
  a.Make({Entry(P::Admob, P::Admob, P::Admob)});
  Rewards& r = Subscriber(a);
  a.app->online = false;
  a.ads->showRewardedVideoAd();
  ASSERT_TRUE(a.w.dialogs().open());
  EXPECT_EQ(a.w.dialogs().top()->message, "No connection: try again when online");
  EXPECT_TRUE(a["Vistro"].shows.empty());
  ASSERT_TRUE(a.w.dialogs().Press(a.w, "Ok"));
  // The second half starts a video online and drops the connection before the close, so a Finished
  // result reaches an offline manager and pays nothing.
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
  // No manager is made here: the event is static and works without one.
  AdsWorld a;
  Rewards& kept = Subscriber(a, "kept");
  Subscriber(a, "gone");
  AdsManagerHandler::onRewardedAdShown.Subscribe(kept, [&kept] { ++kept.got; });  // again: replaces
  // The frame after this lets the deletion take effect before the raise. Calling the deleted
  // owner's callback would write through a reference to a component that no longer exists.
  a.w.Destroy(*a.w.Find("gone"));
  a.Frame();
  AdsManagerHandler::onRewardedAdShown.Raise();
  EXPECT_EQ(kept.got, 1);
  // Three subscriptions were made: the repeat replaced its owner's first one and the deleted
  // owner's was dropped, which leaves 1.
  EXPECT_EQ(AdsManagerHandler::onRewardedAdShown.subscriberCount(), 1u);
  AdsManagerHandler::onRewardedAdShown.Unsubscribe(kept);
  AdsManagerHandler::onRewardedAdShown.Raise();  // nobody: nothing happens
  EXPECT_EQ(kept.got, 1);
}

}  // namespace
}  // namespace sr::test
