// The shake's roll sequence, and the drain following the curve-driven advance.
#include <gtest/gtest.h>

#include <vector>

#include "run_fixture.h"

namespace sr::test {
namespace {

float Roll(const GameObject& o) { return EulerFromQuat(o.transform().localRotation()).z; }

TEST(Badly, ShakeRollsThroughItsSixteenStepsInOrder) {
  World w;
  Rig r = MakeRig(w, 0.f);
  GameObject& rock = w.CreateObject("rock");
  rock.SetTag("Badly");
  EnterTrigger(w, *r.badly, rock);
  // The roll after each step of the shake, summed: a sign or a value out of place shows here.
  const std::vector<float> expected = {1.2f,  0.f, 1.4f, 0.f, 1.2f,  0.f, 1.0f, 0.f,
                                       -0.8f, 0.f, 0.6f, 0.f, -0.4f, 0.f, 0.2f, 0.f};
  std::vector<float> seen = {Roll(*r.rig)};
  for (int i = 0; i < 200 && r.badly->IsRoutineRunning("Shaking"); ++i) {
    float before = Roll(*r.rig);
    w.Step();
    if (Roll(*r.rig) != before) seen.push_back(Roll(*r.rig));
  }
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-3f) << "step " << i + 1;
}

TEST(SystemKilling, DrainFollowsTheAdvanceIncludingTheSpeedCurve) {
  World w;
  Rig r = MakeRig(w, 0.2f, 2.f);
  r.cam->Go = false;
  r.cam->AnimSpeed = AnimationCurve::Constant(0.3f);
  w.Step();  // the travel now holds 0.2 + 0.3 for the next step
  w.Step();
  // Whichever of the two runs first in a step, by the second step the drain sees 0.5.
  EXPECT_FLOAT_EQ(r.run->speedDown(), 0.25f) << "drained from DoubleSpeed, not from speed alone";
}

}  // namespace
}  // namespace sr::test
