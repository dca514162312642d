// Camera travel, obstacle hits with the shake, and the star rating.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "run_fixture.h"

namespace sr::test {
namespace {

float RollDegrees(const GameObject& o) { return EulerFromQuat(o.transform().localRotation()).z; }

TEST(CamAnim, GoTrueAdvancesBySpeedWhateverTheCurve) {
  World w;
  Rig r = MakeRig(w, 0.25f, 1e9f);
  // A step moves the rig by the DoubleSpeed left from the step before, then works out the next
  // one. So the first step moves 1 and the following four 0.25 each, which gives 2.
  r.cam->DoubleSpeed = 1.f;  // the scene's start value is used once
  r.cam->AnimSpeed = AnimationCurve::Constant(5.f);
  w.Step();
  EXPECT_FLOAT_EQ(r.rig->transform().position().z, 1.f);
  for (int i = 0; i < 4; ++i) w.Step();
  EXPECT_FLOAT_EQ(r.rig->transform().position().z, 2.f);
  EXPECT_EQ(r.cam->DoubleSpeed, 0.25f);
}

struct CurveCase {
  float z;  // rig z before the step (advance 0 this step)
  float otherDistance;
  float expected;  // DoubleSpeed after the step with curve(t) = t
};
class CurveRead : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveRead, OutsideTheCourseTheCurveIsReadAtZero) {
  World w;
  Rig r = MakeRig(w, 0.1f, 1e9f, 100.f);
  r.cam->Go = false;
  // With no advance this step the rig stays at the z set below, so the curve is read at exactly
  // that place.
  r.cam->DoubleSpeed = 0.f;
  r.cam->OtherDistance = GetParam().otherDistance;
  r.cam->AnimSpeed = AnimationCurve::Linear(0.f, 0.f, 1.f, 1.f);
  r.rig->transform().SetPosition(Vec3(0.f, 0.f, GetParam().z));
  w.Step();
  EXPECT_NEAR(r.cam->DoubleSpeed, GetParam().expected, 1e-5f);
}
INSTANTIATE_TEST_SUITE_P(Cases, CurveRead,
                         ::testing::Values(CurveCase{0.f, 0.f, 0.1f}, CurveCase{50.f, 0.f, 0.6f},
                                           CurveCase{100.f, 0.f, 0.1f}, CurveCase{130.f, 0.f, 0.1f},
                                           CurveCase{-20.f, 0.f, 0.1f}, CurveCase{20.f, 30.f, 0.6f}),
                         [](const auto& i) { return "case" + std::to_string(i.index); });

TEST(CamAnim, ZeroCourseLengthReadsTheCurveAtZero) {
  World w;
  Rig r = MakeRig(w, 0.1f, 1e9f, 0.f);
  r.cam->Go = false;
  // The curve starts at 2, not 0, so the result shows that it was read at 0: 2 + 0.1. Read at its
  // end it would give 3.1, and a division by the zero length would not give a usable number.
  r.cam->AnimSpeed = AnimationCurve::Linear(0.f, 2.f, 1.f, 3.f);
  w.Step();
  EXPECT_FLOAT_EQ(r.cam->DoubleSpeed, 2.1f);
}

TEST(CamAnim, RecentringKeepsTheCourseFractionContinuous) {
  World w;
  Rig r = MakeRig(w, 0.5f, 1e9f, 1000.f);
  r.cam->Go = false;
  r.rig->transform().SetPosition(Vec3(0.f, 0.f, 519.5f));
  w.Step();
  float before = r.cam->cof();
  // Moving the rig back 500 and raising OtherDistance by 500 must happen between the same two
  // steps. The sum is then unchanged, and the fraction grows only by one step's advance of 0.5.
  r.rig->transform().SetPosition(Vec3(0.f, 0.f, r.rig->transform().position().z - 500.f));
  r.cam->OtherDistance = 500.f;
  w.Step();
  EXPECT_NEAR(r.cam->cof() - before, 0.5f / 1000.f, 1e-5f);
}

struct RollCase {
  int angle;
  float rate;
  int rotations;
};
class Roll : public ::testing::TestWithParam<RollCase> {};

// The last turn is not cut short: 90 at 4 a step takes 23 turns and ends at 92, while 90 at 3
// takes 30 and ends exactly. Zero and negative angles turn nothing.
TEST_P(Roll, TurnsWholeStepsUntilTheAngleIsReached) {
  World w;
  Rig r = MakeRig(w, 0.f, 1e9f);
  r.cam->ReservRotate = float(GetParam().angle);
  r.cam->RotateSpeed = GetParam().rate;
  r.cam->Rotate();
  int steps = 0;
  while (r.cam->puskReserve() == 1 && steps < 1000) {
    w.Step();
    ++steps;
  }
  EXPECT_EQ(steps, GetParam().rotations + 1) << "idle one step after the last rotation";
  float expected = float(GetParam().rotations) * GetParam().rate;
  EXPECT_NEAR(RollDegrees(*r.rig), expected > 180.f ? expected - 360.f : expected, 1e-3f);
}
INSTANTIATE_TEST_SUITE_P(Cases, Roll,
                         ::testing::Values(RollCase{90, 4.f, 23}, RollCase{90, 3.f, 30}, RollCase{0, 4.f, 0},
                                           RollCase{-15, 4.f, 0}),
                         [](const auto& i) {
                           // A minus sign is not allowed in a test name, so -15 is written as
                           // "15neg".
                           return "angle" + std::to_string(std::abs(i.param.angle)) + (i.param.angle < 0 ? "neg" : "") +
                                  "_rate" + std::to_string(int(i.param.rate));
                         });

TEST(CamAnim, SecondRollRequestReplacesTheRemainingAngleWithoutAPause) {
  World w;
  Rig r = MakeRig(w, 0.f, 1e9f);
  r.cam->ReservRotate = 10.f;
  r.cam->RotateSpeed = 2.f;
  r.cam->Rotate();
  w.Step();
  w.Step();  // 4 degrees done, 6 left
  r.cam->ReservRotate = 3.f;
  r.cam->RotateSpeed = 1.f;
  // The new 3 degrees take the place of the 6 left over: 4 + 3 = 7. Adding them up would end at
  // 13.
  r.cam->Rotate();
  for (int i = 0; i < 3; ++i) {
    w.Step();
    EXPECT_EQ(r.cam->puskReserve(), 1);
  }
  w.Step();
  EXPECT_EQ(r.cam->puskReserve(), 0);
  EXPECT_NEAR(RollDegrees(*r.rig), 7.f, 1e-3f);
}

GameObject& Obstacle(World& w, const char* tag = "Badly") {
  GameObject& o = w.CreateObject("obstacle");
  o.SetTag(tag);
  return o;
}

TEST(Badly, HitChargesTheRunAndOpensAGracePeriod) {
  World w;
  Rig r = MakeRig(w, 0.f);
  GameObject& rock = Obstacle(w);
  EnterTrigger(w, *r.badly, rock);
  EXPECT_FLOAT_EQ(r.run->reserveFloat(), 60.f);
  EXPECT_EQ(r.stars->Hits, 4);
  EXPECT_EQ(r.badly->BadlyNaw, 1);
  EXPECT_TRUE(r.red->activeSelf());
  EXPECT_EQ(ImageOn(*r.red).color.a, 1.f);
  EXPECT_TRUE(r.badly->IsRoutineRunning("Shaking"));

  // BadlyNaw is 1 while the red flash fades, and a second obstacle costs nothing until it is back
  // to 0.
  EnterTrigger(w, *r.badly, Obstacle(w));
  EXPECT_FLOAT_EQ(r.run->reserveFloat(), 60.f) << "ignored during the grace period";
  EXPECT_EQ(r.run->countedHits(), 1);

  // 1 - 0.02 per step; the first step finding alpha <= 0 ends the grace.
  int steps = 0;
  // Fifty steps of 0.02 use up the alpha and the 51st finds it spent. Rounding may shift that by
  // one, so the fade is only checked while the grace lasts.
  while (r.badly->BadlyNaw == 1 && steps < 200) {
    float before = ImageOn(*r.red).color.a;
    w.Step();
    ++steps;
    if (r.badly->BadlyNaw == 1) {
      EXPECT_FLOAT_EQ(ImageOn(*r.red).color.a, before - 0.02f);
    }
  }
  EXPECT_NEAR(steps, 51, 1);
  EXPECT_FALSE(r.red->activeSelf());
  EnterTrigger(w, *r.badly, Obstacle(w));
  EXPECT_EQ(r.run->countedHits(), 2);
}

TEST(Badly, OtherTagsAreIgnored) {
  World w;
  Rig r = MakeRig(w, 0.f);
  // The last tag differs from the real one only in its capital, so the comparison must be
  // case-sensitive.
  for (const char* tag : {"Untagged", "Camera", "badly"}) EnterTrigger(w, *r.badly, Obstacle(w, tag));
  EXPECT_EQ(r.run->reserveFloat(), 100.f);
  EXPECT_EQ(r.badly->BadlyNaw, 0);
}

TEST(Badly, GameOverFreezesARunningFlash) {
  World w;
  Rig r = MakeRig(w, 0.f);
  EnterTrigger(w, *r.badly, Obstacle(w));
  w.Step();
  // Sets by hand the state the game over sets. The flash fades only in state 1, so it stays on
  // screen at the alpha it had.
  r.badly->BadlyNaw = 2;
  float alpha = ImageOn(*r.red).color.a;
  for (int i = 0; i < 10; ++i) w.Step();
  EXPECT_EQ(ImageOn(*r.red).color.a, alpha);
  EXPECT_TRUE(r.red->activeSelf());
}

TEST(Badly, ShakeWaitsOnScaledTimeAndLeavesTheRollAsItWas) {
  World w;
  Rig r = MakeRig(w, 0.f);
  // Starting from 30 degrees shows that the shake adds its rolls to the rig's own and takes them
  // back, instead of setting the roll to fixed values.
  r.rig->transform().Rotate(Vec3(0.f, 0.f, 30.f));
  EnterTrigger(w, *r.badly, Obstacle(w));
  EXPECT_NEAR(RollDegrees(*r.rig), 31.2f, 1e-3f) << "the first roll happens at once";
  w.time().timeScale = 0.f;
  for (int i = 0; i < 60; ++i) w.Frame(1.f / 60.f);
  EXPECT_NEAR(RollDegrees(*r.rig), 31.2f, 1e-3f) << "held while paused";
  w.time().timeScale = 1.f;
  // One second of game time is longer than the whole shake, so the routine has ended and its rolls
  // cancel out.
  w.Advance(1.f);
  EXPECT_FALSE(r.badly->IsRoutineRunning("Shaking"));
  EXPECT_NEAR(RollDegrees(*r.rig), 30.f, 1e-3f);
}

// Each hit takes one from the budget of 5. A budget of 5 left gives 3 stars, 4 or 3 give 2, 2 or 1
// give 1, and 0 or less gives none, so seven hits are no worse than five.
struct StarCase {
  int hits;  // counted obstacle hits with the default budget of 5
  int stars;
};
class StarAward : public ::testing::TestWithParam<StarCase> {};

TEST_P(StarAward, BudgetTurnsIntoStars) {
  World w;
  Rig r = MakeRig(w, 0.f);
  for (int i = 0; i < GetParam().hits; ++i) r.run->BadlySet();
  // This step lets Stars read the stored best before the finish compares with it.
  w.Step();
  r.stars->FinishCall();
  // Hits has two meanings: the budget left until FinishCall, and the stars won after it.
  EXPECT_EQ(r.stars->Hits, GetParam().stars);
  EXPECT_EQ(w.prefs().GetInt("course_test_stars", -1), GetParam().stars > 0 ? GetParam().stars : -1)
      << "a first finish stores any star count above the missing key's 0";
}
INSTANTIATE_TEST_SUITE_P(Cases, StarAward,
                         ::testing::Values(StarCase{0, 3}, StarCase{1, 2}, StarCase{2, 2}, StarCase{3, 1},
                                           StarCase{4, 1}, StarCase{5, 0}, StarCase{7, 0}),
                         [](const auto& i) { return std::to_string(i.param.hits) + "hits"; });

TEST(Stars, BestIsComparedWithTheValueReadAtStart) {
  World w;
  w.prefs().SetInt("course_test_stars", 2);
  Rig r = MakeRig(w, 0.f);
  auto one = std::make_shared<Picture>();
  r.stars->Stars1 = one;
  w.Step();
  EXPECT_EQ(r.stars->getHits(), 2);
  // Reading the key again at the finish would find 0 and store the 1 star, so this change shows
  // which value is compared.
  w.prefs().SetInt("course_test_stars", 0);  // changed behind its back
  for (int i = 0; i < 3; ++i) r.run->BadlySet();
  r.stars->FinishCall();
  EXPECT_EQ(r.stars->Hits, 1);
  EXPECT_EQ(w.prefs().GetInt("course_test_stars"), 0) << "1 is not above the 2 read at start";
  EXPECT_EQ(ImageOn(*r.medal).sprite, one) << "the medal still shows this run's stars";
}

TEST(Stars, MedalFillsInTwentySteps) {
  World w;
  Rig r = MakeRig(w, 0.f);
  w.Step();
  r.stars->FinishCall();
  int steps = 0;
  // FinishCall sets puskProcess to 1 and the medal clears it once full; the bound of 100 keeps a
  // fill that does not end from hanging the test.
  while (r.stars->puskProcess() == 1 && steps < 100) {
    w.Step();
    ++steps;
  }
  // 0.05 twenty times reaches 1 (or just below, then one more), and the next step ends it.
  EXPECT_NEAR(steps, 21, 1);
  EXPECT_GE(ImageOn(*r.medal).fillAmount, 1.f);
  EXPECT_NEAR(ImageOn(*r.medal).color.a, ImageOn(*r.medal).fillAmount, 1e-5f);
}

}  // namespace
}  // namespace sr::test
