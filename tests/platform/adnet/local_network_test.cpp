// Loads of the local networks: latency, fill and failures, timeouts, cancelling, expiry,
// self-refill with back-off, reachability, the networks' particulars and their own streams.
#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace sr::adnet {
namespace {

using T = AdEvent::Type;

// Appends, not "literal" + to_string: GCC 12 warns falsely about the latter at -O2.
std::string Numbered(std::string prefix, int i) {
  // The prefix was taken by value, so appending changes only this copy.
  prefix += std::to_string(i);
  return prefix;
}

// The slot turns to Loading inside the call, but the answer waits for the frame: with frames of
// 0.1 s and a latency of 1 s, nothing arrives in the first nine and the tenth brings it. The time
// is compared with a tolerance because the clock adds up tenths that floating point cannot hold
// exactly.
TEST_F(AdsTest, ALoadAnswersAfterItsLatencyThroughTheFrame) {
  Net("Admob").Load("unit", AdFormat::Interstitial);
  EXPECT_EQ(Net("Admob").State("unit"), SlotState::Loading);
  Run(0.9f);
  EXPECT_TRUE(log.empty());
  Run(0.1f);
  auto loaded = Of(T::Loaded);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_NEAR(loaded[0].at, 1.0, 1e-5);
  EXPECT_EQ(loaded[0].event.network, "Admob");
  EXPECT_EQ(loaded[0].event.slot, "unit");
  EXPECT_EQ(Net("Admob").State("unit"), SlotState::Ready);
}

// A network's list of weighted failures and the one code that every unfilled load must then
// report.
struct FailureCase {
  const char* name;
  std::vector<AdFailure> failures;
  int code;
};

class UnfilledLoad : public AdsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UnfilledLoad, ReportsAWeightedFailure) {
  auto s = Plain();
  s.fillRate = 0.f;
  s.failures = GetParam().failures;
  Net("Facebook").SetSettings(s);
  // Each load has its own slot, as a second load of the same slot would cancel the first. Twenty
  // draws give a wrongly chosen entry a fair chance to show up.
  for (int i = 0; i < 20; ++i) {
    Net("Facebook").Load(Numbered("p", i), AdFormat::Interstitial);
  }
  Run(1.f);
  auto failed = Of(T::LoadFailed);
  ASSERT_EQ(failed.size(), 20u);
  for (const auto& f : failed) EXPECT_EQ(f.event.code, GetParam().code);
  EXPECT_EQ(Net("Facebook").State("p0"), SlotState::Failed);
}

// With no list, or with weights adding up to 0, there is nothing to draw from and the network's
// no-fill error, code 3, is used. With weights 0 and 2 the draw must pass over the first entry and
// give 8; with 0, 0 and 1 it must reach the last and give 11.
INSTANTIATE_TEST_SUITE_P(
    Failures, UnfilledLoad,
    ::testing::Values(FailureCase{"NoListUsesNoFill", {}, 3},
                      FailureCase{"AllWeightsZeroUseNoFill", {{{7, "a"}, 0.f}}, 3},
                      FailureCase{"ZeroWeightIsNeverPicked", {{{7, "a"}, 0.f}, {{8, "b"}, 2.f}}, 8},
                      FailureCase{"LastOfSeveral", {{{5, "a"}, 0.f}, {{6, "b"}, 0.f}, {{11, "c"}, 1.f}}, 11}),
    [](const auto& p) { return std::string(p.param.name); });

// Weights 3 and 1 make three quarters of 400 failures common, about 300. The bounds leave 40 on
// either side, more than four standard deviations, and the fixture's fixed seed makes the count
// the same on every run.
TEST_F(AdsTest, FailureWeightsShareOutTheFailures) {
  auto s = Plain();
  s.fillRate = 0.f;
  s.failures = {{{1, "common"}, 3.f}, {{2, "rare"}, 1.f}};
  Net("Admob").SetSettings(s);
  for (int i = 0; i < 400; ++i) Net("Admob").Load(Numbered("p", i), AdFormat::Interstitial);
  Run(1.f);
  int common = 0;
  for (const auto& f : Of(T::LoadFailed)) common += f.event.code == 1;
  EXPECT_GT(common, 260);
  EXPECT_LT(common, 340);
}

