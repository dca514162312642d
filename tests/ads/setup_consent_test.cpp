// Set-up and consent: ids, network initialisation, the rate box, links, offline at creation,
// the single instance.
#include <gtest/gtest.h>

#include "ads/AdsManagerHandler.h"
#include "ads/ads_fixture.h"
#include "platform/core/ratebox.h"

namespace sr::test {
namespace {

// Creates the manager under different conditions, such as no connection, stored consent, build
// flags or an existing instance, and checks what its set-up did to the networks, app settings,
// links and dialogs. Passing false to Make leaves consent unanswered, so the terms dialog can
// appear. The optional callback changes the manager's fields before set-up reads them. Conditions
// therefore have to be in place before Make, and the results are read after it.
const std::vector<AdsHandler_Complete_Fail> kOneAdmob = {
    Entry(AdPriority::Admob, AdPriority::Admob, AdPriority::Admob)};

TEST(AdsSetUp, FirstLaunchOnlineStartsEveryNetworkThenAsksForConsent) {
  AdsWorld a;
  a.app->appName = "Shard Run";
  auto& m = a.Make(kOneAdmob, false, [](AdsManagerHandler& made) { made.appleStoreAppId = "1234"; });
  EXPECT_EQ(a["Admob"].loads, std::vector<std::string>{"admob-unit"});
  for (const char* n : {"Admob", "Vistro", "Facebook", "AdColony", "Chartboost"}) {
    EXPECT_TRUE(a.Any(n).initialised()) << n;
    EXPECT_FALSE(a.Any(n).personalised()) << n << ": no consent yet, non-personalised ads";
  }
  EXPECT_EQ(a["Vistro"].options.appId, "vistro-game");
  EXPECT_EQ(a["AdColony"].options.slots, (std::vector<std::string>{"colony-video", "colony-rewarded"}));
  ASSERT_NE(a.w.rateBox(), nullptr);
  EXPECT_EQ(a.w.rateBox()->storeId, "1234");
  EXPECT_EQ(a.app->sleepTimeout, -1);
  EXPECT_EQ(m.productName, "Shard Run");
  EXPECT_EQ(m.privacyPolicyLink, m.pellumPrivacyLink);
  EXPECT_EQ(m.moreAppsLink, m.pellumMoreAppsLink);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the link begins with this text.
  EXPECT_EQ(m.privacyPolicyLink.rfind("https://example.com/", 0), 0u);
  ASSERT_TRUE(a.w.dialogs().open());
  EXPECT_EQ(a.w.dialogs().top()->title, "Terms and Conditions");
  EXPECT_EQ(a.w.dialogs().top()->message,
            "Shard Run is a free to play game. This product is subject to our terms of services and privacy policy. "
            "Press ok to accept the terms and conditions and priavcy policy");
}

TEST(AdsSetUp, ConsentDialogAnswers) {
  struct Case {
    const char* answer;  // a button label, or "" to dismiss
    int key;
    bool linkOpened;
    bool networksTold;
  };
  // Ok alone stores 1 and tells the networks. Opening the terms does not count as accepting them,
  // so that row ends like a dismissal except for the opened link. The key is read with a default
  // of 0, so 0 covers a missing key too.
  for (Case c : {Case{"Ok", 1, false, true}, Case{"Terms and Conditions", 0, true, false}, Case{"", 0, false, false}}) {
    SCOPED_TRACE(c.answer);
    AdsWorld a;
    LogCapture log;
    auto& m = a.Make(kOneAdmob, false);
    ASSERT_TRUE(*c.answer ? a.w.dialogs().Press(a.w, c.answer) : a.w.dialogs().Dismiss(a.w));
    EXPECT_EQ(a.w.prefs().GetInt("consetGDPR", 0), c.key);
    EXPECT_EQ(a.app->opened == std::vector<std::string>{m.privacyPolicyLink}, c.linkOpened);
    for (const char* n : {"Admob", "Vistro", "Facebook", "AdColony", "Chartboost"}) {
      EXPECT_EQ(a.Any(n).personalised(), c.networksTold) << n;
      EXPECT_EQ(log.Contains(std::string("ads: ") + n + " told consent: personalised"), c.networksTold) << n;
    }
    EXPECT_FALSE(a.w.paused());
  }
}

TEST(AdsSetUp, AnyStoredConsentSkipsTheDialogAndNetworksStartPersonalised) {
  // A check for exactly 1 would fail on 7 and -1, and a check for a positive value would fail on
  // -1.
  for (int stored : {1, 7, -1}) {
    AdsWorld a;
    a.w.prefs().SetInt("consetGDPR", stored);
    a.Make(kOneAdmob, false);
    EXPECT_FALSE(a.w.dialogs().open()) << stored;
    EXPECT_TRUE(a["AdColony"].options.personalised) << "the real state, not a constant";
  }
}

TEST(AdsSetUp, TestModeAndAmazonBuild) {
  {
    AdsWorld a;
    auto& m = a.Make(kOneAdmob, true, [](AdsManagerHandler& made) {
      made.enableTestingMode = true;
      made.amazonBuild = true;
    });
    EXPECT_EQ(m.admobInterID, AdsManagerHandler::kAdmobTestInterstitial);
    EXPECT_EQ(a["Admob"].loads.back(), AdsManagerHandler::kAdmobTestInterstitial);
    EXPECT_FALSE(a["Vistro"].initialised());
    EXPECT_FALSE(a["Facebook"].initialised());
  }
  AdsWorld b;  // one world at a time: the managers are class-wide
  // The same test mode without the Amazon flag: Vistro starts here, so its absence above comes
  // from that flag.
  b.Make(kOneAdmob, true, [](AdsManagerHandler& m) { m.enableTestingMode = true; });
  EXPECT_TRUE(b["Vistro"].initialised());
  EXPECT_TRUE(b["Vistro"].options.testMode);
}

TEST(AdsSetUp, OfflineAtCreationLeavesEverythingOffForTheProcess) {
  AdsWorld a;
  // Set before Make because set-up is what looks at the connection. The ids stay empty, while the
  // links and the sleep timeout are still filled in.
  a.app->online = false;
  LogCapture log;
  auto& m = a.Make(kOneAdmob);
  EXPECT_TRUE(m.admobInterID.empty());
  EXPECT_EQ(a.w.rateBox(), nullptr);
  EXPECT_EQ(a.app->sleepTimeout, -1);
  EXPECT_FALSE(m.privacyPolicyLink.empty());
  for (const char* n : {"Admob", "Vistro", "Facebook", "AdColony", "Chartboost"})
    EXPECT_FALSE(a.Any(n).initialised()) << n;

  a.app->online = true;  // reachable later: still no handle, so nothing shown, logged or requested
  m.showAd(2);
  EXPECT_TRUE(a["Admob"].loads.empty());
  EXPECT_FALSE(log.Contains("Show Ads = Admob"));
  // There is no rate box to show, so the call must return without leaving the world paused.
  m.showRateUsDialoug();
  EXPECT_FALSE(a.w.paused());
}

TEST(AdsSetUp, ADuplicateOnlyDeletesItsOwnObject) {
  AdsWorld a;
  // Consent is left open on purpose: the one dialog is the baseline, and a copy that ran its own
  // set-up would make it two.
  auto& first = a.Make(kOneAdmob, false);
  ASSERT_EQ(a.w.dialogs().openCount(), 1u);
  GameObject& copy = a.w.CreateObject("ads copy");
  copy.AddComponent<AdsManagerHandler>().adsPriorities = kOneAdmob;
  a.Frame();
  EXPECT_EQ(a.w.dialogs().openCount(), 1u) << "no second consent dialog";
  a.w.dialogs().Dismiss(a.w);  // deferred deletion waits while the dialog pauses the world
  a.Frame();
  EXPECT_EQ(a.w.Find("ads copy"), nullptr);
  EXPECT_EQ(AdsManagerHandler::adsManager.get(), &first);
  // One initialisation and one load in total show that the copy never reached the networks.
  EXPECT_EQ(a["Admob"].inits, 1);
  EXPECT_EQ(a["Admob"].loads.size(), 1u);
}

TEST(AdsSetUp, TheFirstManagerSurvivesASceneClear) {
  AdsWorld a;
  auto& m = a.Make(kOneAdmob);
  // A control object: its removal proves the clear really deleted things, without which the
  // manager's survival would say nothing.
  a.w.CreateObject("scenery");
  a.w.ClearScene();
  a.Frame();
  EXPECT_EQ(AdsManagerHandler::adsManager.get(), &m);
  EXPECT_EQ(a.w.Find("scenery"), nullptr);
}

}  // namespace
}  // namespace sr::test
