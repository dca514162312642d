// Push bodies, one-shot explosions and floating bodies: the order of a firing's steps, the
// once-only guards and the release behind the camera.
#include "platform/anim/animation.h"
#include "tap_fixture.h"
#include "tappables/Force.h"
#include "tappables/ForceExplosion.h"
#include "tappables/NonGravity.h"

namespace sr::test {
namespace {

// AudioList levels: [0] explosion, [1] push and launch, [2] release.
constexpr float kExplosionLevel = 0.1f, kPushLevel = 0.01f, kReleaseLevel = 0.3f;
// The volume a firing sets on the body's audio source. Expected levels are the sum of the clips
// played, times this: push and explosion together give (0.01 + 0.1) * 0.3 = 0.033.
constexpr float kForceVolume = 0.3f;

// Measures the distance between the two vectors, so the tolerance covers all three axes together.
// The label matters because a failure is reported at this line and not at the caller's.
void NearVec(Vec3 a, Vec3 b, const char* what) {
  EXPECT_NEAR(glm::length(a - b), 0.f, 1e-5f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

// The clip loops, so it does not run out by itself; an animation found stopped was stopped by the
// code under test.
std::shared_ptr<AnimationClip> LoopClip() {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = "idle";
  clip->length = 5.f;
  clip->loop = true;
  return clip;
}

class ForceTest : public TapWorld {
 protected:
  // Builds a push body with every reference set but none of the action flags. A test switches on
  // the flags it needs and then runs a frame, so that the body starts with them.
  Force& MakeForce() {
    GameObject& o = world.CreateObject("push");
    o.AddComponent<AudioSource>();
    body = &o.AddComponent<Rigidbody>();
    // Starts kinematic, so that a body found dynamic later was released by a firing.
    body->isKinematic = true;
    ownAnim = &o.AddComponent<Animation>();
    ownAnim->clips = {LoopClip()};
    ownAnim->defaultClip = "idle";
    GameObject& parent = world.CreateObject("con_parent");
    parentAnim = &parent.AddComponent<Animation>();
    parentAnim->clips = {LoopClip()};
    parentAnim->defaultClip = "idle";
    explosion = &world.CreateObject("explosion");
    explosion->SetActive(false);
    fx = &world.CreateObject("fx");
    fx->SetActive(false);
    rig = &world.CreateObject("rig");
    Force& f = o.AddComponent<Force>();
    f.ConParent = &parent;
    f.Explosion = explosion;
    f.Fx = fx;
    f.Cam = rig;
    f.AudioList = {DcClip(kExplosionLevel), DcClip(kPushLevel), DcClip(kReleaseLevel)};
    // One charge for the steps that may happen only once; the first firing brings it to 0.
    f.OncePlay = 1;
    return f;
  }
  // Makes the body kinematic again before the tap, so a dynamic body afterwards is the work of
  // this tap and not left over from an earlier one.
  void Fire(Force& f) {
    body->SetKinematic(true);
    TapNow(f.gameObject());
  }
  void ExpectSound(float level) {
    // Without a loopback device there is nothing to measure, and the sound expectation is skipped
    // instead of failing.
    if (HasLoopback()) {
      EXPECT_NEAR(SoundLevel(), level, 0.002f);
    }
  }
  Rigidbody* body = nullptr;
  Animation *ownAnim = nullptr, *parentAnim = nullptr;
  GameObject *explosion = nullptr, *fx = nullptr, *rig = nullptr;
};

TEST_F(ForceTest, FirstTapLaunchesAndExplodesSecondOnlyFreesTheBody) {
  Force& f = MakeForce();
  f.ForceAdd = true;
  f.ForceVel = Vec3(0.f, 2.f, 5.f);
  f.ForceRot = Vec3(1.f, 0.f, -1.f);
  f.ExplosionAdd = true;
  f.FxAdd = true;
  // The first frame runs the start-up, which must see the flags set above.
  Frame();
  EXPECT_TRUE(fx->activeSelf()) << "the standing effect comes on at start";
  ASSERT_TRUE(ownAnim->isPlaying() && parentAnim->isPlaying());

  Fire(f);
  NearVec(body->velocity(), f.ForceVel, "velocity");
  NearVec(body->angularVelocity(), f.ForceRot, "spin");
  EXPECT_FALSE(body->isKinematic);
  EXPECT_TRUE(explosion->activeSelf());
  EXPECT_FALSE(fx->activeSelf());
  // The firing clears its own flags. This is what keeps the second tap from launching and
  // exploding again.
  EXPECT_FALSE(f.ForceAdd);
  EXPECT_FALSE(f.ExplosionAdd);
  EXPECT_EQ(f.OncePlay, 0);
  EXPECT_FALSE(ownAnim->isPlaying());
  EXPECT_FALSE(parentAnim->isPlaying());
  EXPECT_FLOAT_EQ(f.GetComponent<AudioSource>()->volume, kForceVolume);
  ExpectSound((kPushLevel + kExplosionLevel) * kForceVolume);

  // Second tap: volume, animations and the dynamic flag again, nothing else.
  f.GetComponent<AudioSource>()->volume = 1.f;
  // With the velocity at zero, the volume at 1 and the animation running again, each effect of the
  // second tap can be told apart from what the first one left.
  body->SetVelocity(Vec3(0.f));
  ownAnim->Play("idle");
  Fire(f);
  EXPECT_FLOAT_EQ(f.GetComponent<AudioSource>()->volume, kForceVolume);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_FALSE(ownAnim->isPlaying());
  NearVec(body->velocity(), Vec3(0.f), "velocity after the second tap");
  // The clips from the first tap are still sounding, so an unchanged level means the second tap
  // added no sound.
  ExpectSound((kPushLevel + kExplosionLevel) * kForceVolume);
}

TEST_F(ForceTest, LaunchReplacesTheCarryPushOfTheSameFiring) {
  Force& f = MakeForce();
  f.TakeAdd = true;
  f.TakeVel = Vec3(0.f, 0.f, 1.f);
  f.ForceAdd = true;
  f.ForceVel = Vec3(3.f, 0.f, 0.f);
  // The rig stands at 0, far short of 100, so the release cannot interfere with this test.
  f.TakeEndPosition = 100.f;
  Frame();
  // An upward speed that the launch must wipe out: the result is (3, 0, 0), not (3, 1, 1) as it
  // would be if everything were added up.
  body->SetVelocity(Vec3(0.f, 1.f, 0.f));
  Fire(f);
  NearVec(body->velocity(), f.ForceVel, "launch wins");
  ExpectSound(2.f * kPushLevel * kForceVolume);  // the carry sound and the launch sound
  // The launch flag is spent, so only the carry push is left and it adds to the current velocity:
  // (3, 0, 0) + (0, 0, 1) = (3, 0, 1).
  Fire(f);
  NearVec(body->velocity(), f.ForceVel + f.TakeVel, "later firings only carry");
}

TEST_F(ForceTest, CarryPushesUntilTheRigPassesTheEnd) {
  Force& f = MakeForce();
  f.TakeAdd = true;
  f.TakeVel = Vec3(0.f, 0.f, 1.5f);
  f.TakeRot = Vec3(0.f, 4.f, 0.f);
  f.TakeEndPosition = 20.f;
  f.FxAdd = true;
  // Constraints are set so that their removal at the release can be seen.
  body->SetConstraints(FreezeRotation | FreezePositionY);
  Frame();
  // Unlike the launch, the carry is not used up by a firing. Three taps add 1.5 each, giving 4.5
  // along z, and three push sounds give 3 * 0.01 * 0.3 = 0.009.
  for (int i = 0; i < 3; ++i) TapNow(f.gameObject());
  NearVec(body->velocity(), 3.f * f.TakeVel, "three pushes");
  ExpectSound(3.f * kPushLevel * kForceVolume);

  rig->transform().SetPosition(Vec3(0.f, 0.f, 20.f));  // at the end, not past it
  Frame();
  EXPECT_FALSE(f.released());
  EXPECT_TRUE(fx->activeSelf());
  // The comparison is strict: exactly 20 holds the body and the smallest step beyond lets it go.
  rig->transform().SetPosition(Vec3(0.f, 0.f, 20.001f));
  Frame();
  EXPECT_TRUE(f.released());
  EXPECT_FALSE(f.TakeAdd);
  EXPECT_EQ(body->constraints, int(FreezeNone));
  NearVec(body->angularVelocity(), f.TakeRot, "release spin");
  // The release sets the spin but leaves the speed gathered from the pushes alone.
  NearVec(body->velocity(), 3.f * f.TakeVel, "release keeps the velocity");
  EXPECT_FALSE(fx->activeSelf());
  EXPECT_TRUE(explosion->activeSelf());
  // The explosion object comes on here, but its clip is not part of the sum: (0.03 + 0.3) * 0.3 =
  // 0.099.
  ExpectSound((3.f * kPushLevel + kReleaseLevel) * kForceVolume);

  TapNow(f.gameObject());
  NearVec(body->velocity(), 3.f * f.TakeVel, "no push after the release");
}

// With BlocCollision set, firing moves from taps to collisions, and only with objects carrying the
// obstacle tag.
TEST_F(ForceTest, BlockedBodyFiresOnEveryObstacleHitOnly) {
  Force& f = MakeForce();
  f.BlocCollision = true;
  f.TakeAdd = true;
  f.TakeVel = Vec3(1.f, 0.f, 0.f);
  f.TakeEndPosition = 100.f;
  GameObject& obstacle = world.CreateObject("obstacle");
  obstacle.SetTag("Badly");
  GameObject& wall = world.CreateObject("wall");
  Frame();
  TapNow(f.gameObject());
  NearVec(body->velocity(), Vec3(0.f), "taps ignored");
  // Obstacle, wall, obstacle: the untagged wall does not count, and the repeated obstacle does, so
  // the body ends with two pushes, (2, 0, 0).
  for (auto* other : {&obstacle, &wall, &obstacle}) BeginCollision(world, f.gameObject(), *other);
  NearVec(body->velocity(), 2.f * f.TakeVel, "two obstacle hits");
}

TEST_F(ForceTest, SpinInPlaceIsPerFrameAndEndsAtTheFirstFiring) {
  Force& f = MakeForce();
  f.RotationAdd = true;
  f.RotationSpeed = Vec3(0.f, 0.f, 2.f);
  // 2 degrees per frame over 5 frames gives 10, whatever the frame's length.
  Frames(5);
  EXPECT_NEAR(AngleAboutZ(f.transform().rotation()), 10.f, 1e-3f);
  world.time().timeScale = 0.f;  // paused: the spin goes on frame by frame
  Frames(5);
  EXPECT_NEAR(AngleAboutZ(f.transform().rotation()), 20.f, 1e-3f);
  world.time().timeScale = 1.f;
  // No push, launch or explosion is switched on, yet the tap still counts as a firing and ends the
  // spin.
  TapNow(f.gameObject());  // nothing armed
  EXPECT_FALSE(f.RotationAdd);
  // Measured after the tap, so the comparison covers only the frames that follow it.
  float at = AngleAboutZ(f.transform().rotation());
  Frames(5);
  EXPECT_NEAR(AngleAboutZ(f.transform().rotation()), at, 1e-4f);
}

TEST_F(TapWorld, ForceExplosionFiresOnce) {
  GameObject& o = world.CreateObject("bomb");
  o.AddComponent<AudioSource>();
  auto& body = o.AddComponent<Rigidbody>();
  body.isKinematic = true;
  auto& anim = o.AddComponent<Animation>();
  auto& e = o.AddComponent<ForceExplosion>();
  GameObject& effector = world.CreateObject("effector");
  GameObject& blast = world.CreateObject("blast");
  blast.SetActive(false);
  e.Effector = &effector;
  e.Explosion = &blast;
  e.AudioList = DcClip(0.05f);
  Frame();
  TapNow(o);
  EXPECT_TRUE(e.stopped());
  EXPECT_FALSE(effector.activeSelf());
  EXPECT_TRUE(blast.activeSelf());
  EXPECT_FALSE(body.isKinematic);
  // The animation component is disabled here, whereas Force only stops the playback.
  EXPECT_FALSE(anim.enabled());
  // Puts back by hand what the first tap changed. If the second tap fired, it would switch the
  // effector off and free the body again.
  effector.SetActive(true);
  body.SetKinematic(true);
  TapNow(o);
  EXPECT_TRUE(effector.activeSelf());
  EXPECT_TRUE(body.isKinematic);
  if (HasLoopback()) {
    // One clip at its own level: a second playback would give 0.1.
    EXPECT_NEAR(SoundLevel(), 0.05f, 0.002f);
  }
}

TEST_F(TapWorld, NonGravityLaunchesAtStartAndAddsOnePush) {
  GameObject& o = world.CreateObject("float");
  o.AddComponent<AudioSource>();
  auto& body = o.AddComponent<Rigidbody>();
  body.isKinematic = true;
  auto& n = o.AddComponent<NonGravity>();
  n.ForceAdd = true;
  n.ForceVel = Vec3(0.f, 1.f, 2.f);
  n.ForceRot = Vec3(0.5f, 0.f, 0.f);
  n.ForceVelDoing = Vec3(1.f, 0.f, 0.f);
  n.ForceRotDoing = Vec3(0.f, 0.f, 2.f);
  n.Sound = DcClip(0.02f);
  // The launch happens at start without a tap, and it spends ForceAdd.
  Frame();
  EXPECT_FALSE(body.isKinematic);
  EXPECT_FALSE(n.ForceAdd);
  NearVec(body.velocity(), n.ForceVel, "launched at start");
  // A velocity unlike the launch shows that the tap adds to whatever is there: (0, 0, 7) + (1, 0,
  // 0) = (1, 0, 7).
  body.SetVelocity(Vec3(0.f, 0.f, 7.f));  // whatever it has by the time of the tap
  TapNow(o);
  // Two more attempts through both entry points. If either pushed again, x would be above 1.
  n.OnTouchDown();  // the bound entry point is the same push, already spent
  TapNow(o);
  NearVec(body.velocity(), Vec3(1.f, 0.f, 7.f), "one push");
  // The start spin is still there under the added one: (0.5, 0, 0) + (0, 0, 2) = (0.5, 0, 2).
  NearVec(body.angularVelocity(), n.ForceRot + n.ForceRotDoing, "one spin");
  if (HasLoopback()) {
    // One playback in total, so neither the launch at start nor the spent pushes add a sound of
    // their own.
    EXPECT_NEAR(SoundLevel(), 0.02f, 0.002f);
  }
}

}  // namespace
}  // namespace sr::test