// A quarter of 400 loads is about 100 fills, with 30 allowed on either side. The sum of 400 also
// shows that no load goes unanswered and none is answered twice.
TEST_F(AdsTest, FillRateIsASharePerLoad) {
  auto s = Plain();
  s.fillRate = 0.25f;
  Net("Admob").SetSettings(s);
  for (int i = 0; i < 400; ++i) Net("Admob").Load(Numbered("p", i), AdFormat::Interstitial);
  Run(1.f);
  EXPECT_EQ(Of(T::Loaded).size() + Of(T::LoadFailed).size(), 400u);
  EXPECT_GT(Of(T::Loaded).size(), 70u);
  EXPECT_LT(Of(T::Loaded).size(), 130u);
}

// The two ways a load can run into its timeout: no answer at all, or one due only after the limit.
struct TimeoutCase {
  const char* name;
  float latency;
  float hangRate;
};

class LoadTimeout : public AdsTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(LoadTimeout, FailsAtTheTimeoutAndNotBefore) {
  auto s = Plain();
  s.latency = GetParam().latency;
  s.hangRate = GetParam().hangRate;
  // Lower than the 20 s latency of the second case, and set for both so that they share the same
  // checks at 3.9 s and 4.0 s.
  s.timeout = 4.f;
  Net("Chartboost").SetSettings(s);
  Net("Chartboost").Load("Default", AdFormat::Interstitial);
  Run(3.9f);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Net("Chartboost").State("Default"), SlotState::Loading);
  Run(0.1f);
  auto failed = Of(T::LoadFailed);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NEAR(failed[0].at, 4.0, 1e-5);
  EXPECT_EQ(failed[0].event.code, 9);
  EXPECT_EQ(failed[0].event.text, "Timed out");
  // Runs well past 20 s, when the late answer would have come, to show that the timeout has really
  // ended that load.
  Run(30.f);
  EXPECT_EQ(log.size(), 1u) << "a timed-out load answers nothing later";
}

INSTANTIATE_TEST_SUITE_P(Timeouts, LoadTimeout,
                         ::testing::Values(TimeoutCase{"ServerNeverAnswers", 1.f, 1.f},
                                           TimeoutCase{"AnswerLaterThanTheTimeout", 20.f, 0.f}),
                         [](const auto& p) { return std::string(p.param.name); });

// The first load would have answered at 1.0 s. The second starts at 0.5 s and takes its full
// second, so a single event at 1.5 s shows both that the older answer was dropped and that the
// latency began anew.
TEST_F(AdsTest, ANewerLoadCancelsTheOlderOne) {
  Net("Admob").Load("unit", AdFormat::Interstitial);
  Run(0.5f);
  Net("Admob").Load("unit", AdFormat::Interstitial);
  Run(5.f);
  auto loaded = Of(T::Loaded);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_NEAR(loaded[0].at, 1.5, 1e-5);
}

TEST_F(AdsTest, ALoadStartedByAListenerDropsTheOlderAnswerStillQueuedInTheSameTick) {
  // "a" and "b" answer in the same tick; a listener hearing "a" reloads "b".
  Net("Admob").Load("a", AdFormat::Interstitial);
  Net("Admob").Load("b", AdFormat::Interstitial);
  // This listener calls Load in the middle of delivery, when the answer for "b" is already waiting
  // behind that of "a". The waiting answer belongs to a load that has been replaced and must not
  // be delivered; the new one started at 1.0 s and answers at 2.0 s.
  ads.networks->Subscribe([this](const AdEvent& e) {
    if (e.type == T::Loaded && e.slot == "a") Net("Admob").Load("b", AdFormat::Interstitial);
  });
  Run(1.f);
  EXPECT_EQ(Of(T::Loaded, "a").size(), 1u);
  EXPECT_TRUE(Of(T::Loaded, "b").empty());
  EXPECT_EQ(Net("Admob").State("b"), SlotState::Loading);
  Run(1.f);
  ASSERT_EQ(Of(T::Loaded, "b").size(), 1u);
  EXPECT_NEAR(Of(T::Loaded, "b")[0].at, 2.0, 1e-5);
}

