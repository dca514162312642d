// Which clock each mechanism and the tutorial run on: shrinking per physics step, fades per
// rendered frame, waits in scaled time; and the tutorial's timers overwriting whatever state
// they find.
#include <functional>
#include <ostream>
#include <string>

#include "platform/fx/fx.h"
#include "platform/ui/ui.h"
#include "tap_fixture.h"
#include "tappables/FireFlareControl.h"
#include "tappables/Lessons.h"
#include "tappables/ScaleBox.h"

namespace sr::test {
namespace {

struct RateCase {
  const char* name;
  float fps;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

const RateCase kRates[] = {{"fps30", 30.f}, {"fps60", 60.f}, {"fps144", 144.f}};

class AtFrameRate : public TapWorld, public ::testing::WithParamInterface<RateCase> {
 protected:
  void FrameAtRate() { world.Frame(1.f / GetParam().fps); }
  // Frames until the predicate holds (checked after each frame); -1 when it never does.
  int FramesUntil(const std::function<bool()>& done, int limit = 5000) {
    for (int i = 1; i <= limit; ++i) {
      FrameAtRate();
      if (done()) return i;
    }
    return -1;
  }
};

// The box shrinks by a fixed amount per physics step: the same scale after the same number of
// steps at any frame rate, and none while the game is paused.
TEST_P(AtFrameRate, ShrinkingCountsPhysicsStepsAndHoldsWhilePaused) {
  GameObject& glowObj = world.CreateObject("glow");
  auto& glow = glowObj.AddComponent<ParticleSystem>();
  glow.startSpeed = 10.f;
  glow.startSize = 10.f;
  GameObject& o = SolidObject(world, "shrink");
  auto& box = o.AddComponent<ScaleBox>();
  box.Glow = &glow;
  box.ScaleEnd = Vec3(0.f);
  box.speedScale = 0.01f;
  box.speedParticle = 0.1f;
  box.Sound = DcClip(0.01f);
  world.Tap(o);
  FrameAtRate();
  ASSERT_EQ(box.doState(), 1);
  // Count the steps the shrink has seen so far, then run on to 50 of them.
  uint64_t tapStep = world.time().fixedStepCount;
  while (world.time().fixedStepCount < tapStep + 50) FrameAtRate();
  uint64_t steps = world.time().fixedStepCount;
  float expected = 1.f - 0.01f * float(steps);
  EXPECT_NEAR(o.transform().localScale().x, expected, 1e-4f);
  EXPECT_NEAR(o.transform().localScale().z, expected, 1e-4f);
  EXPECT_NEAR(glow.startSpeed, 10.f - 0.1f * float(steps), 1e-3f);

  world.time().timeScale = 0.f;
  Vec3 held = o.transform().localScale();
  float heldSize = glow.startSize;
  for (int i = 0; i < 30; ++i) FrameAtRate();
  EXPECT_EQ(o.transform().localScale(), held);
  EXPECT_EQ(glow.startSize, heldSize);
}

// The flash loses 0.74 per rendered frame whatever the frame time, also while paused; only
// its 0.1-second wait runs on game time.
TEST_P(AtFrameRate, FlareFadesPerFrameAfterItsWait) {
  GameObject& o = world.CreateObject("flash");
  auto& flare = o.AddComponent<LensFlare>();
  flare.brightness = 1.5f;
  o.AddComponent<FireFlareControl>();
  int f = FramesUntil([&] { return flare.brightness < 1.5f; }, 200);
  EXPECT_NEAR(float(f) / GetParam().fps, 0.1f, 1.5f / GetParam().fps + 0.02f);
  EXPECT_NEAR(flare.brightness, 0.76f, 1e-5f);
  world.time().timeScale = 0.f;
  FrameAtRate();
  EXPECT_NEAR(flare.brightness, 0.02f, 1e-5f);
  FrameAtRate();
  EXPECT_NEAR(flare.brightness, -0.72f, 1e-5f);
  EXPECT_TRUE(o.activeSelf()) << "switched off by the frame that finds it at or below 0";
  FrameAtRate();
  EXPECT_FALSE(o.activeSelf());
  EXPECT_NEAR(flare.brightness, -0.72f, 1e-5f);
}

// Waits are scaled seconds at any frame rate; every fade takes the same number of frames.
TEST_P(AtFrameRate, TutorialWaitsInSecondsAndFadesInFrames) {
  Tutorial t(world, 4);
  t.c->Message = 2;
  int f = FramesUntil([&] { return t.c->process() == 1; });
  EXPECT_NEAR(float(f) / GetParam().fps, 3.f, 1.5f / GetParam().fps + 0.02f);
  // The first raise comes with the timer's frame: 20 raises, then the frame that finds it full.
  f = FramesUntil([&] { return t.c->process() != 1; });
  EXPECT_EQ(f, 20);
  EXPECT_EQ(t.TextAlpha(t.first), t.LineAlpha());
  f = FramesUntil([&] { return t.c->process() == 2; });
  EXPECT_NEAR(float(f) / GetParam().fps, 2.f, 1.5f / GetParam().fps + 0.02f);
  f = FramesUntil([&] { return !t.first->activeSelf(); });
  EXPECT_EQ(f, 20);
}

INSTANTIATE_TEST_SUITE_P(Rates, AtFrameRate, ::testing::ValuesIn(kRates),
                         [](const auto& p) { return std::string(p.param.name); });

// The second half runs on the opening routine's clock; a first-hint timer still waiting then
// lands in the middle of it and takes the tutorial down the first hint's fade-out. Nothing
// brings the second hint back: a tap box tapped afterwards changes no state.
TEST_F(TapWorld, FirstHintTimerOverwritesTheSecondHalf) {
  Tutorial t(world, 1);
  Frames(3 * 60 + 30);
  ASSERT_EQ(t.c->process(), 1);
  ASSERT_GE(t.LineAlpha(), 1.f);
  t.c->Message = 2;  // half a second into the first hint: its 2-s timer ends 1.5 s after the second hint came
  Frame();
  ASSERT_EQ(t.c->process(), 0);
  int f = 0;
  while (t.c->process() != 4 && f < 120) {
    Frame();
    ++f;
  }
  ASSERT_EQ(t.c->process(), 4) << "line already full: straight through 3";
  EXPECT_TRUE(t.second->activeSelf());
  EXPECT_FLOAT_EQ(t.TextAlpha(t.second), 0.f);

  while (t.c->process() != 2 && f < 240) {
    Frame();
    ++f;
  }
  ASSERT_EQ(t.c->process(), 2) << "the waiting timer does not look at the state it overwrites";
  Frames(25);
  EXPECT_EQ(t.c->process(), 0);
  EXPECT_FALSE(t.first->activeSelf());
  EXPECT_TRUE(t.second->activeSelf());
  EXPECT_LE(t.LineAlpha(), 0.f);

  TapNow(*t.boxObj);
  EXPECT_EQ(t.c->MessageBox, 1);
  Frames(10 * 60);
  EXPECT_EQ(t.c->process(), 0);
  EXPECT_FALSE(t.third->activeSelf());
  EXPECT_TRUE(t.controllerObj->activeSelf());
}

}  // namespace
}  // namespace sr::test
