// The ad screen: shows, the world's pause and its taps, closing on the unscaled clock,
// rewards, skipping, what it draws, and no game hook running while it is up.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads_fixture.h"
#include "platform/core/registry.h"

namespace sr::adnet {
namespace {

using T = AdEvent::Type;

// Starts each test with one ad of either kind ready on two different networks, so a test can show
// one and try the other while the screen is taken.
class AdScreenTest : public AdsTest {
 protected:
  // A ready interstitial on Admob and a ready rewarded placement on Vistro.
  void SetUp() override {
    AdsTest::SetUp();
    Net("Admob").Load("unit", AdFormat::Interstitial);
    // No Load follows for Vistro: initialising it starts loading its placements, "rewardedVideo"
    // among them.
    Net("Vistro").Initialise({"game", {}, false, false});
    // One second is exactly the latency in Plain(), so both ads are ready when the test body
    // starts.
    Run(1.f);
    // Drops the Loaded events of the set-up, so that Types() can be compared with a show's whole
    // sequence.
    log.clear();
  }
  uint64_t ShowInterstitial() { return Net("Admob").Show("unit"); }
  uint64_t ShowRewarded() { return Net("Vistro").Show("rewardedVideo"); }
  // Draws into a fresh list and looks for an item whose whole text matches, so a search for "Ad"
  // is not satisfied by "Admob".
  bool DrawsText(const std::string& text) {
    OverlayDraw d;
    ads.screen->Draw(d, world.input().screenSize);
    return std::any_of(d.items.begin(), d.items.end(), [&](const OverlayItem& i) { return i.text == text; });
  }
};

TEST_F(AdScreenTest, ShowReturnsZeroWhenNothingCanGoOnScreen) {
  EXPECT_EQ(Net("Admob").Show("never-loaded"), 0u);
  EXPECT_EQ(Net("Facebook").Show("p"), 0u);
  uint64_t t = ShowInterstitial();
  ASSERT_NE(t, 0u);
  EXPECT_EQ(ShowRewarded(), 0u) << "the ad screen is already up";
  // Being turned away by a busy screen costs nothing, unlike a show that fails by itself, which
  // uses the ad up.
  EXPECT_EQ(Net("Vistro").State("rewardedVideo"), SlotState::Ready) << "a refused show keeps the ad";
  EXPECT_EQ(Net("Admob").State("unit"), SlotState::Showing);
  EXPECT_EQ(ShowInterstitial(), 0u);
}

TEST_F(AdScreenTest, TheScreenPausesTheWorldAndTakesEveryTap) {
  struct Counter : TapHandler {
    int taps = 0;
    bool HandleTap(World&, Vec2) override {
      ++taps;
      return true;
    }
  } counter;
  world.AddTapHandler(&counter);
  uint64_t t = ShowInterstitial();
  ASSERT_NE(t, 0u);
  EXPECT_TRUE(world.paused());
  EXPECT_EQ(world.pauseReasons(), std::vector<std::string>{"ad"});
  world.TapScreen(Vec2(0.5f, 0.5f));   // on the picture: a click
  world.TapScreen(Vec2(0.05f, 0.5f));  // beside everything
  world.PressBack();                   // the close button is not alive yet
  Run(0.1f);
  EXPECT_EQ(counter.taps, 0);
  EXPECT_TRUE(ads.screen->up());
  // With the 0.1 s before, 2.1 s have passed: beyond the close delay of 2 s, but short of the 5 s
  // at which the ad would close by itself.
  Run(2.f);
  ASSERT_EQ(Of(T::Impression).size(), 1u);
  ASSERT_EQ(Of(T::Clicked).size(), 1u) << "the picture was tapped, the rest of the screen was not";
  EXPECT_EQ(Of(T::Clicked)[0].event.ticket, t);
  // A tap on the live close button closes it; the world runs again and hears the next tap.
  Vec4 close = ScreenRect(AdScreen::CloseRect(), world.input().screenSize);
  // TapScreen takes fractions of the screen while the rectangle is in screen units as x, y, width
  // and height, so its centre is divided by the screen size. At x 900 and 100 wide on a screen of
  // 1000, the tap goes to 0.95.
  world.TapScreen(
      Vec2((close.x + close.z / 2) / world.input().screenSize.x, (close.y + close.w / 2) / world.input().screenSize.y));
  Run(0.1f);
  EXPECT_FALSE(ads.screen->up());
  EXPECT_FALSE(world.paused());
  // The tap that closes the ad is used up by it and must not reach the game as well.
  EXPECT_EQ(counter.taps, 0);
  world.TapScreen(Vec2(0.5f, 0.5f));
  Run(0.1f);
  EXPECT_EQ(counter.taps, 1);
  ASSERT_EQ(Of(T::Closed).size(), 1u);
  EXPECT_EQ(Of(T::Closed)[0].event.reason, CloseReason::Finished);
  // The counter lives on this test's stack while the world belongs to the fixture and outlives it,
  // so the handler has to come out before the test returns.
  world.RemoveTapHandler(&counter);
}

TEST_F(AdScreenTest, AnInterstitialClosesAfterItsLengthEvenAtTimeScaleZero) {
  // Stops the game's clock completely. An ad timed by scaled time would stay up for good and keep
  // the world paused.
  world.time().timeScale = 0.f;
  ASSERT_NE(ShowInterstitial(), 0u);
  Run(4.9f);
  EXPECT_TRUE(ads.screen->up());
  Run(0.1f);
  EXPECT_FALSE(ads.screen->up());
  EXPECT_FALSE(world.paused());
  EXPECT_EQ(world.time().timeScale, 0.f) << "the game's time scale is its own";
  // Events reach the log through the frame, so one more runs before the whole sequence is
  // compared.
  Run(0.1f);
  EXPECT_EQ(Types(), (std::vector<T>{T::Impression, T::Closed}));
  // The show used the ad up, and refill is off in Plain(), so the slot stays empty until someone
  // loads it.
  EXPECT_EQ(Net("Admob").State("unit"), SlotState::Idle);
}

TEST_F(AdScreenTest, TheCloseButtonComesAliveAfterItsDelay) {
  ASSERT_NE(ShowInterstitial(), 0u);
  EXPECT_FALSE(ads.screen->Press("close"));
  EXPECT_FALSE(ads.screen->Press("skip")) << "an interstitial has no skip";
  // The two runs sit on either side of the 2 s close delay: refused at 1.9 s, accepted at 2.0 s.
  Run(1.9f);
  EXPECT_FALSE(ads.screen->Press("close"));
  Run(0.1f);
  EXPECT_TRUE(ads.screen->Press("close"));
  EXPECT_FALSE(ads.screen->up());
}

// One way for a rewarded video to end: when a button is pressed, whether the press is taken, and
// the reason and number of rewards that must follow.
struct EndingCase {
  const char* name;
  float watch;        // s before the press, if any
  const char* press;  // "" watches to the end
  bool pressed;
  CloseReason reason;
  size_t rewards;
};

class RewardedEnding : public AdScreenTest, public ::testing::WithParamInterface<EndingCase> {};

// The run of 12 s after the press outlasts the 10 s video whatever happened before. A skip taken
// at 3 s therefore gives Skipped and no reward, while one refused at 2.9 s lets the video reach
// its end and give its single reward.
TEST_P(RewardedEnding, RewardOnlyForAVideoWatchedToTheEnd) {
  const auto& c = GetParam();
  uint64_t t = ShowRewarded();
  ASSERT_NE(t, 0u);
  Run(c.watch);
  if (*c.press) {
    EXPECT_EQ(ads.screen->Press(c.press), c.pressed);
  }
  Run(12.f);  // past the video's end in every case
  EXPECT_FALSE(ads.screen->up());
  auto rewards = Of(T::Rewarded);
  ASSERT_EQ(rewards.size(), c.rewards);
  for (const auto& r : rewards) EXPECT_EQ(r.event.ticket, t);
  auto closed = Of(T::Closed);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].event.reason, c.reason);
  EXPECT_EQ(closed[0].event.ticket, t);
  if (c.rewards) {
    // The reward comes first, then the close.
    auto types = Types();
    EXPECT_LT(std::find(types.begin(), types.end(), T::Rewarded), std::find(types.begin(), types.end(), T::Closed));
  }
  EXPECT_FALSE(ads.screen->Press("skip")) << "nothing to press once it is down";
}