TEST_F(AdsTest, ALoadedAdExpiresWithAnExpiringEvent) {
  auto s = Plain();
  // Counted from the fill and not from the request: filled at 1 s, the ad expires at 4 s.
  s.expiry = 3.f;
  Net("AdColony").SetSettings(s);
  // AdColony refuses loads before this call and serves just the zones listed in it.
  Net("AdColony").Initialise({"app", {"zone"}, false, true});
  Net("AdColony").Load("zone", AdFormat::Interstitial);
  Run(3.9f);
  EXPECT_EQ(Net("AdColony").State("zone"), SlotState::Ready);
  EXPECT_TRUE(Of(T::Expiring).empty());
  Run(0.1f);
  auto expiring = Of(T::Expiring);
  ASSERT_EQ(expiring.size(), 1u);
  EXPECT_NEAR(expiring[0].at, 4.0, 1e-5);
  EXPECT_EQ(Net("AdColony").State("zone"), SlotState::Expired);
  EXPECT_EQ(Net("AdColony").Show("zone"), 0u);
}

// Gaps between the Vistro placement's failed loads.
std::vector<double> Gaps(const std::vector<Delivered>& d) {
  std::vector<double> out;
  // Rounding to tenths removes the error of the summed frame times, so the gaps can be compared
  // exactly with whole numbers. Fewer than two events give no gaps.
  for (size_t i = 1; i < d.size(); ++i) out.push_back(std::round((d[i].at - d[i - 1].at) * 10.0) / 10.0);
  return out;
}

// Installs networks on which every load fails. With no latency a failure arrives on the next
// frame, so the time between two failures is the back-off alone, and the single placement keeps
// the log to one series.
class RefillTest : public AdsTest {
 protected:
  void SetUp() override {
    auto s = Plain();
    s.fillRate = 0.f;
    s.latency = 0.f;
    s.refill = true;
    s.placements = {{"video", AdFormat::Interstitial}};
    Install(s);
  }
  LocalNetwork& vistro() { return Net("Vistro"); }
};

// Failures fall at 0.1, 1.1, 3.1, 7.1, 15.1, 31.1, 63.1, 127.1 and 191.1 s, nine within the 200 s.
// The last two gaps are both 64, which shows the cap.
TEST_F(RefillTest, FailedRefillsBackOffFromOneSecondDoublingToSixtyFour) {
  vistro().Initialise({"game", {}, false, false});
  Run(200.f);
  auto failed = Of(T::LoadFailed, "video");
  ASSERT_GE(failed.size(), 9u);
  EXPECT_NEAR(failed[0].at, 0.1, 1e-5);  // the first load answers at the first frame
  std::vector<double> expected = {1, 2, 4, 8, 16, 32, 64, 64};
  auto gaps = Gaps(failed);
  // Nine failures or more mean at least eight gaps, so this can only cut surplus ones and not pad
  // with zeros.
  gaps.resize(expected.size());
  EXPECT_EQ(gaps, expected);
}

TEST_F(RefillTest, AFillResetsTheBackOff) {
  vistro().Initialise({"game", {}, false, false});
  Run(7.5f);  // failures at 0.1, 1.1, 3.1, 7.1: the next wait is 8 s
  ASSERT_EQ(Of(T::LoadFailed).size(), 4u);
  // A copy: changes to s reach the network only through SetSettings.
  auto s = vistro().settings();
  s.fillRate = 1.f;
  s.expiry = 2.f;
  vistro().SetSettings(s);
  Run(8.f);
  ASSERT_EQ(Of(T::Loaded).size(), 1u);
  EXPECT_NEAR(Of(T::Loaded)[0].at, 15.1, 1e-5);
  // Applies to later loads only: the ad filled at 15.1 s stays ready until it expires.
  s.fillRate = 0.f;
  vistro().SetSettings(s);
  // Expired at 17.1, refilled at the next frame, failed, then waits 1 s again (not 16).
  Run(3.5f);
  ASSERT_EQ(Of(T::Expiring).size(), 1u);
  EXPECT_NEAR(Of(T::Expiring)[0].at, 17.1, 1e-5);
  auto failed = Of(T::LoadFailed);
  // The four early failures and two new ones. A back-off that had not been reset would have put
  // the sixth much later than one second after the fifth.
  ASSERT_EQ(failed.size(), 6u);
  EXPECT_NEAR(failed[4].at, 17.2, 1e-5);
  EXPECT_NEAR(failed[5].at, 18.2, 1e-5);
}

