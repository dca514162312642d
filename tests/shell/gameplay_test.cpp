// The template gameplay flow and its countdown: the label, the length at any frame rate, the
// end of a level (unlocks, coins, analytics, one interstitial), pause, the more-time offer
// and the rewarded video, and the faults mended on the way.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/services/analytics.h"
#include "shell_fixture.h"

namespace sr::test {
namespace {

// Plays a shell level from loading to its end by stepping a world frame by frame, then reads what
// the player and the services would see: dialogs, the ring, stored ints, ad requests and recorded
// analytics. Stored values, the wallet and the ads manager are set up as needed before
// MakeGameplay builds the flow. A first second of play gets through loading and starts the timer,
// and only then does a test reach the goal, press back or raise the reward event. That event is
// static, shared by the worlds rather than owned by one.
const auto kEntry =
    std::vector<AdsHandler_Complete_Fail>{Entry(AdPriority::Admob, AdPriority::Admob, AdPriority::Admob)};

int Count(const std::vector<int>& v, int x) { return int(std::count(v.begin(), v.end(), x)); }

// Rounding comes before the split into minutes: 119.5 becomes 120 s and reads 02:00, where
// splitting first would leave 01 and 60. A negative remainder is held at zero.
TEST(Countdown, LabelShowsMinutesAndRoundedSeconds) {
  struct Case {
    float seconds;
    const char* label;
  };
  // A minute's first moments and a remainder that rounds up carry into the minutes.
  for (const Case& c :
       {Case{75.4f, "Time Left: 01:15"}, Case{59.6f, "Time Left: 01:00"}, Case{59.99f, "Time Left: 01:00"},
        Case{59.4f, "Time Left: 00:59"}, Case{119.5f, "Time Left: 02:00"}, Case{600.f, "Time Left: 10:00"},
        Case{9.2f, "Time Left: 00:09"}, Case{0.4f, "Time Left: 00:00"}, Case{-1.f, "Time Left: 00:00"}})
    EXPECT_EQ(TimerScript::Label(c.seconds), c.label) << c.seconds;
}

TEST(Countdown, LabelTurnsRedBelowTenSeconds) {
  ShellWorld s;
  Gameplay g = MakeGameplay(s, {12.f});
  s.Seconds(1.f);  // loading, then the objective starts the timer
  ASSERT_TRUE(g.timer()->isActiveAndEnabled());
  s.Seconds(1.f);
  EXPECT_EQ(g.timerText->color.g, 1.f);
  // The timer was already active after the first second, so 4.5 s into the run at least 3.5 of its
  // 12 s are gone and at most 8.5 remain. The check before this, at 2 s, still had 10 or more.
  s.Seconds(2.5f);
  EXPECT_EQ(g.timerText->color.g, 0.f);
  EXPECT_EQ(g.timerText->color.r, 1.f);
}

TEST(Countdown, LastsItsTimeAtAnyFrameRate) {
  for (float fps : {30.f, 60.f, 144.f}) {
    SCOPED_TRACE(fps);
    ShellWorld s;
    Gameplay g = MakeGameplay(s, {60.f}, 0.5f);
    double startedAt = -1.0, offerAt = -1.0;
    // The bound of 80 simulated seconds ends the loop when the offer never comes; offerAt then
    // keeps its -1 and the assertion below fails instead of the test hanging.
    for (int i = 0; i < int(80 * fps) && offerAt < 0; ++i) {
      s.w.Frame(1.f / fps);
      // Both moments are read after a frame has run, so each can be late by up to one frame. At 30
      // frames a second that is 0.033 s, which the tolerance of 0.1 absorbs.
      if (startedAt < 0 && g.timer()->isActiveAndEnabled()) startedAt = s.w.time().time;
      if (g.offer->activeSelf()) offerAt = s.w.time().time;
    }
    ASSERT_GE(startedAt, 0.0);
    ASSERT_GE(offerAt, 0.0);
    // The offer comes with half a second left.
    EXPECT_NEAR(offerAt - startedAt, 59.5, 0.1);
  }
}

TEST(LevelEnd, CompleteDialogCountsTheCoinsUpFromTheOldBalance) {
  ShellWorld s;
  s.store->SetInt("TotalCoinsEarned", 40);
  s.Wallet({100, 150, 200}, {});
  Gameplay g = MakeGameplay(s);
  s.Seconds(1.f);
  g.goal()->reached();
  std::vector<std::string> seen;
  // At 200 frames a second no frame holds two of the counter's 0.01 s waits.
  for (int i = 0; i < 800; ++i) {
    s.Frames(1, 200.f);
    // A label is kept only when it differs from the last one kept, so a value held over several
    // frames appears once and a skipped step shows up as a gap in the list.
    if (g.complete->activeSelf() && (seen.empty() || seen.back() != g.coins->text)) seen.push_back(g.coins->text);
  }
  EXPECT_EQ(s.store->GetInt("TotalCoinsEarned"), 140);
  // The count starts from the old balance of 40 and climbs by 25 to 140, which is 40 plus the
  // first level's reward of 100.
  EXPECT_EQ(seen, (std::vector<std::string>{"", "40", "65", "90", "115", "140"}));
}

// A reward on a balance near the top of the stored int stays at the top, and reaches the
// disk before the dialog counts it (a power cut keeps it).
TEST(LevelEnd, RewardOnABalanceNearTheTopIsHeldThereAndWrittenDurably) {
  ShellWorld s;
  // This is 99 below 2147483647, the largest 32-bit int, so the reward of 100 passes the top by
  // exactly one.
  s.store->SetInt("TotalCoinsEarned", 2147483548);
  s.Wallet({100, 150, 200}, {});
  Gameplay g = MakeGameplay(s);
  s.Seconds(1.f);
  // Writes made while the level loads are dropped here, so the single durable entry expected at
  // the end can only come from the reward.
  s.store->commits.clear();
  s.store->durable.clear();
  g.goal()->reached();
  for (int i = 0; i < 800; ++i) {
    s.Frames(1, 200.f);
    if (g.complete->activeSelf()) {
      // A sum that wrapped past the top would turn negative, and its minus sign would show in some
      // frame of the count even if the last label were right.
      EXPECT_EQ(g.coins->text.find('-'), std::string::npos) << g.coins->text;
    }
  }
  EXPECT_EQ(s.store->GetInt("TotalCoinsEarned"), 2147483647);
  EXPECT_EQ(g.coins->text, "2147483647");
  EXPECT_EQ(s.store->durable, std::vector<bool>{true});
}

TEST(LevelEnd, RewardOutsideTheTableIsZeroAndSkipsTheCounter) {
  ShellWorld s;
  s.store->SetInt("TotalCoinsEarned", 40);
  s.store->SetInt("SelectedLevel", 2);
  s.store->SetInt("TotalLevelsUnlocked", 2);
  // The table has a reward for level 0 only while level 2 is played, so the lookup falls past its
  // end.
  s.Wallet({100}, {});
  Gameplay g = MakeGameplay(s);
  s.Seconds(1.f);
  // A marker set before the goal is reached: a counter that ran, even from 40 to 40, would
  // overwrite it.
  g.coins->text = "untouched";
  g.goal()->reached();
  s.Seconds(3.f);
  ASSERT_TRUE(g.complete->activeSelf());
  EXPECT_EQ(s.store->GetInt("TotalCoinsEarned"), 40);
  EXPECT_EQ(g.coins->text, "untouched");
}

TEST(LevelEnd, CompletingRaisesTheUnlockOnlyFromTheHighestLevel) {
  struct Case {
    const char* name;
    int selected, unlocked, templates, after;
  };
  // Level 2 with 2 unlocked raises the unlock to 3, while replaying level 1 leaves it at 2. With
  // five templates the last index is 4, so finishing level 4 must not store 5.
  const Case cases[] = {{"highest level", 2, 2, 5, 3},
                        {"earlier level", 1, 2, 5, 2},
                        {"last template", 4, 4, 5, 4},
                        {"first level, fresh", 0, 0, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellWorld s;
    s.store->SetInt("SelectedLevel", c.selected);
    s.store->SetInt("TotalLevelsUnlocked", c.unlocked);
    Gameplay g = MakeGameplay(s, std::vector<float>(size_t(c.templates), 60.f));
    s.Seconds(1.f);
    g.goal()->reached();
    s.Seconds(2.5f);
    EXPECT_EQ(s.store->GetInt("TotalLevelsUnlocked"), c.after);
    EXPECT_EQ(s.store->GetInt("ComingFromGP"), 1);
  }
}

TEST(LevelEnd, FailThenCompleteAsksForOneInterstitial) {
  ShellWorld s;
  s.Make(kEntry);
  Gameplay g = MakeGameplay(s);
  s.Seconds(1.f);
  g.flow->levelFail_CompleteStatusEvent(false);
  // The end routine waits 2 s before its dialog appears, so 2.5 s is enough to be past it.
  s.Seconds(2.5f);
  EXPECT_TRUE(g.failed->activeSelf());
  g.flow->levelFail_CompleteStatusEvent(true);
  s.Seconds(2.5f);
  EXPECT_TRUE(g.complete->activeSelf());
  // Requests are recorded by placement number: 1 is the level end's, 2 the pause dialog's. Both
  // endings reach analytics, yet placement 1 is asked for once.
  EXPECT_EQ(Count(s.ads->requests(), 1), 1);
  EXPECT_EQ(s.w.analytics().recorded().size(), 2u);
}

TEST(LevelEnd, ACompletedLevelNeverFailsBehindItsDialog) {
  ShellWorld s;
  s.Make(kEntry);
  Gameplay g = MakeGameplay(s, {3.f});
  s.Seconds(1.f);
  g.goal()->reached();
  // Long enough for a wrong fail to surface: the 3 s countdown, about 248 frames of ring (4.1 s at
  // 60 a second) and the 2 s end routine add up to less than 10 s.
  s.Seconds(12.f);
  EXPECT_TRUE(g.complete->activeSelf());
  EXPECT_FALSE(g.failed->activeSelf());
  EXPECT_FALSE(g.offer->activeSelf());
  EXPECT_EQ(g.ring->fillAmount, 0.f);
  for (const auto& e : s.w.analytics().recorded())
    for (const auto& [k, v] : e.values) EXPECT_EQ(k.find("Failed"), std::string::npos);
}

TEST(LevelEnd, UntouchedLevelOffersMoreTimeThenFails) {
  ShellWorld s;
  s.store->SetInt("TotalCoinsEarned", 40);
  s.Wallet({100}, {});
  Gameplay g = MakeGameplay(s, {3.f});
  // One second for loading, then 2.5 s because the offer comes when half a second of the 3 s is
  // left, and 0.1 s of margin.
  s.Seconds(1.f + 2.5f + 0.1f);
  ASSERT_TRUE(g.offer->activeSelf());
  EXPECT_FALSE(g.failed->activeSelf());
  // About 248 frames of ring, then the 2 s of the end routine.
  s.Frames(250);
  // The full ring switches the timer's object off first; the failed dialog still has to wait out
  // the end routine, so it must not be up yet.
  EXPECT_FALSE(g.timer()->gameObject().activeSelf());
  EXPECT_FALSE(g.failed->activeSelf());
  s.Seconds(2.1f);
  EXPECT_TRUE(g.failed->activeSelf());
  EXPECT_EQ(s.store->GetInt("TotalCoinsEarned"), 40);
  EXPECT_EQ(s.store->GetInt("TotalLevelsUnlocked"), 0);
}

TEST(Pause, BackKeyOpensThePauseDialogThenAsksForPlacementTwoAndSlowsTime) {
  ShellWorld s;
  s.Make(kEntry);
  Gameplay g = MakeGameplay(s);
  s.Seconds(1.f);
  s.w.PressBack();
  s.Frames(1);
  EXPECT_TRUE(g.pause->activeSelf());
  // The dialog is checked after one frame, the ad request and the slowed clock only after these
  // two more.
  s.Frames(2);
  EXPECT_EQ(s.ads->requests(), std::vector<int>{2});
  EXPECT_FLOAT_EQ(s.w.time().timeScale, 0.01f);
  // No frame runs between this call and the checks, so resuming has to hide the dialog and restore
  // the time scale within the call itself.
  g.flow->resumeGameplay();
  EXPECT_FALSE(g.pause->activeSelf());
  EXPECT_EQ(s.w.time().timeScale, 1.f);
}

TEST(Pause, WithoutAdsManagerTimeKeepsItsRate) {
  ShellWorld s;
  Gameplay g = MakeGameplay(s);
  s.Seconds(1.f);
  // No ads manager was made in this world, so the dialog opens but the slowdown that goes with the
  // ad request must not happen.
  g.flow->pauseGameDialoug();
  s.Seconds(0.5f);
  EXPECT_TRUE(g.pause->activeSelf());
  EXPECT_EQ(s.w.time().timeScale, 1.f);
}

TEST(MoreTime, RewardEventWithNoOfferUpChangesNothing) {
  ShellWorld s;
  s.Make(kEntry);
  Gameplay g = MakeGameplay(s, {30.f});
  s.Seconds(1.f);
  float before = g.timer()->time;
  AdsManagerHandler::onRewardedAdShown.Raise();
  s.Seconds(1.f);
  // One countdown chain: one second of play takes one second off, not two.
  EXPECT_NEAR(g.timer()->time, before - 1.f, 0.05f);
}

TEST(MoreTime, WatchedVideoAddsTimeEmptiesTheRingAndHidesTheOffer) {
  ShellWorld s;
  s.Make(kEntry);
  Gameplay g = MakeGameplay(s, {2.f});
  s.Seconds(1.f + 1.6f);
  ASSERT_TRUE(g.offer->activeSelf());
  // The ring gains 0.004 a frame, so 50 frames bring it to about 0.2, clear of the 0.1 checked
  // next.
  s.Frames(50);
  EXPECT_GT(g.ring->fillAmount, 0.1f);
  AdsManagerHandler::onRewardedAdShown.Raise();
  EXPECT_FALSE(g.offer->activeSelf());
  EXPECT_EQ(g.ring->fillAmount, 0.f);
  EXPECT_FALSE(g.timer()->stopTimer);
  // About half a second was left when the offer stopped the countdown, and the video adds 20 s:
  // 0.5 + 20 = 20.5. The next second of play takes it to 19.5, which shows the countdown runs
  // again.
  EXPECT_NEAR(g.timer()->time, 20.5f, 0.1f);
  s.Seconds(1.f);
  EXPECT_NEAR(g.timer()->time, 19.5f, 0.1f);
  // A second reward with the offer gone adds nothing.
  AdsManagerHandler::onRewardedAdShown.Raise();
  EXPECT_NEAR(g.timer()->time, 19.5f, 0.1f);
}

TEST(MoreTime, RingStandsStillWhileAnAdPausesTheWorld) {
  ShellWorld s;
  Gameplay g = MakeGameplay(s, {2.f});
  s.Seconds(1.f + 1.6f);
  ASSERT_TRUE(g.offer->activeSelf());
  float fill = g.ring->fillAmount;
  s.w.Pause("ad");
  // Ten seconds would fill the ring several times over, so an unchanged fill and a timer object
  // still active show that nothing advanced during the pause.
  s.Seconds(10.f);
  EXPECT_EQ(g.ring->fillAmount, fill);
  EXPECT_TRUE(g.timer()->gameObject().activeSelf());
  s.w.Resume("ad");
  s.Frames(10);
  EXPECT_GT(g.ring->fillAmount, fill);
}

TEST(MoreTime, RingFillsPerFrameUnderThePauseDialog) {
  ShellWorld s;
  Gameplay g = MakeGameplay(s, {2.f});
  s.Seconds(1.f + 1.6f);
  ASSERT_TRUE(g.offer->activeSelf());
  s.w.time().timeScale = 0.01f;
  float fill = g.ring->fillAmount;
  s.Frames(10);
  // Ten frames at 0.004 each give 0.04 although time runs at a hundredth of its rate; a fill
  // scaled by time would have moved only 0.0004.
  EXPECT_NEAR(g.ring->fillAmount, fill + 0.04f, 1e-4f);
}

TEST(MoreTime, TimerLeavesTheRewardEventWhenDisabledOrDeleted) {
  ShellWorld s;
  Gameplay g = MakeGameplay(s);
  s.Seconds(1.f);
  // The event is static, so the test compares against this count instead of assuming the timer is
  // its only subscriber.
  size_t with = AdsManagerHandler::onRewardedAdShown.subscriberCount();
  g.timer()->gameObject().SetActive(false);
  EXPECT_EQ(AdsManagerHandler::onRewardedAdShown.subscriberCount(), with - 1);
  // Switched on again so that the timer is subscribed once more and deleting the level has
  // something to remove.
  g.timer()->gameObject().SetActive(true);
  s.w.Destroy(*g.flow->level());
  s.Frames(1);
  EXPECT_EQ(AdsManagerHandler::onRewardedAdShown.subscriberCount(), with - 1);
}

TEST(Flow, StoredLevelOutOfRangePlaysLevelZeroAndKeepsTheKey) {
  ShellWorld s;
  s.store->SetInt("SelectedLevel", 99);
  // The capture must exist before MakeGameplay, since the message about the missing level is
  // logged while the flow is being built.
  LogCapture log;
  Gameplay g = MakeGameplay(s);
  EXPECT_EQ(g.flow->selectedLevel, 0);
  ASSERT_NE(g.model(), nullptr);
  EXPECT_TRUE(log.Contains("no level 99"));
  EXPECT_EQ(s.store->GetInt("SelectedLevel"), 99);
}

TEST(Flow, NextStoresTheFollowingLevelOrGoesHomeFromTheLast) {
  std::vector<std::string> loaded;
  for (int selected : {0, 2}) {
    ShellWorld s;
    // The loader only notes the scene's name and reports success, so no real scene is read.
    s.w.scenes().SetLoader([&](World&, const std::string& name, std::string&) {
      loaded.push_back(name);
      return true;
    });
    std::string error;
    ASSERT_TRUE(s.w.scenes().LoadSceneNow("shell_gameplay", error));
    s.store->SetInt("SelectedLevel", selected);
    Gameplay g = MakeGameplay(s);
    g.flow->next();
    s.Frames(1);
  }
  // Each round adds two names, the explicit load and the one next() asks for: level 0 goes on to
  // gameplay, level 2, the last, goes to the menu.
  EXPECT_EQ(loaded, (std::vector<std::string>{"shell_gameplay", "shell_gameplay", "shell_gameplay", "shell_menu"}));
}

TEST(Flow, LevelTemplatesWithoutModelOrTimerAreRefusedAtLoad) {
  ShellWorld s;
  const ComponentKind* kind = Registry::Get().Find("GameplayScript_Handler");
  ASSERT_NE(kind, nullptr);
  GameObject& o = s.Obj("flow", nullptr, false);
  auto& flow = o.AddComponent<GameplayScript_Handler>();
  // Entry 0 is complete, entries 1 and 2 each lack one part and entry 3 is null, so three problems
  // are expected, in list order.
  flow.Levels = {LevelTemplate(60.f), LevelTemplate(60.f, false), LevelTemplate(60.f, true, false), nullptr};
  std::vector<std::string> problems;
  for (auto& check : kind->checks) check(flow, problems);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("entry 1"), std::string::npos);
  EXPECT_NE(problems[1].find("entry 2"), std::string::npos);
  EXPECT_NE(problems[2].find("entry 3"), std::string::npos);
}

TEST(Flow, TimerAndGoalWithoutFlowControllerDoNothing) {
  ShellWorld s;
  GameObject& lvl = *s.w.Instantiate(*LevelTemplate(1.f));
  auto* timer = lvl.transform().children()[0]->GetComponent<TimerScript>();
  auto* goal = lvl.transform().children()[1]->GetComponent<LevelGoal>();
  // There is no flow to start the countdown here, so the timer's object is switched on by hand.
  // Its single second runs out within the 3 s that follow, and it must stop without a controller
  // to tell.
  timer->gameObject().SetActive(true);
  s.Seconds(3.f);
  EXPECT_TRUE(timer->stopTimer);
  goal->reached();
  // Without a flow to receive it, reaching the goal must not mark the goal as done.
  EXPECT_FALSE(goal->done());
}

}  // namespace
}  // namespace sr::test
