// Interstitials: rotation, each network's display step, the fallback chain, the
// cross-promotion, and the faults mended on the way (crashes, false successes, ads on ads).
#include <gtest/gtest.h>

#include <cmath>

#include "ads/AdsManagerHandler.h"
#include "ads/ads_fixture.h"

namespace sr::test {
namespace {

using P = AdPriority;
using T = AdEvent::Type;

// Counts matching lines, not matches: a line that holds the fragment twice still adds one.
int Count(const LogCapture& log, const std::string& fragment) {
  int n = 0;
  for (const auto& l : log.lines()) n += l.find(fragment) != std::string::npos;
  return n;
}

// AdMob's pending load answers, then the next frame delivers it.
void FillAdmob(AdsWorld& a) {
  a["Admob"].Fill(a.ads->admobInterID);
  a.Frame();
}

// Closes the network's most recent show under that show's ticket. The Closed event is only queued,
// so the frame must run before the manager sees it and the game can resume.
void CloseLast(AdsWorld& a, const char* network) {
  a[network].Close(adnet::CloseReason::Finished);
  a.Frame();
}

// Placement 2 has its own counter. With three entries the four requests use elements 0, 1, 2 and 0
// again, so element 0 is logged twice and the counter ends at 1, while the other two counters stay
// at 0.
TEST(AdsInterstitial, FourRequestsRotateThroughThreeEntriesOnTheirOwnCounter) {
  AdsWorld a;
  LogCapture log;
  a.Make(
      {Entry(P::Admob, P::Admob, P::Admob), Entry(P::Admob, P::Admob, P::Admob), Entry(P::Admob, P::Admob, P::Admob)});
  for (int i = 0; i < 4; ++i) {
    // Showing sets the fake's slot back to Idle, so each round needs a fresh fill or the next
    // request would find nothing ready.
    FillAdmob(a);
    a.ads->showAd(2);
    EXPECT_TRUE(a.w.paused()) << "the game stands still under the ad";
    CloseLast(a, "Admob");
    EXPECT_FALSE(a.w.paused());
  }
  for (int e : {0, 1, 2})
    EXPECT_EQ(Count(log, "SDK AD Stuff : Priority Ad on Element " + std::to_string(e) + " was sucessfull"),
              e == 0 ? 2 : 1);
  EXPECT_EQ(AdsManagerHandler::loadAdNumber_GP_Paused, 1);
  EXPECT_EQ(AdsManagerHandler::loadAdNumber_MM, 0);
  EXPECT_EQ(AdsManagerHandler::loadAdNumber_Gameplay_Fail, 0);
  EXPECT_EQ(a["Admob"].shows.size(), 4u);
}

// Each entry names the same network at its three levels. A network with nothing ready is therefore
// asked three times and logs its line three times, while a ready one shows at the first level and
// logs no failure.
TEST(AdsInterstitial, EachNetworksStepShowsOnlyWhatIsReady) {
  struct Case {
    P network;
    const char* name;
    std::string slot;       // what a ready ad is shown from
    const char* notLoaded;  // the line when nothing is ready; "" for none
  };
  const Case cases[] = {
      {P::Admob, "Admob", "admob-unit", "Show Ads = Admob Interstitial not loaded"},
      {P::Vistro, "Vistro", "video", "Show Ads = Vistro Ad not loaded"},
      {P::Facebook, "Facebook", "fb-placement", "Show Ads = Facebook Interstitial not loaded"},
      {P::AdColony, "AdColony", "colony-video", "Show Ads = Simple AdColony Video not loaded"},
  };
  for (const Case& c : cases) {
    for (bool ready : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ready ? " ready" : " not ready"));
      AdsWorld a;
      a.Make({Entry(c.network, c.network, c.network)});
      if (ready) {
        // Facebook's load is not started by the set-up, so one is requested here; without it the
        // Loaded event would belong to no load the manager is waiting for.
        if (c.network == P::Facebook) a.ads->LoadFacebookInterstitial();
        a[c.name].Fill(c.slot);
        a.Frame();
      }
      // Taken after the set-up and the fill, so that the comparison below sees just the loads made
      // by the display step itself.
      size_t loadsBefore = a[c.name].loads.size();
      LogCapture log;
      a.ads->showAd(1);
      if (ready) {
        EXPECT_EQ(a[c.name].shows, std::vector<std::string>{c.slot});
        EXPECT_TRUE(log.Contains("SDK AD Stuff : Priority Ad on Element 0 was sucessfull"));
        EXPECT_EQ(Count(log, "Show Ads = "), 0);
      } else {
        EXPECT_TRUE(a[c.name].shows.empty());
        EXPECT_FALSE(log.Contains("SDK AD Stuff"));
        EXPECT_EQ(Count(log, "Show Ads = "), *c.notLoaded ? 3 : 0);
        if (*c.notLoaded) {
          EXPECT_EQ(Count(log, c.notLoaded), 3);
        }
      }
      // Every step but Vistro's asks its network for the next ad.
      if (c.network == P::Vistro) EXPECT_EQ(a[c.name].loads.size(), loadsBefore);
      else EXPECT_GT(a[c.name].loads.size(), loadsBefore);
      EXPECT_EQ(AdsManagerHandler::loadAdNumber_Gameplay_Fail, 0) << "a one-entry list stays at 0";
    }
  }
}