TEST_F(RefillTest, TheBackOffWaitsWhileOffline) {
  vistro().Initialise({"game", {}, false, false});
  Run(1.5f);  // failures at 0.1 and 1.1; the next retry is due at 3.1
  SetOnline(false);
  // Much longer than the 2 s wait, so a back-off that went on counting offline would retry the
  // moment the connection returned.
  Run(10.f);
  EXPECT_EQ(Of(T::LoadFailed).size(), 2u) << "no refill while offline";
  SetOnline(true);
  // 0.4 s of the 2 s wait had passed; 1.6 s are left.
  Run(1.5f);
  EXPECT_EQ(Of(T::LoadFailed).size(), 2u);
  Run(0.1f);
  auto failed = Of(T::LoadFailed);
  ASSERT_EQ(failed.size(), 3u);
  EXPECT_NEAR(failed[2].at, 13.1, 1e-5);
  EXPECT_EQ(failed[2].event.code, 3) << "an ordinary no fill, not the offline error";
}

TEST_F(RefillTest, AShownPlacementIsLoadedAgainAtOnce) {
  auto s = vistro().settings();
  s.fillRate = 1.f;
  s.latency = 1.f;
  // Has to come before Initialise, which starts the first load and with it uses the fill rate and
  // latency.
  vistro().SetSettings(s);
  vistro().Initialise({"game", {}, false, false});
  Run(1.f);
  ASSERT_EQ(vistro().State("video"), SlotState::Ready);
  ASSERT_NE(vistro().Show("video"), 0u);
  EXPECT_FALSE(ads.screen->Press("close"));
  Run(5.f);  // the interstitial closes by itself
  // The slot is empty in the frame that closes the ad, and the refill starts in the next one
  // without a back-off, since that follows failures only. One more second of latency makes it
  // ready again.
  EXPECT_EQ(vistro().State("video"), SlotState::Idle);
  Run(0.1f);
  EXPECT_EQ(vistro().State("video"), SlotState::Loading);
  Run(1.f);
  EXPECT_EQ(vistro().State("video"), SlotState::Ready);
}

// Covers both moments at which the connection can be missing. "early" is requested offline and
// fails on the next frame without waiting out its latency. "inflight" starts online at 0.1 s and
// loses the connection at 0.6 s, before its answer is due at 1.1 s.
TEST_F(AdsTest, OfflineLoadsFailWithTheOfflineError) {
  SetOnline(false);
  Net("Admob").Load("early", AdFormat::Interstitial);
  Run(0.1f);
  SetOnline(true);
  Net("Admob").Load("inflight", AdFormat::Interstitial);
  Run(0.5f);
  SetOnline(false);
  Run(1.f);
  auto failed = Of(T::LoadFailed);
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].event.slot, "early");
  EXPECT_NEAR(failed[0].at, 0.1, 1e-5);
  EXPECT_EQ(failed[1].event.slot, "inflight");
  for (const auto& f : failed) {
    EXPECT_EQ(f.event.code, 2);
    EXPECT_EQ(f.event.text, "Offline");
  }
  EXPECT_TRUE(Of(T::Loaded).empty());
}

TEST_F(AdsTest, NetworksThatNeedInitialiseRefuseUntilThen) {
  for (const char* n : {"Vistro", "AdColony"}) {
    EXPECT_FALSE(Net(n).initialised()) << n;
    Net(n).Load("video", AdFormat::Interstitial);
  }
  for (const char* n : {"Admob", "Facebook", "Chartboost"}) EXPECT_TRUE(Net(n).initialised()) << n;
  // A single frame is enough, because the refusal does not wait for the 1 s latency. Both failures
  // carry code 4, the not-initialised error of Plain().
  Run(0.1f);
  auto failed = Of(T::LoadFailed);
  ASSERT_EQ(failed.size(), 2u);
  for (const auto& f : failed) EXPECT_EQ(f.event.code, 4);
}

