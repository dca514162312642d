// Run controller: drain, hits, refills, HUD and the game-over sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdsManagerHandler.h"
#include "run/SystemKilling.h"
#include "run_fixture.h"

namespace sr::test {
namespace {

// Steps until the reserve is spent; returns the number of steps, or -1 past `limit`.
int StepsUntilSpent(World& w, const Rig& r, int limit = 100000) {
  // Counting from 1 makes the result include the step that spent the reserve, so a run that ends
  // in its first step returns 1.
  for (int i = 1; i <= limit; ++i) {
    w.Step();
    if (r.run->endReserve()) return i;
  }
  return -1;
}

// Sets the reserve through the pickup door: a negative refill lowers it.
void SetReserve(SystemKilling& run, float value) {
  // Works for targets up to 100, since AddReserv caps there. Going from 100 to 20 sends -80. Being
  // a real refill, it also starts the ring's pulse and writes the bar's label, which tests of
  // those must allow for.
  run.ReserveAdd = value - run.reserveFloat();
  run.AddReserv();
}

TEST(SystemKilling, DrainEndsTheRunAtExactlyHalfAUnit) {
  World w;
  // 0.5 per step: 100 - 0.5 * 199 is exactly 0.5.
  Rig r = MakeRig(w, 0.5f, 1.f);
  // The limit is inclusive: after 199 steps exactly 0.5 is left and the run ends in that same
  // step. A strict comparison would let it go on to step 200.
  EXPECT_EQ(StepsUntilSpent(w, r), 199);
  EXPECT_FLOAT_EQ(r.run->speedDown(), 0.5f);
  // Half a unit is still in reserve here, yet the bar must read exactly empty, not 0.005.
  EXPECT_EQ(ImageOn(*r.bar).fillAmount, 0.f);
}

TEST(SystemKilling, ThreeHitsFromFullStartTheGameOverNextStep) {
  World w;
  Rig r = MakeRig(w, 0.f);
  // With speed 0 nothing drains, so the hits alone decide: 100 - 3 * 40 = -20, and the star budget
  // goes from 5 to 2. Calling BadlySet directly passes by the grace period that Badly keeps
  // between trigger hits.
  for (int i = 0; i < 3; ++i) r.run->BadlySet();
  EXPECT_FALSE(r.run->endReserve()) << "the hit itself checks nothing";
  EXPECT_FLOAT_EQ(r.run->reserveFloat(), -20.f) << "no clamp below";
  EXPECT_EQ(r.stars->Hits, 2);
  EXPECT_EQ(r.run->countedHits(), 3);
  // The reserve is compared with the limit in the physics step, so the game over begins here, with
  // the background's fade under way (cycleBadly 2; 3 means fully shown).
  w.Step();
  EXPECT_TRUE(r.run->endReserve());
  EXPECT_TRUE(r.fon->activeSelf());
  EXPECT_EQ(r.run->cycleBadly(), 2);
}

struct RefillCase {
  float start, add, expected;
};
class Refill : public ::testing::TestWithParam<RefillCase> {};

TEST_P(Refill, CapsAtOneHundredAndPulses) {
  World w;
  Rig r = MakeRig(w, 0.f);
  SetReserve(*r.run, GetParam().start);
  r.run->ReserveAdd = GetParam().add;
  r.run->AddReserv();
  EXPECT_EQ(r.run->reserveFloat(), GetParam().expected);
  // The refill is used up by the call, so a second AddReserv without a new amount would add 0.
  EXPECT_EQ(r.run->ReserveAdd, 0.f);
  EXPECT_EQ(r.run->addActive(), 1);
}
// 90 + 30 and 75 + 40 both pass the cap and stop at 100, while 50 + 20 stays below it. The last
// case shows that a refill of 0 on a full reserve still pulses.
INSTANTIATE_TEST_SUITE_P(Cases, Refill,
                         ::testing::Values(RefillCase{90, 30, 100}, RefillCase{75, 40, 100}, RefillCase{50, 20, 70},
                                           RefillCase{100, 0, 100}),
                         [](const auto& i) {
                           // gtest allows only letters, digits and underscores in these names, so
                           // the floats are cut to whole numbers; cases must differ in their whole
                           // parts.
                           return "start" + std::to_string(int(i.param.start)) + "_add" +
                                  std::to_string(int(i.param.add));
                         });

// The bar's label tells a newcomer why the bar moved: the first hit's cost (once), and each
// refill's real gain, then its own text comes back after a moment of game time.
TEST(SystemKilling, TheBarsLabelShowsTheFirstHitsCostAndEachRefillsGain) {
  World w;
  Rig r = MakeRig(w, 0.f);
  GameObject& label = TextObject(w, "bar_label", 0.85f);
  TextOn(label).text = "RESERVE";
  r.run->ChangeText = label.GetComponent<Text>();
  auto frames = [&](float seconds) {
    for (float t = 0.f; t < seconds; t += 1.f / 60.f) w.Frame(1.f / 60.f);
  };

  r.run->BadlySet();
  EXPECT_EQ(TextOn(label).text, "-40 RESERVE");
  // Two seconds of drawn frames outlast the message; the wait must be game time, because the label
  // comes back on a timer.
  frames(2.f);
  EXPECT_EQ(TextOn(label).text, "RESERVE");
  EXPECT_FLOAT_EQ(TextOn(label).color.a, 0.85f) << "its own colour back too";
  r.run->BadlySet();
  EXPECT_EQ(TextOn(label).text, "RESERVE") << "a hit's cost is told once a run";

  struct Case {
    float start, add;
    const char* shown;
  };
  // The label tells what was really gained, not what was offered: 90 + 30 stops at 100 and shows
  // +10, and a full reserve shows +0.
  for (const Case& c : {Case{50, 30, "+30 RESERVE"}, Case{90, 30, "+10 RESERVE"}, Case{100, 25, "+0 RESERVE"}}) {
    SetReserve(*r.run, c.start);
    // SetReserve goes through AddReserv and leaves a message of its own, so it has to run out
    // before the refill under test.
    frames(2.f);
    r.run->ReserveAdd = c.add;
    r.run->AddReserv();
    EXPECT_EQ(TextOn(label).text, c.shown) << c.start << " + " << c.add;
  }
  frames(2.f);
  EXPECT_EQ(TextOn(label).text, "RESERVE");
}

TEST(SystemKilling, PulseRingShrinksPerFrameFrom100To75) {
  World w;
  Rig r = MakeRig(w, 0.f);
  r.run->ReserveAdd = 5.f;
  r.run->AddReserv();
  RectTransform& ring = *r.ring->GetComponent<RectTransform>();
  w.Frame(1.f / 60.f);
  EXPECT_FLOAT_EQ(ring.width, 98.5f) << "set to 100 and lowered in the same frame";
  int frames = 1;
  while (r.run->addActive() != 0 && frames < 100) {
    w.Frame(1.f / 60.f);
    ++frames;
  }
  // The ring loses 1.5 a frame: 76 after 16 frames and 74.5 after 17. The 18th frame finds it
  // under 75 and ends the pulse without shrinking it again, hence 74.5 below. The count starts at
  // 1 for the frame already drawn above.
  EXPECT_EQ(frames, 18);
  EXPECT_FLOAT_EQ(ring.width, 74.5f);
}

struct PercentCase {
  float z;
  const char* label;
};
class Percent : public ::testing::TestWithParam<PercentCase> {};

TEST_P(Percent, FlooredAtZeroNotCappedAtHundred) {
  World w;
  Rig r = MakeRig(w, 0.f);
  TextOn(*r.percent).text = "start";
  r.rig->transform().SetPosition(Vec3(0.f, 0.f, GetParam().z));
  w.Step();
  EXPECT_EQ(TextOn(*r.percent).text, GetParam().label);
}
INSTANTIATE_TEST_SUITE_P(Cases, Percent,
                         ::testing::Values(PercentCase{-10.f, "start"},  // 0 equals the last written 0
                                           PercentCase{150.f, "50%"}, PercentCase{299.9f, "99%"},
                                           PercentCase{330.f, "110%"}),
                         [](const auto& i) {
                           // Tenths keep 299.9 apart from 299 in the name, and a minus sign is not
                           // allowed there, so -10 becomes "behind100tenths".
                           int z = int(i.param.z * 10.f);
                           return (z < 0 ? "behind" : "z") + std::to_string(z < 0 ? -z : z) + "tenths";
                         });

TEST(SystemKilling, PercentLabelIsWrittenOnlyWhenTheValueChanges) {
  World w;
  Rig r = MakeRig(w, 0.f);
  r.rig->transform().SetPosition(Vec3(0.f, 0.f, 150.f));
  w.Step();
  EXPECT_EQ(TextOn(*r.percent).text, "50%");
  // A text the controller would not write itself: if it survives the next step, the label was left
  // alone.
  TextOn(*r.percent).text = "mine";
  w.Step();
  EXPECT_EQ(TextOn(*r.percent).text, "mine");
  r.run->ResetFloatAdd = 3.f;  // course distance 153
  w.Step();
  EXPECT_EQ(TextOn(*r.percent).text, "51%");
}

TEST(SystemKilling, WarningPointBlinksBelow25AndKeepsItsAlphaWhenHidden) {
  World w;
  Rig r = MakeRig(w, 0.f);
  SetReserve(*r.run, 20.f);
  Image& point = ImageOn(*r.point);
  bool sawFall = false, sawRiseAgain = false;
  // A full blink takes a little over twenty steps of 0.1, so forty are enough to see both turns.
  // Speed 0 keeps the reserve at 20 throughout.
  for (int i = 0; i < 40; ++i) {
    float before = point.color.a;
    int dirBefore = r.run->noLoopPoint();
    w.Step();
    EXPECT_TRUE(r.point->activeSelf());
    // noLoopPoint is the direction, 0 rising and 1 falling. The two turns differ: at the top the
    // alpha already falls in the turning step, while at the bottom that step only flips the
    // direction.
    if (dirBefore == 0 && r.run->noLoopPoint() == 1) {
      EXPECT_GE(before, 1.f);
      EXPECT_FLOAT_EQ(point.color.a, before - 0.1f) << "turns and falls in the same step";
      sawFall = true;
    } else if (dirBefore == 1 && r.run->noLoopPoint() == 0) {
      EXPECT_LE(before, 0.f);
      EXPECT_EQ(point.color.a, before) << "the turning step changes nothing else";
      sawRiseAgain = true;
    } else {
      EXPECT_FLOAT_EQ(point.color.a, before + (dirBefore == 0 ? 0.1f : -0.1f));
    }
  }
  EXPECT_TRUE(sawFall && sawRiseAgain);
  float alpha = point.color.a;
  // 25 itself is not low: the point hides at 25 and shows again at 24. Its alpha is kept, so the
  // blink resumes where it stopped.
  SetReserve(*r.run, 25.f);
  w.Step();
  EXPECT_FALSE(r.point->activeSelf());
  EXPECT_EQ(point.color.a, alpha);
  SetReserve(*r.run, 24.f);
  w.Step();
  EXPECT_TRUE(r.point->activeSelf());
}

// Plays a whole game over with a stored best distance; returns what the key holds after.
struct GameOverRun {
  int score = 0;
  int stored = 0;
  int firstShown = -1;  // step at which the background was first fully shown
  int oneShot = -1;     // step of the one-shot actions
  int travelOff = -1;   // step at which the camera travel was switched off
  int complete = -1;    // step at which the game-over screen was complete
};
// The best distance is stored before the first step. Each field takes the first step at which its
// state is seen, and a stage not reached within the limit stays at -1, so callers should check
// complete first.
GameOverRun PlayGameOver(World& w, Rig& r, int storedBest) {
  w.prefs().SetInt("course_test", storedBest);
  GameOverRun out;
  for (int i = 1; i < 2000 && out.complete < 0; ++i) {
    w.Step();
    if (out.firstShown < 0 && r.run->cycleBadly() == 3) out.firstShown = i;
    if (out.oneShot < 0 && r.run->cycleGameOver() == 1) out.oneShot = i;
    if (out.travelOff < 0 && !r.cam->enabled()) out.travelOff = i;
    if (r.run->cycleGameOver() == 2) out.complete = i;
  }
  out.score = r.run->scoreNaw();
  out.stored = w.prefs().GetInt("course_test");
  return out;
}

TEST(SystemKilling, GameOverSequenceRunsInItsOrder) {
  World w;
  Rig r = MakeRig(w, 0.5f, 1.f);
  GameOverRun g = PlayGameOver(w, r, 0);
  ASSERT_GT(g.complete, 0);
  // The pause button fades 1 -> just below 0 in ten steps; the one-shot comes in the step after.
  EXPECT_EQ(g.oneShot - g.firstShown, 10);
  EXPECT_FALSE(r.pause->activeSelf());
  for (GameObject* o : {r.reset, r.resetText, r.scoreBack, r.score, r.noCollision}) EXPECT_TRUE(o->activeSelf());
  // 2 is the state in which Badly ignores further hits and freezes its red flash.
  EXPECT_EQ(r.badly->BadlyNaw, 2);
  EXPECT_FALSE(r.cam->Go);
  EXPECT_EQ(r.rig->layer(), 2);
  EXPECT_EQ(TextOn(*r.score).text, std::to_string(g.score));
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(w.prefs().GetInt("LastLevels", -1), 0);
  // Speed falls 0.01 per step from the first shown step; the travel stops at <= 0.01.
  EXPECT_NEAR(g.travelOff - g.firstShown, 49, 1);
  EXPECT_LE(r.cam->speed, 0.01f);
  EXPECT_GE(TextOn(*r.score).color.a, 0.7f);
  EXPECT_GE(ImageOn(*r.reset).color.a, 0.7f);
  // 35 steps of 0.02 take the volume from 1 to 0.3; the margin covers one step more or less.
  EXPECT_NEAR(r.music->GetComponent<AudioSource>()->volume, 1.f - 0.02f * 35, 0.03f);
  // The rig stands still once the travel is off.
  float z = r.rig->transform().position().z;
  w.Step();
  EXPECT_EQ(r.rig->transform().position().z, z);
  EXPECT_LT(r.run->reserveFloat(), 0.5f) << "the reserve keeps draining";
}

TEST(SystemKilling, BestDistanceIsStoredOnlyWhenBeatenStrictly) {
  int score;
  {
    World w;
    Rig r = MakeRig(w, 0.5f, 1.f);
    score = PlayGameOver(w, r, 0).score;
    ASSERT_GT(score, 100);
  }
  struct Case {
    int stored, expected;
  };
  for (Case c : {Case{0, score}, Case{score - 1, score}, Case{score, score}, Case{score + 1, score + 1}}) {
    // Each case relies on the same rig reaching the same score in a fresh world as in the first
    // run. Anything random or carried over in the run would break the comparison.
    World w;
    Rig r = MakeRig(w, 0.5f, 1.f);
    EXPECT_EQ(PlayGameOver(w, r, c.stored).stored, c.expected) << "stored " << c.stored;
  }
}

TEST(SystemKilling, GameOverAsksForAnInterstitialOnlyWhenAManagerExists) {
  for (bool withManager : {false, true}) {
    World w;
    AdsManagerHandler* ads = nullptr;
    if (withManager) ads = &w.CreateObject("ads").AddComponent<AdsManagerHandler>();
    Rig r = MakeRig(w, 0.5f, 1.f);
    PlayGameOver(w, r, 0);
    EXPECT_EQ(r.run->cycleGameOver(), 2);
    if (ads) {
      // Comparing the whole list also proves that the request is made once, not in every step of
      // the game-over screen.
      EXPECT_EQ(ads->requests(), std::vector<int>{2});
    } else {
      // adsManager is static, so this also fails if a manager from an earlier world were still
      // registered.
      EXPECT_FALSE(AdsManagerHandler::adsManager);
    }
  }
}

TEST(SystemKilling, GameOverHidesTheTutorialWhenThereIsOne) {
  World w;
  Rig r = MakeRig(w, 0.5f, 1.f);
  GameObject& lessons = w.CreateObject("lessons");
  r.run->Lessons = &lessons;
  PlayGameOver(w, r, 0);
  EXPECT_FALSE(lessons.activeSelf());
}

TEST(SystemKilling, RefillAfterTheGameOverDoesNotRevive) {
  World w;
  Rig r = MakeRig(w, 0.5f, 1.f);
  StepsUntilSpent(w, r);
  // This lifts the reserve from 0.5 to 80.5, far above the limit, so only a latched endReserve can
  // keep the run over.
  r.run->ReserveAdd = 80.f;
  r.run->AddReserv();
  TextOn(*r.percent).text = "frozen";
  // The rig had come about 99.5, or 33%; at z 10 a live label would show 3%.
  r.rig->transform().SetPosition(Vec3(0.f, 0.f, 10.f));
  w.Step();
  EXPECT_TRUE(r.run->endReserve());
  EXPECT_EQ(TextOn(*r.percent).text, "frozen");
  // The background fade goes on where it was (0.3 -> 0.6).
  EXPECT_EQ(r.run->cycleBadly(), 2);
  EXPECT_FLOAT_EQ(ImageOn(*r.fon).color.a, 0.6f);
}

TEST(SystemKilling, HitsAfterTheOneShotActionsCostNothing) {
  World w;
  Rig r = MakeRig(w, 0.5f, 1.f);
  PlayGameOver(w, r, 0);
  GameObject& rock = w.CreateObject("rock");
  rock.SetTag("Badly");
  float reserve = r.run->reserveFloat();
  EnterTrigger(w, *r.badly, rock);
  EXPECT_EQ(r.run->reserveFloat(), reserve);
  // The run ended by draining alone, so the count is still 0 and the trigger above must not raise
  // it.
  EXPECT_EQ(r.run->countedHits(), 0);
}

}  // namespace
}  // namespace sr::test