// The rewarded cache is ready in both runs, so the outcome can differ only through the
// interstitial cache of the same location. In the ready run the single load is the request for the
// next ad.
TEST(AdsInterstitial, ChartboostShowsOnlyTheInterstitialCacheOfDefault) {
  for (bool ready : {false, true}) {
    SCOPED_TRACE(ready ? "ready" : "not ready");
    AdsWorld a;
    a.Make({Entry(P::Chartboost, P::Chartboost, P::Chartboost)});
    // A rewarded video cached at the same location never stands in for the interstitial.
    a.cb.SetState("Default", SlotState::Ready, AdFormat::Rewarded);
    if (ready) a.cb.SetState("Default", SlotState::Ready);
    LogCapture log;
    a.ads->showAd(1);
    EXPECT_EQ(a.ChartboostShows(), ready ? std::vector<std::string>{"Default"} : std::vector<std::string>{});
    EXPECT_EQ(log.Contains("SDK AD Stuff : Priority Ad on Element 0 was sucessfull"), ready);
    EXPECT_EQ(Count(log, "Show Ads = "), 0) << "Chartboost's step logs nothing";
    // Not ready: the first level caches it and the next two find it caching already.
    EXPECT_EQ(a.ChartboostLoads(), std::vector<std::string>{"Default"});
  }
}