// The skip rows lie on either side of the 3 s skip delay. The close row presses at 5 s, well after
// the 2 s close delay, so its refusal can only come from the video having no such button.
INSTANTIATE_TEST_SUITE_P(
    Endings, RewardedEnding,
    ::testing::Values(EndingCase{"WatchedToTheEnd", 0.f, "", false, CloseReason::Finished, 1},
                      EndingCase{"SkippedOnceSkipIsAlive", 3.f, "skip", true, CloseReason::Skipped, 0},
                      EndingCase{"SkipBeforeItsDelayDoesNothing", 2.9f, "skip", false, CloseReason::Finished, 1},
                      EndingCase{"NoCloseButtonOnAVideo", 5.f, "close", false, CloseReason::Finished, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AdScreenTest, OneRewardPerShowAcrossShows) {
  for (int show = 0; show < 2; ++show) {
    // Refill is off, so the second pass needs this load; the first merely replaces the ad the
    // fixture had made ready.
    Net("Vistro").Load("rewardedVideo", AdFormat::Rewarded);
    Run(1.f);
    ASSERT_NE(ShowRewarded(), 0u) << "show " << show;
    Run(10.f);
  }
  // Extra time with nothing on screen, in which a reward given twice would still turn up in the
  // log.
  Run(20.f);
  ASSERT_EQ(Of(T::Rewarded).size(), 2u);
  EXPECT_NE(Of(T::Rewarded)[0].event.ticket, Of(T::Rewarded)[1].event.ticket);
}

TEST_F(AdScreenTest, TheBackKeyActsAsTheLiveButtonAndNothingElse) {
  ASSERT_NE(ShowRewarded(), 0u);
  // At the very start the skip button is not alive, so the key does nothing. After 3.1 s the same
  // key counts as a skip, and the reason reported is Skipped.
  world.PressBack();
  Run(0.1f);
  EXPECT_TRUE(ads.screen->up());
  Run(3.f);
  world.PressBack();
  Run(0.1f);
  EXPECT_FALSE(ads.screen->up());
  Run(0.1f);
  ASSERT_EQ(Of(T::Closed).size(), 1u);
  EXPECT_EQ(Of(T::Closed)[0].event.reason, CloseReason::Skipped);
}

TEST_F(AdScreenTest, UntilConsentTheAdIsMarkedNonPersonalised) {
  ASSERT_NE(ShowInterstitial(), 0u);
  EXPECT_TRUE(DrawsText("Ad"));
  EXPECT_TRUE(DrawsText("Admob"));
  EXPECT_TRUE(DrawsText("non-personalised"));
  ads.screen->Abort(CloseReason::Failed);
  // Consent comes before the new load, so the second ad is both loaded and shown with it. The load
  // is needed because the aborted show used up the first ad.
  Net("Admob").SetConsent(true);
  Net("Admob").Load("unit", AdFormat::Interstitial);
  Run(1.f);
  ASSERT_NE(ShowInterstitial(), 0u);
  EXPECT_FALSE(DrawsText("non-personalised"));
}

TEST_F(AdScreenTest, ItDrawsOurOwnPictureAndCopesWithoutOne) {
  ASSERT_NE(ShowInterstitial(), 0u);
  EXPECT_EQ(ads.screen->picture(), "pictures/tile_open.png");
  ads.screen->Abort();
  auto s = Plain();
  s.pictures = {"pictures/no_such_picture.png"};
  Net("Admob").SetSettings(s);
  Net("Admob").Load("unit", AdFormat::Interstitial);
  Run(1.f);
  ASSERT_NE(ShowInterstitial(), 0u);
  // A picture that cannot be found leaves the name empty, and drawing then adds no picture item at
  // all but still names the network.
  EXPECT_EQ(ads.screen->picture(), "");
  OverlayDraw d;
  ads.screen->Draw(d, world.input().screenSize);
  for (const auto& i : d.items) EXPECT_TRUE(i.picture.empty());
  EXPECT_TRUE(DrawsText("Admob"));
}

TEST_F(AdScreenTest, AFailedShowGivesNoTicketAndUsesTheAdUp) {
  auto s = Plain();
  // Set after the fixture has loaded the ad, so the slot is ready and only the show itself can
  // fail.
  s.showFailRate = 1.f;
  Net("Admob").SetSettings(s);
  EXPECT_EQ(ShowInterstitial(), 0u) << "nothing reached the screen";
  EXPECT_FALSE(ads.screen->up());
  EXPECT_FALSE(world.paused());
  Run(0.1f);
  EXPECT_TRUE(Types().empty()) << "no impression, and no close of a show that never began";
  EXPECT_EQ(Net("Admob").State("unit"), SlotState::Idle);
}

TEST_F(AdScreenTest, AReloadWhileTheAdIsUpKeepsTheShowAndTheNewLoad) {
  uint64_t t = ShowInterstitial();
  ASSERT_NE(t, 0u);
  Net("Admob").Load("unit", AdFormat::Interstitial);
  Run(1.f);
  EXPECT_EQ(Net("Admob").State("unit"), SlotState::Ready);
  // The new ad was ready at 1 s; this run passes 5 s, when the older show closes. That close must
  // not reset the slot to Idle, since the slot now holds the newer ad.
  Run(4.1f);
  EXPECT_EQ(Net("Admob").State("unit"), SlotState::Ready) << "the close of the older show leaves the new ad";
  ASSERT_EQ(Of(T::Closed).size(), 1u);
  EXPECT_EQ(Of(T::Closed)[0].event.ticket, t);
}

// Counters at file scope, because the world creates the component itself and the test hands it
// nothing. They are not reset, so the test compares against values it noted earlier.
int gFixed = 0, gUpdates = 0;

class HookCounter : public Component {
 public:
  static const char* KindName() { return "TestAdHookCounter"; }
  static void Describe(Fields<HookCounter>&) {}

 protected:
  void FixedUpdate() override { ++gFixed; }
  void Update() override { ++gUpdates; }
};

TEST_F(AdScreenTest, NoGameHookRunsWhileTheAdIsUp) {
  Registry::Get().Register<HookCounter>();
  world.CreateObject("counter").AddComponent<HookCounter>();
  // Shows first that both hooks do run in this world; without that, unchanged counts during the ad
  // would prove nothing.
  Run(0.5f);
  ASSERT_GT(gFixed, 0);
  ASSERT_GT(gUpdates, 0);
  ASSERT_NE(ShowInterstitial(), 0u);
  int fixed = gFixed, updates = gUpdates;
  double scaled = world.time().time;
  // Stays just short of the 5 s length, so every one of these frames has the ad up.
  Run(4.9f);
  EXPECT_EQ(gFixed, fixed);
  EXPECT_EQ(gUpdates, updates);
  EXPECT_EQ(world.time().time, scaled);
  Run(0.2f);  // closed at 5 s; the next frame runs the game again
  EXPECT_GT(gUpdates, updates);
  EXPECT_GT(gFixed, fixed);
}

}  // namespace
}  // namespace sr::adnet
