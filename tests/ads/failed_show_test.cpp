// A show that never reaches the screen, through the manager and the real stand-in networks:
// it is reported as a failure, logged as one, and the chain goes on to the next network.
#include <gtest/gtest.h>

#include <string>

#include "ads/AdsManagerHandler.h"
#include "platform/adnet/install.h"
#include "platform/adnet/local_network.h"
#include "platform/core/world.h"
#include "platform/core/dialog.h"
#include "platform/services/log.h"

namespace sr {
namespace {

using adnet::NetworkSettings;
using P = AdPriority;

// Every network but `empty` fills every load 0.5 s after it, and keeps its ads; `failing`
// loses every show before anything is seen.
struct FailingShows {
  World w;
  adnet::LocalAdNetworks nets;
  AdsManagerHandler* ads = nullptr;
  LogCapture log;

  FailingShows(const std::string& failing, AdsHandler_Complete_Fail entry, const std::string& empty = {}) {
    AdsManagerHandler::ResetClassState();
    w.SetApp(std::make_shared<FakeAppServices>());
    adnet::AdSettings all;
    for (const char* n : {"Admob", "Vistro", "Facebook", "AdColony", "Chartboost"}) {
      NetworkSettings s;
      s.fillRate = n == empty ? 0.f : 1.f;
      s.latency = 0.5f;
      s.latencyJitter = 0.f;
      s.expiry = 0.f;
      s.placements = {{"video", adnet::AdFormat::Interstitial}, {"rewardedVideo", adnet::AdFormat::Rewarded}};
      s.showFailRate = n == failing ? 1.f : 0.f;
      all.networks[n] = s;
    }
    nets = adnet::InstallLocalAdNetworks(w, all, 3);
    w.prefs().SetInt("consetGDPR", 1);
    GameObject& o = w.CreateObject("ads");
    o.SetActive(false);
    auto& m = o.AddComponent<AdsManagerHandler>();
    m.androidAdIds = {"admob-unit", "vistro-game", "fb-placement", "colony-app", "colony-video", "colony-rewarded"};
    m.adsPriorities = {entry};
    o.SetActive(true);
    ads = &m;
    // Facebook loads only after its first step; everything else fills from the set-up.
    ads->LoadFacebookInterstitial();
    w.Advance(1.f);
  }
  ~FailingShows() { AdsManagerHandler::ResetClassState(); }
  int Count(const std::string& fragment) const {
    int n = 0;
    for (const auto& l : log.lines()) n += l.find(fragment) != std::string::npos;
    return n;
  }
};

TEST(AdsFailedShow, AnInterstitialThatNeverReachesTheScreenLogsAndFallsBack) {
  struct Case {
    const char* network;
    AdsHandler_Complete_Fail entry;  // the failing network first, a working one second
    const char* failureLine;         // "" for Chartboost, which logs nothing
  };
  const Case cases[] = {
      {"Admob", {P::Admob, P::Vistro, P::Vistro}, "Show Ads = Admob Interstitial not loaded"},
      {"Vistro", {P::Vistro, P::Admob, P::Admob}, "Show Ads = Vistro Ad not loaded"},
      {"Facebook", {P::Facebook, P::Admob, P::Admob}, "Show Ads = Facebook Interstitial not loaded"},
      {"AdColony", {P::AdColony, P::Admob, P::Admob}, "Show Ads = Simple AdColony Video not loaded"},
      {"Chartboost", {P::Chartboost, P::Admob, P::Admob}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.network);
    FailingShows f(c.network, c.entry);
    ASSERT_EQ(f.nets.networks->Find(c.network)->State(std::string(c.network) == "Vistro"     ? "video"
                                                      : std::string(c.network) == "Admob"    ? f.ads->admobInterID
                                                      : std::string(c.network) == "Facebook" ? "fb-placement"
                                                      : std::string(c.network) == "AdColony" ? "colony-video"
                                                                                             : "Default"),
              adnet::SlotState::Ready)
        << "the failing network had an ad ready";
    f.log.Clear();
    f.ads->showAd(1);
    if (*c.failureLine) {
      EXPECT_EQ(f.Count(c.failureLine), 1);
    }
    EXPECT_EQ(f.Count("SDK AD Stuff : Priority Ad"), 0) << "a failed show is no success";
    EXPECT_EQ(f.Count("SDK AD Stuff : 2nd Priority - Fail Ad on Element 0 was sucessfull"), 1);
    ASSERT_TRUE(f.nets.screen->up());
    EXPECT_NE(f.nets.screen->showing()->network, c.network) << "the next network's ad is on screen";
  }
}

TEST(AdsFailedShow, ARewardedVideoThatNeverReachesTheScreenGoesOnToTheNextNetwork) {
  struct Case {
    const char* network;
    const char* empty;  // the network before it in the rewarded order has nothing
    const char* failureLine;
    const char* nextShown;
  };
  const Case cases[] = {
      {"Vistro", "", "The ad failed to be shown.", "Orlix Ads SDK Logs: AdColony Rewarded ad shown"},
      {"AdColony", "Vistro", "Orlix Ads SDK Logs: AdColony Rewarded ad not shown",
       "Orlix Ads SDK Logs: Chartboost Rewarded ad shown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.network);
    FailingShows f(c.network, {P::Admob, P::Admob, P::Admob}, c.empty);
    f.log.Clear();
    f.ads->showRewardedVideoAd();
    EXPECT_EQ(f.Count(c.failureLine), 1);
    EXPECT_EQ(f.Count(std::string("Orlix Ads SDK Logs: ") + c.network + " Rewarded ad shown"), 0);
    EXPECT_EQ(f.Count(c.nextShown), 1);
    EXPECT_TRUE(f.nets.screen->up());
  }
}

}  // namespace
}  // namespace sr
