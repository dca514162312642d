// Shrinking boxes, ropes, animation triggers and flashes.
#include "platform/anim/animation.h"
#include "platform/fx/fx.h"
#include "tap_fixture.h"
#include "tappables/AnimSettings.h"
#include "tappables/FireFlareControl.h"
#include "tappables/RopeSett.h"
#include "tappables/ScaleBox.h"

namespace sr::test {
namespace {

// Builds one box whose per-axis ends and glow values take different numbers of steps to reach, so
// a test can tell which limit stopped which value. The tests tap it and then advance the world by
// physics steps, not rendered frames.
class ScaleBoxTest : public TapWorld {
 protected:
  void SetUp() override {
    TapWorld::SetUp();
    GameObject& glowObj = world.CreateObject("glow");
    glow = &glowObj.AddComponent<ParticleSystem>();
    // With 0.1 taken per step, speed goes 0.25, 0.15, 0.05, -0.05 and size goes 0.15, 0.05, -0.05.
    // Neither lands on 0, so both show the overshoot.
    glow->startSpeed = 0.25f;
    glow->startSize = 0.15f;
    GameObject& o = world.CreateObject("shrink");
    o.AddComponent<AudioSource>();
    body = &o.AddComponent<Rigidbody>();
    // Starts kinematic so that the tap's release of the body can be seen.
    body->isKinematic = true;
    box = &o.AddComponent<ScaleBox>();
    box->Glow = glow;
    // From scale 1 at 0.1 per step, x needs 5 steps to reach 0.5 and z needs 8 to reach 0.2. The y
    // end equals its start, so y must never move.
    box->ScaleEnd = Vec3(0.5f, 1.f, 0.2f);
    box->speedScale = 0.1f;
    box->speedParticle = 0.1f;
    box->AddForce = Vec3(0.f, 3.f, 1.f);
    box->AddRotation = Vec3(2.f, 0.f, 0.f);
    box->Sound = DcClip(0.04f);
  }
  ParticleSystem* glow = nullptr;
  Rigidbody* body = nullptr;
  ScaleBox* box = nullptr;
};

TEST_F(ScaleBoxTest, EachAxisStopsAtItsEndAfterTheTap) {
  world.Step();
  EXPECT_FLOAT_EQ(box->transform().localScale().x, 1.f) << "nothing shrinks before the tap";
  TapInstantly(box->gameObject());
  EXPECT_EQ(box->doState(), 1);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_NEAR(glm::length(body->velocity() - box->AddForce), 0.f, 1e-6f);
  EXPECT_NEAR(glm::length(body->angularVelocity() - box->AddRotation), 0.f, 1e-6f);

  // Each variable keeps the number of the last step that changed its axis. Running 20 steps, well
  // past the 8 that z needs, means a late change would overwrite the expected number.
  int lastXChange = 0, lastZChange = 0;
  Vec3 prev = box->transform().localScale();
  for (int step = 1; step <= 20; ++step) {
    world.Step();
    Vec3 s = box->transform().localScale();
    if (s.x != prev.x) lastXChange = step;
    if (s.z != prev.z) lastZChange = step;
    EXPECT_EQ(s.y, 1.f);
    prev = s;
  }
  EXPECT_EQ(lastXChange, 5);
  EXPECT_EQ(lastZChange, 8);
  EXPECT_LE(prev.x, 0.5f);
  EXPECT_NEAR(prev.x, 0.5f, 1e-5f);
  EXPECT_LE(prev.z, 0.2f);
  EXPECT_NEAR(prev.z, 0.2f, 1e-5f);
  // Not clamped: each glow value ends one step below 0 at most.
  EXPECT_NEAR(glow->startSpeed, -0.05f, 1e-5f);
  EXPECT_NEAR(glow->startSize, -0.05f, 1e-5f);
}

TEST_F(ScaleBoxTest, SecondTapDoesNothing) {
  world.Step();
  TapInstantly(box->gameObject());
  // Clearing the velocity makes a repeated push visible: a second one would bring back (0, 3, 1).
  body->SetVelocity(Vec3(0.f));
  TapInstantly(box->gameObject());
  EXPECT_FALSE(box->one());
  EXPECT_NEAR(glm::length(body->velocity()), 0.f, 1e-6f);
  if (HasLoopback()) {
    // The level must still be that of a single clip; a second one sounding on top would raise it.
    EXPECT_NEAR(SoundLevel(), 0.04f, 0.002f);
  }
}

struct RopeCase {
  const char* name;
  float localZ;
  bool oneForce;
  // Expected z velocity added by one tap, with its sign, for an AddForce of 2 along z.
  float zVelocityPerTap;
};

class RopeSide : public TapWorld, public ::testing::WithParamInterface<RopeCase> {};

TEST_P(RopeSide, TapPushesOutOnItsSide) {
  GameObject& hanger = world.CreateObject("hanger");
  // The parent stands at z 30, so the body's world z is positive in every case (29.7 for a local
  // -0.3). Only the local position can tell the sides apart.
  hanger.transform().SetPosition(Vec3(0.f, 4.f, 30.f));
  GameObject& o = world.CreateObject("rope_body", &hanger);
  o.transform().SetLocalPosition(Vec3(0.f, -2.f, GetParam().localZ));
  o.AddComponent<AudioSource>();
  auto& body = o.AddComponent<Rigidbody>();
  auto& rope = o.AddComponent<RopeSett>();
  rope.AddForce = Vec3(0.f, 0.f, 2.f);
  rope.OneForce = GetParam().oneForce;
  rope.Sound = DcClip(0.01f);
  Frame();
  TapInstantly(o);
  TapInstantly(o);  // no guard: every tap pushes
  // Two taps add up: -4 for the plain behind case, +4 for the others.
  EXPECT_NEAR(body.velocity().z, 2.f * GetParam().zVelocityPerTap, 1e-5f);
  EXPECT_NEAR(body.velocity().x, 0.f, 1e-6f);
}

// A local z of exactly 0 counts as the forward side, and OneForce keeps the push forward even from
// behind.
INSTANTIATE_TEST_SUITE_P(Rope, RopeSide,
                         ::testing::Values(RopeCase{"behind", -0.3f, false, -2.f}, RopeCase{"centre", 0.f, false, 2.f},
                                           RopeCase{"ahead", 0.4f, false, 2.f},
                                           RopeCase{"behindOneForce", -0.3f, true, 2.f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(TapWorld, RopeLineFollowsElevenPointsEveryFrameAlsoPaused) {
  GameObject& o = world.CreateObject("rope_body");
  o.AddComponent<AudioSource>();
  o.AddComponent<Rigidbody>();
  auto& rope = o.AddComponent<RopeSett>();
  GameObject& visible = world.CreateObject("rope_visible");
  // Starts switched off because the rope itself has to show it.
  visible.SetActive(false);
  auto& line = visible.AddComponent<LineRenderer>();
  rope.Rope = &visible;
  rope.LineRope = &line;
  std::vector<GameObject*> points;
  // One point more than the line draws, so that index 11 can prove it is left out.
  for (int i = 0; i < 12; ++i) {
    GameObject& p = world.CreateObject("point");
    p.transform().SetPosition(Vec3(float(i), 0.f, 0.f));
    points.push_back(&p);
    rope.ArrayPoint.push_back(&p);
  }
  Frame();
  EXPECT_TRUE(visible.activeSelf());
  // Stops the test here if the line is too short, since index 10 is read below.
  ASSERT_GE(line.positions.size(), 11u);
  // No physics step runs at time scale 0, so the moved point can reach the line only through
  // per-frame work.
  world.time().timeScale = 0.f;
  points[10]->transform().SetPosition(Vec3(5.f, -3.f, 1.f));
  points[11]->transform().SetPosition(Vec3(9.f, 9.f, 9.f));
  Frame();
  EXPECT_NEAR(glm::length(line.positions[10] - Vec3(5.f, -3.f, 1.f)), 0.f, 1e-6f);
  EXPECT_NEAR(glm::length(line.positions[3] - Vec3(3.f, 0.f, 0.f)), 0.f, 1e-6f);
  for (Vec3 p : line.positions) EXPECT_NE(p, Vec3(9.f, 9.f, 9.f)) << "only points 0..10 are drawn";
}

TEST_F(TapWorld, FlareWaitsThenFadesAndSwitchesOff) {
  GameObject& o = world.CreateObject("flash");
  auto& flare = o.AddComponent<LensFlare>();
  flare.brightness = 1.5f;
  auto& control = o.AddComponent<FireFlareControl>();
  std::vector<float> seen;
  int fullFrames = 0;
  for (int i = 0; i < 40 && o.activeSelf(); ++i) {
    Frame();
    // The frame that switches the object off adds no entry, so the last three entries are the
    // fading frames.
    if (o.activeSelf()) seen.push_back(flare.brightness);
    if (flare.brightness == 1.5f) ++fullFrames;
  }
  EXPECT_FALSE(o.activeSelf());
  EXPECT_FALSE(control.pus());
  // 0.1 s (five physics steps) at 60 frames a second, then three fading frames and the frame
  // that switches it off.
  EXPECT_GE(fullFrames, 5);
  // 0.1 s is six frames at 60 a second; the range allows for where the physics steps fall among
  // the frames.
  EXPECT_LE(fullFrames, 6);
  ASSERT_GE(seen.size(), 3u);
  std::vector<float> tail(seen.end() - 3, seen.end());
  // Each fading frame takes 0.74: 1.5 becomes 0.76, then 0.02, then -0.72.
  EXPECT_NEAR(tail[0], 0.76f, 1e-5f);
  EXPECT_NEAR(tail[1], 0.02f, 1e-5f);
  EXPECT_NEAR(tail[2], -0.72f, 1e-5f);

  // Activated again, it does not fade again.
  flare.brightness = 1.f;
  o.SetActive(true);
  // Half a second, well past the 0.1 s wait, so a restarted fade would have shown.
  Frames(30);
  EXPECT_TRUE(o.activeSelf());
  EXPECT_FLOAT_EQ(flare.brightness, 1.f);
}

TEST_F(TapWorld, FlareWaitStandsStillWhilePaused) {
  GameObject& o = world.CreateObject("flash");
  auto& flare = o.AddComponent<LensFlare>();
  flare.brightness = 1.f;
  o.AddComponent<FireFlareControl>();
  world.time().timeScale = 0.f;
  Frames(60);
  EXPECT_FLOAT_EQ(flare.brightness, 1.f);
  world.time().timeScale = 1.f;
  // Ten frames are about 0.17 s of game time, enough to finish the wait that the pause had held.
  Frames(10);
  EXPECT_LT(flare.brightness, 1.f);
}

class AnimTriggerTest : public TapWorld {
 protected:
  // Makes a lever that idles on its own animation and a door that holds the clip to be triggered.
  // With animNew false the door is still wired up, so its silence comes from the flag alone.
  AnimSettings& Make(bool animNew) {
    auto idle = std::make_shared<AnimationClip>();
    idle->name = "idle";
    idle->length = 4.f;
    // Looping keeps the idle clip from ending by itself, so a stop can be put down to the tap.
    idle->loop = true;
    open = std::make_shared<AnimationClip>();
    open->name = "open";
    open->length = 2.f;
    GameObject& o = world.CreateObject("lever");
    o.AddComponent<AudioSource>();
    own = &o.AddComponent<Animation>();
    own->clips = {idle};
    own->defaultClip = "idle";
    GameObject& door = world.CreateObject("door");
    doorAnim = &door.AddComponent<Animation>();
    doorAnim->clips = {open};
    doorAnim->playAutomatically = false;
    auto& a = o.AddComponent<AnimSettings>();
    a.AnimNew = animNew;
    a.AnimPlay = open;
    a.ObjParent = &door;
    a.Sound = DcClip(0.03f);
    return a;
  }
  std::shared_ptr<AnimationClip> open;
  Animation *own = nullptr, *doorAnim = nullptr;
};

TEST_F(AnimTriggerTest, StartsTheNamedClipOnce) {
  AnimSettings& a = Make(true);
  Frame();
  ASSERT_TRUE(own->isPlaying());
  TapNow(a.gameObject());
  EXPECT_FALSE(own->isPlaying());
  EXPECT_TRUE(doorAnim->isPlaying());
  // Puts both animations back to the opposite of what a tap leaves, so a second tap that still
  // worked would flip them again.
  doorAnim->Stop();
  own->Play("idle");
  TapNow(a.gameObject());
  EXPECT_TRUE(own->isPlaying());
  EXPECT_FALSE(doorAnim->isPlaying());
  if (HasLoopback()) {
    EXPECT_NEAR(SoundLevel(), 0.03f, 0.002f);
  }
}

TEST_F(AnimTriggerTest, WithoutAnimNewOnlyStopsItsOwnAndSounds) {
  AnimSettings& a = Make(false);
  Frame();
  TapNow(a.gameObject());
  EXPECT_FALSE(own->isPlaying());
  EXPECT_FALSE(doorAnim->isPlaying());
  // The single use is spent even when no clip is started.
  EXPECT_FALSE(a.one());
  if (HasLoopback()) {
    EXPECT_NEAR(SoundLevel(), 0.03f, 0.002f);
  }
}

}  // namespace
}  // namespace sr::test