// AdMob is the one network with an ad, so its place in the entry decides which level succeeds and
// which line is logged. Where Chartboost appears it stands after AdMob, so a load on it would show
// that the chain ran on too far.
TEST(AdsInterstitial, FallbackLevelsAreTriedInOrder) {
  struct Case {
    AdsHandler_Complete_Fail entry;
    const char* line;
  };
  const Case cases[] = {
      {Entry(P::Admob, P::Chartboost, P::Vistro), "SDK AD Stuff : Priority Ad on Element 0 was sucessfull"},
      {Entry(P::Facebook, P::Admob, P::Chartboost),
       "SDK AD Stuff : 2nd Priority - Fail Ad on Element 0 was sucessfull"},
      {Entry(P::Facebook, P::Vistro, P::Admob), "SDK AD Stuff : 3rd Priority - Fail Ad on Element 0 was sucessfull"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    AdsWorld a;
    a.Make({c.entry});
    FillAdmob(a);
    LogCapture log;
    a.ads->showAd(0);
    EXPECT_TRUE(log.Contains(c.line));
    EXPECT_EQ(Count(log, "SDK AD Stuff"), 1);
    EXPECT_EQ(a["Admob"].shows.size(), 1u);
    EXPECT_TRUE(a.ChartboostLoads().empty()) << "a level after the one that showed is not asked";
    // One load comes from the set-up and the second follows the show.
    EXPECT_EQ(a["Admob"].loads.size(), 2u) << "the shown AdMob ad is replaced by a new request";
  }
}

// An AdMob ad is ready in each case, so a missing show comes from the condition under test and not
// from an empty network.
TEST(AdsInterstitial, RequestsThatShowNothingAndMoveNoCounter) {
  struct Case {
    const char* why;
    std::function<void(AdsWorld&)> set;
    int code;
  };
  const Case cases[] = {
      {"placement 3", [](AdsWorld&) {}, 3},
      {"placement -1", [](AdsWorld&) {}, -1},
      {"offline", [](AdsWorld& a) { a.app->online = false; }, 0},
      {"first launch", [](AdsWorld& a) { a.w.prefs().SetInt("consetGDPR", 0); }, 0},
      {"on the way out", [](AdsWorld& a) { a.ads->showExitMenu(); }, 0},
      {"an ad already up", [](AdsWorld& a) { a.ads->showAd(1); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    AdsWorld a;
    // Two entries are needed here: with one, a counter that moved would wrap straight back to 0
    // and the checks below could not tell.
    a.Make({Entry(P::Admob, P::Admob, P::Admob), Entry(P::Admob, P::Admob, P::Admob)});
    FillAdmob(a);
    c.set(a);
    // Both baselines are read after the case's own set step. In the last case that step already
    // shows an ad and moves the Gameplay_Fail counter from 0 to 1, and only changes made by the
    // next request matter.
    size_t shows = a["Admob"].shows.size();
    int fail = AdsManagerHandler::loadAdNumber_Gameplay_Fail;
    LogCapture log;
    a.ads->showAd(c.code);
    EXPECT_EQ(a["Admob"].shows.size(), shows);
    EXPECT_EQ(AdsManagerHandler::loadAdNumber_MM, 0);
    EXPECT_EQ(AdsManagerHandler::loadAdNumber_GP_Paused, 0);
    EXPECT_EQ(AdsManagerHandler::loadAdNumber_Gameplay_Fail, fail);
    EXPECT_FALSE(log.Contains("SDK AD Stuff"));
  }
}

// Probed at its limit, counted from the first show: a millisecond short of it holds the next
// one back, and the limit itself lets it through.
TEST(AdsInterstitial, AMinimumIntervalHoldsBackTheNextInterstitialUntilItHasPassed) {
  AdsWorld a;
  a.Make({Entry(P::Admob, P::Admob, P::Admob)}, true, [](AdsManagerHandler& m) { m.minInterstitialInterval = 30.f; });
  FillAdmob(a);
  a.ads->showAd(0);
  ASSERT_EQ(a["Admob"].shows.size(), 1u);
  // Read before another frame runs, so it is the very time at which the manager made the show.
  const double shownAt = a.w.time().unscaledTime;
  CloseLast(a, "Admob");
  // A new ad is made ready, so that the interval is the one thing left that can hold the next
  // request back.
  FillAdmob(a);
  a.ads->showAd(0);
  EXPECT_EQ(a["Admob"].shows.size(), 1u) << "at once";

  // Up to a frame short of the limit in whole frames, then to 1 ms short of it.
  auto frameTo = [&a](double at) {
    // Narrowing the difference to float can round it down and leave the clock just short of the
    // target. The loop below then steps dt up to the next float until the sum reaches it, so the
    // probe at 30 s cannot land under the limit.
    float dt = float(at - a.w.time().unscaledTime);
    while (a.w.time().unscaledTime + double(dt) < at) dt = std::nextafter(dt, 1e9f);
    a.w.Frame(dt);
  };
  while (a.w.time().unscaledTime + 1.0 / 60.0 < shownAt + 29.999) a.Frame();
  // The rounding up in frameTo is far smaller than the 1 ms margin, so this probe stays under 30
  // s.
  frameTo(shownAt + 29.999);
  a.ads->showAd(0);
  EXPECT_EQ(a["Admob"].shows.size(), 1u) << "1 ms before the limit";

  frameTo(shownAt + 30.0);
  // Guards the probe itself: the clock may pass the limit by less than 0.1 ms, otherwise the show
  // below would say little about the limit.
  ASSERT_LT(a.w.time().unscaledTime - shownAt, 30.0001);
  a.ads->showAd(0);
  EXPECT_EQ(a["Admob"].shows.size(), 2u) << "at the limit";
}

// A course's pause requests at 10 s, 50 s and 120 s of the scripted clock, each AdMob ad
// closed and refilled before the next: the pacing decides which of them show.
TEST(AdsInterstitial, PacingHoldsRequestsBackWithoutMovingTheRotation) {
  struct Case {
    const char* name;
    float interval;
    const char* scene;
    int progress;  // "AssembleL" in the store
    bool unpaced;  // the ad test panel's request
    std::vector<size_t> showsAfterEach;
  };
  // With 90 s between ads, the show at 10 s blocks the request at 50 s (40 s later) but not the
  // one at 120 s (110 s later), giving 1, 1, 2. The tutorial row has enough progress and the row
  // after it has an allowed scene, so each is stopped by one rule alone.
  const Case cases[] = {
      {"no pacing: every request", 0.f, "course_01", 0, false, {1, 2, 3}},
      {"90 s apart: the first and the last", 90.f, "course_01", 1, false, {1, 1, 2}},
      {"the tutorial: none", 90.f, "course_tutorial", 1, false, {0, 0, 0}},
      {"no course finished yet: none", 90.f, "course_01", 0, false, {0, 0, 0}},
      {"the ad test panel: every press", 90.f, "course_tutorial", 0, true, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdsWorld a;
    // The loader accepts any name and builds nothing; the test needs just the current scene's name
    // for the manager to compare.
    a.w.scenes().SetLoader([](World&, const std::string&, std::string&) { return true; });
    std::string error;
    ASSERT_TRUE(a.w.scenes().LoadSceneNow(c.scene, error)) << error;
    a.w.prefs().SetInt("AssembleL", c.progress);
    a.Make({Entry(P::Admob, P::Admob, P::Admob), Entry(P::Admob, P::Admob, P::Admob)}, true, [&](AdsManagerHandler& m) {
      m.minInterstitialInterval = c.interval;
      // The row without pacing leaves the scene list and the progress threshold at their defaults,
      // so it also shows that those defaults hold nothing back.
      if (c.interval > 0.f) {
        m.noInterstitialScenes = {"course_tutorial"};
        m.interstitialFromProgress = 1;
      }
    });
    const float at[] = {10.f, 50.f, 120.f};
    for (size_t i = 0; i < 3; ++i) {
      FillAdmob(a);
      // Advances by what is left to the target time, because the set-up, the fills and the closes
      // have already used some frames.
      a.w.Advance(at[i] - float(a.w.time().unscaledTime));
      int before = AdsManagerHandler::loadAdNumber_MM;
      size_t shown = a["Admob"].shows.size();
      if (c.unpaced) a.ads->showAdUnpaced(0);
      else a.ads->showAd(0);
      EXPECT_EQ(a["Admob"].shows.size(), c.showsAfterEach[i]) << "request at " << at[i] << " s";
      bool showed = a["Admob"].shows.size() > shown;
      // The list has two entries, so a show flips the counter between 0 and 1, and 1 - before is
      // the next index.
      EXPECT_EQ(AdsManagerHandler::loadAdNumber_MM, showed ? 1 - before : before)
          << "a held-back request moves no counter";
      if (showed) CloseLast(a, "Admob");
    }
  }
}

// Covers both the per-frame hook and the physics step hook, since stopping one does not imply that
// the other stops.
TEST(AdsInterstitial, NoGameHookRunsWhileAnAdIsUp) {
  struct Counter : Component {
    int updates = 0, steps = 0;
    void Update() override { ++updates; }
    void FixedUpdate() override { ++steps; }
  };
  AdsWorld a;
  a.Make({Entry(P::Admob, P::Admob, P::Admob)});
  auto& counter = a.w.CreateObject("counter").AddComponent<Counter>();
  FillAdmob(a);
  a.ads->showAd(2);
  // The baseline is taken once the ad is up; the hooks ran freely during the frame that delivered
  // the fill.
  int u = counter.updates, s = counter.steps;
  a.w.Advance(1.f);
  EXPECT_EQ(counter.updates, u);
  EXPECT_EQ(counter.steps, s);
  CloseLast(a, "Admob");
  a.w.Advance(0.1f);
  // Shows that the counter does run again after the close, so the equal counts above are not just
  // those of a component that never updates.
  EXPECT_GT(counter.updates, u);
}

// --- faults of the chain

TEST(AdsInterstitial, AnEmptyListOrOneBeforeStartShowsNothingWithoutACrash) {
  AdsWorld a;
  a.Make({});
  a.ads->showAd(2);
  EXPECT_TRUE(a["Admob"].shows.empty());

  GameObject& o = a.w.CreateObject("not started");
  // Clears the class-wide reference to the manager made above before a second one is added in the
  // same world.
  AdsManagerHandler::adsManager.reset();
  auto& early = o.AddComponent<AdsManagerHandler>();
  early.adsPriorities = {Entry(P::Admob, P::Admob, P::Admob)};
  early.showAd(2);  // before its start step: the placement lists are not set yet
  EXPECT_EQ(AdsManagerHandler::loadAdNumber_GP_Paused, 0);
}

// The stale 5 is reduced to the list's size: 5 mod 2 selects element 1, and the step after it
// wraps to 0. Element 0 is Chartboost with nothing cached, so a fall back to index 0 could not
// produce the expected line.
TEST(AdsInterstitial, ACounterPastTheEndOfAShorterListWraps) {
  AdsWorld a;
  a.Make({Entry(P::Chartboost, P::Chartboost, P::Chartboost), Entry(P::Admob, P::Admob, P::Admob)});
  FillAdmob(a);
  AdsManagerHandler::loadAdNumber_GP_Paused = 5;  // left by an earlier manager's longer list
  LogCapture log;
  a.ads->showAd(2);
  EXPECT_TRUE(log.Contains("SDK AD Stuff : Priority Ad on Element 1 was sucessfull"));
  EXPECT_EQ(AdsManagerHandler::loadAdNumber_GP_Paused, 0);
}

TEST(AdsInterstitial, ANetworkThatThrowsCountsAsNothingShown) {
  AdsWorld a;
  a.Make({Entry(P::Chartboost, P::Admob, P::Admob)});
  FillAdmob(a);
  // State is the first of the three calls the step makes, so it is the one named in the logged
  // failure. The exception must end that level only, leaving AdMob to show at the second.
  a.cb.throwOn = {"State", "Show", "Load"};
  LogCapture log;
  a.ads->showAd(0);
  EXPECT_TRUE(log.Contains("SDK AD Stuff : 2nd Priority - Fail Ad on Element 0 was sucessfull"));
  EXPECT_TRUE(log.Contains("ads: Chartboost show failed: Chartboost: scripted failure in State"));
}

TEST(AdsInterstitial, OnlyTheCurrentFacebookLoadCounts) {
  AdsWorld a;
  a.Make({Entry(P::Facebook, P::Facebook, P::Facebook)});
  LogCapture log;
  a.ads->showAd(0);  // three attempts, each starting a new load that drops the one before
  // These three loads are the first on this network, one for each level of the entry.
  EXPECT_EQ(a["Facebook"].loads.size(), 3u);
  // A dropped load answers late while the newest is still loading: it must not count.
  a["Facebook"].Queue(T::Loaded, "fb-placement");
  a.Frame();
  EXPECT_FALSE(a.ads->isLoaded);
  EXPECT_FALSE(log.Contains("Interstitial ad loaded."));
  // Queue does not touch the slot's state, so the failure is set by hand to make the state and the
  // event agree when the frame delivers them.
  a["Facebook"].states["fb-placement"] = SlotState::Failed;
  a["Facebook"].Queue(T::LoadFailed, "fb-placement", 0, 1001, "No fill");
  a.Frame();
  EXPECT_TRUE(log.Contains("Interstitial ad failed to load with error: No fill"));
  // A failed load has to be followed by a new request before a fill can count; here the state and
  // the Loaded event match, so isLoaded becomes true.
  a.ads->LoadFacebookInterstitial();
  a["Facebook"].Fill("fb-placement");
  a.Frame();
  EXPECT_TRUE(a.ads->isLoaded);
  EXPECT_TRUE(log.Contains("Interstitial ad loaded."));
  a.ads->showAd(0);
  EXPECT_FALSE(a.ads->isLoaded);
  // Impression and click events carry the ticket of the show they belong to, so it is fetched
  // after the show and passed along.
  uint64_t t = a["Facebook"].lastTicket;
  a["Facebook"].Queue(T::Impression, "fb-placement", t);
  a["Facebook"].Queue(T::Clicked, "fb-placement", t);
  a.Frame();
  EXPECT_TRUE(log.Contains("Interstitial ad logged impression."));
  EXPECT_TRUE(log.Contains("Interstitial ad clicked."));
}

// AdMob is ready behind AdColony throughout. If the AdColony show were not reported as a success,
// the chain would go on and put an AdMob ad over it.
TEST(AdsInterstitial, AnAdColonyAdThatShowedEndsTheChainAndIsUsedUp) {
  AdsWorld a;
  a.Make({Entry(P::AdColony, P::Admob, P::Admob)});
  FillAdmob(a);
  a["AdColony"].Fill("colony-video");
  a.Frame();
  LogCapture log;
  a.ads->showAd(0);
  EXPECT_TRUE(log.Contains("SDK AD Stuff : Priority Ad on Element 0 was sucessfull"));
  EXPECT_TRUE(a["Admob"].shows.empty()) << "no second interstitial over the first";
  CloseLast(a, "AdColony");
  log.Clear();
  // Setting the state directly, instead of calling Fill, queues no Loaded event. The manager goes
  // by the announcement it has already used up, so it logs the ad as not loaded and AdColony's
  // count of shows stays at 1.
  a["AdColony"].states["colony-video"] = SlotState::Ready;  // the network has another, but unannounced
  a.ads->showAd(0);
  EXPECT_TRUE(log.Contains("Show Ads = Simple AdColony Video not loaded"));
  EXPECT_EQ(a["AdColony"].shows.size(), 1u);
}

// The toggle picks the preferred kind, 0 for the interstitial and 1 for the rewarded video, and
// flips on each of the four calls here whether or not something shows. Its values after the first
// three calls are 1, 0 and 1.
TEST(AdsInterstitial, CrossPromotionAlternatesKinds) {
  AdsWorld a;
  a.Make({Entry(P::Admob, P::Admob, P::Admob)});
  auto& cb = a.cb;
  cb.SetState("Main Menu", SlotState::Ready);
  // Both kinds are ready, so the toggle alone decides which one is shown.
  cb.SetState("Main Menu", SlotState::Ready, AdFormat::Rewarded);
  a.ads->showCrosspromotionAd();
  EXPECT_EQ(a.ChartboostShows(), std::vector<std::string>{"Main Menu"});
  EXPECT_EQ(AdsManagerHandler::crosspromotionToggle, 1);
  // The first ad must be closed and the event delivered by a frame before the next call, since an
  // ad still on screen blocks another.
  cb.Finish(1, adnet::CloseReason::Finished);
  a.Frame();
  // The interstitial is cached again, so the rewarded video that follows is chosen by the toggle
  // and not for want of the other kind.
  cb.SetState("Main Menu", SlotState::Ready);
  a.ads->showCrosspromotionAd();
  EXPECT_EQ(a.ChartboostShows().back(), "Main Menu (rewarded)");
  EXPECT_EQ(AdsManagerHandler::crosspromotionToggle, 0);
  cb.Finish(2, adnet::CloseReason::Finished);
  a.Frame();
  // Nothing cached: the toggle still flips and nothing goes on screen.
  cb.SetState("Main Menu", SlotState::Idle);
  // The two caches of a location are separate, so both must be emptied before nothing is left to
  // show.
  cb.SetState("Main Menu", SlotState::Idle, AdFormat::Rewarded);
  a.ads->showCrosspromotionAd();
  EXPECT_EQ(AdsManagerHandler::crosspromotionToggle, 1);
  EXPECT_FALSE(a.ads->adOnScreen());
  // Rewarded preferred now but missing: the interstitial at the location shows instead.
  cb.SetState("Main Menu", SlotState::Ready);
  a.ads->showCrosspromotionAd();
  EXPECT_EQ(a.ChartboostShows().back(), "Main Menu");
}

}  // namespace
}  // namespace sr::test
