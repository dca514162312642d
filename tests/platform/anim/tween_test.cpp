// The move tween: world position over scaled seconds with a smooth in-out ease.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/anim/animation.h"
#include "platform/core/world.h"

namespace sr {
namespace {

// Checks the ease curve against a table, then runs tweens in a small world and compares the moved
// object's world position with the eased blend of start and target. A tween is started with MoveTo
// and moves its object only as the world steps frames, unless its duration is zero, negative or
// NaN, when it finishes within the call.
TEST(TweenEaseTest, SmoothInOutTable) {
  struct Case {
    float t, eased;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Times outside 0 to 1 are clamped and NaN counts as 0. Inside, the curve is 3t^2 - 2t^3: 0.1
  // gives 0.03 - 0.002 = 0.028.
  for (Case c : {Case{-1.f, 0.f}, Case{0.f, 0.f}, Case{0.1f, 0.028f}, Case{0.25f, 0.15625f}, Case{0.5f, 0.5f},
                 Case{0.75f, 0.84375f}, Case{0.9f, 0.972f}, Case{1.f, 1.f}, Case{2.f, 1.f}, Case{nan, 0.f}})
    EXPECT_NEAR(Tween::Ease(c.t), c.eased, 1e-5f) << c.t;
  // Slow at both ends, fastest in the middle.
  EXPECT_LT(Tween::Ease(0.05f) - Tween::Ease(0.f), Tween::Ease(0.525f) - Tween::Ease(0.475f));
}

class MoveToTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = &world.CreateObject("stand");
    // The parent is off the origin, so mixing up local and world positions would show as an error
    // of 10 in x.
    parent->transform().SetPosition({10.f, 0.f, 0.f});
    cam = &world.CreateObject("camera", parent);
    cam->transform().SetPosition({0.f, 1.f, -3.f});
  }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.Frame(dt);
  }
  World world;
  GameObject* parent = nullptr;
  GameObject* cam = nullptr;
};

TEST_F(MoveToTest, ReachesTheWorldTargetAfterItsSecondsEasedOnTheWay) {
  Vec3 target{4.f, 1.f, -3.f};
  Tween& tw = Tween::MoveTo(*cam, target, 2.f);
  struct Step {
    int frames;
    float eased;  // fraction of the way at the time reached
  };
  float done = 0.f;
  // Five frames of 0.1 s are a quarter of the 2 s, so the first stop is 0.15625 of the way, at x =
  // 0.625.
  for (Step s : {Step{5, Tween::Ease(0.25f)}, Step{5, 0.5f}, Step{5, Tween::Ease(0.75f)}, Step{5, 1.f}}) {
    Frames(s.frames);
    done += 0.5f;
    Vec3 expected = Vec3{0.f, 1.f, -3.f} + (target - Vec3{0.f, 1.f, -3.f}) * s.eased;
    Vec3 at = cam->transform().position();
    EXPECT_NEAR(at.x, expected.x, 1e-3f) << done << " s";
    EXPECT_NEAR(at.y, expected.y, 1e-4f);
  }
  EXPECT_FALSE(tw.running);
  // Frames after the end must leave the object on its target.
  Frames(3);
  EXPECT_NEAR(cam->transform().position().x, 4.f, 1e-5f);
}

TEST_F(MoveToTest, FollowsScaledTime) {
  Tween::MoveTo(*cam, {4.f, 1.f, -3.f}, 1.f);
  world.time().timeScale = 0.f;
  Frames(20);
  EXPECT_NEAR(cam->transform().position().x, 0.f, 1e-5f);
  world.time().timeScale = 0.5f;
  Frames(10);  // half a scaled second
  EXPECT_NEAR(cam->transform().position().x, 2.f, 1e-3f);
}

TEST_F(MoveToTest, ARestartLeavesFromWhereTheObjectStands) {
  Tween::MoveTo(*cam, {4.f, 1.f, -3.f}, 1.f);
  Frames(5);
  float midway = cam->transform().position().x;
  Tween& tw = Tween::MoveTo(*cam, {-6.f, 1.f, -3.f}, 1.f);
  EXPECT_EQ(cam->GetComponent<Tween>(), &tw);  // one tween per object
  // The second tween starts from the position reached halfway, near x = 2, not from the first
  // tween's start.
  EXPECT_NEAR(tw.from.x, midway, 1e-5f);
  Frames(10);
  EXPECT_NEAR(cam->transform().position().x, -6.f, 1e-4f);
}

TEST_F(MoveToTest, NoTimeJumpsAtOnce) {
  for (float seconds : {0.f, -1.f, std::numeric_limits<float>::quiet_NaN()}) {
    Tween& tw = Tween::MoveTo(*cam, {1.f, 5.f, 5.f}, seconds);
    EXPECT_FALSE(tw.running);
    EXPECT_NEAR(cam->transform().position().y, 5.f, 1e-5f);
    // Moving the object away makes the next duration prove its own jump.
    cam->transform().SetPosition({0.f, 0.f, 0.f});
  }
}

}  // namespace
}  // namespace sr