TEST_F(AdsTest, AdColonyServesOnlyTheZonesItWasConfiguredWith) {
  Net("AdColony").Initialise({"app", {"vz", "rz"}, false, false});
  Net("AdColony").Load("vz", AdFormat::Interstitial);
  Net("AdColony").Load("other", AdFormat::Interstitial);
  Run(1.f);
  ASSERT_EQ(Of(T::Loaded).size(), 1u);
  EXPECT_EQ(Of(T::Loaded)[0].event.slot, "vz");
  auto failed = Of(T::LoadFailed);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].event.slot, "other");
  // The failure's text has to name the zone, so that a mistyped one can be found from the log.
  EXPECT_NE(failed[0].event.text.find("other"), std::string::npos);
}

// No Load is called: Initialise alone puts both placements into Loading, and each event carries
// the format the settings give its placement.
TEST_F(AdsTest, VistroLoadsItsPlacementsWhenInitialised) {
  Net("Vistro").Initialise({"game", {}, true, false});
  EXPECT_EQ(Net("Vistro").State("video"), SlotState::Loading);
  EXPECT_EQ(Net("Vistro").State("rewardedVideo"), SlotState::Loading);
  Run(1.f);
  ASSERT_EQ(Of(T::Loaded).size(), 2u);
  for (const auto& d : Of(T::Loaded))
    EXPECT_EQ(d.event.format, d.event.slot == "rewardedVideo" ? AdFormat::Rewarded : AdFormat::Interstitial);
}

// A cache is found by location and format together. The rewarded ad therefore neither appears as
// ready under the interstitial format nor can be shown through it.
TEST_F(AdsTest, AChartboostLocationKeepsItsInterstitialAndRewardedCachesApart) {
  auto& cb = Net("Chartboost");
  cb.Load("Main Menu", AdFormat::Rewarded);
  Run(1.f);
  EXPECT_EQ(cb.State("Main Menu", AdFormat::Rewarded), SlotState::Ready);
  EXPECT_EQ(cb.State("Main Menu", AdFormat::Interstitial), SlotState::Idle);
  EXPECT_EQ(cb.State("Main Menu"), SlotState::Idle) << "without a format: the interstitial cache";
  EXPECT_EQ(cb.Show("Main Menu", AdFormat::Interstitial), 0u);
  EXPECT_NE(cb.Show("Main Menu", AdFormat::Rewarded), 0u);
  EXPECT_EQ(ads.screen->showing()->format, AdFormat::Rewarded);
}

TEST_F(AdsTest, EachNetworkHasItsOwnStreamAndTheWorldsIsUntouched) {
  auto s = Plain();
  // An even chance of a fill and a spread latency make both the kind and the frame of an answer
  // depend on the random stream, so two different streams become visible in the record.
  s.fillRate = 0.5f;
  s.latencyJitter = 2.f;
  // Builds a world and networks from nothing for each run, so only the seed can make two runs
  // differ. Answers are noted with their frame number, a whole number that compares exactly.
  auto runOnce = [&](uint64_t seed) {
    World w;
    w.headlessFps = 10.f;
    AdSettings all;
    for (const char* n : {"Admob", "Vistro", "Facebook", "AdColony", "Chartboost"}) all.networks[n] = s;
    auto set = InstallLocalAdNetworks(w, all, seed);
    std::vector<std::string> seen;
    set.networks->Subscribe([&](const AdEvent& e) {
      seen.push_back(e.network + " " + e.slot + " " + std::to_string(int(e.type)) + " " +
                     std::to_string(w.time().frameCount));
    });
    // Noted before the first load and compared after the last answer: ads that drew from the
    // world's generator would change the game's own random course.
    uint64_t before = w.random().state();
    for (const char* n : {"Admob", "Facebook", "Chartboost"})
      for (int i = 0; i < 10; ++i) set.networks->Find(n)->Load(Numbered("s", i), AdFormat::Interstitial);
    w.Advance(4.f);
    EXPECT_EQ(w.random().state(), before);
    return seen;
  };
  auto a = runOnce(1), b = runOnce(1), c = runOnce(2);
  // Three networks with ten loads each, all answered within the 4 s.
  EXPECT_EQ(a.size(), 30u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // The network's name is part of its seed, so one common seed still gives each of these two its
  // own stream.
  EXPECT_NE(NetworkSeed(1, "Admob"), NetworkSeed(1, "Facebook"));
}

}  // namespace
}  // namespace sr::adnet
