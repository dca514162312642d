// Particle emission and motion, and what the quality levels change.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/fx/fx.h"

namespace sr {
namespace {

// Drives a single ParticleSystem by hand: a test sets its public fields, calls Play, advances it
// with Simulate in explicit time steps and then reads particles(). The World only owns the emitter
// object and is never stepped, so timing depends on the Simulate calls alone. The quality level is
// static state shared between tests and affects how much is emitted, so it is set to 3 before and
// after each one.
class FxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Quality::SetLevel(3);
    GameObject& o = world.CreateObject("emitter");
    ps = &o.AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    // Outlasts the two seconds the rate test simulates, so no particle dies while it counts.
    ps->startLifetime = 10.f;
    ps->maxParticles = 10000;
  }
  void TearDown() override { Quality::SetLevel(3); }
  World world;
  ParticleSystem* ps = nullptr;
};

TEST_F(FxTest, EmitsAtItsRateAndBurstsWhenPlayed) {
  ps->emissionRate = 50.f;
  ps->burst = 20;
  ps->Play();
  EXPECT_EQ(ps->particles().size(), 20u);
  for (int i = 0; i < 100; ++i) ps->Simulate(0.01f);  // one second
  // 20 from the burst plus 50 per second for one second.
  EXPECT_NEAR(double(ps->particles().size()), 70.0, 1.0);
  ps->Stop();
  ps->Simulate(1.f);
  EXPECT_NEAR(double(ps->particles().size()), 70.0, 1.0) << "stopping ends emission, not particles";
}

TEST_F(FxTest, ParticlesDieAfterTheirLifetimeAndNeverExceedTheCap) {
  ps->startLifetime = 0.5f;
  ps->emissionRate = 1000.f;
  ps->maxParticles = 30;
  ps->Play();
  // The rate alone would give 1000 * 0.1 = 100 particles, so the cap decides the count.
  ps->Simulate(0.1f);
  EXPECT_EQ(ps->particles().size(), 30u);
  ps->Stop();
  // The longest life is 0.5 * 1.2 = 0.6 s.
  ps->Simulate(0.7f);  // lifetimes vary by a fifth around 0.5 s
  EXPECT_TRUE(ps->particles().empty());
}

TEST_F(FxTest, StartSpeedAndSizeShapeNewParticles) {
  // Lowering start speed and size (as a glow fading out does) changes what is emitted next.
  ps->startSpeed = 4.f;
  ps->startSize = 0.5f;
  ps->shapeAngle = 0.f;  // straight along the object's +z
  ps->burst = 50;
  ps->Play();
  for (const auto& p : ps->particles()) {
    EXPECT_GT(p.vel.z, 4.f * 0.74f);
    EXPECT_NEAR(p.vel.x, 0.f, 1e-4f);
    EXPECT_GE(p.size, 0.5f * 0.79f);
  }
  ps->startSpeed = 0.f;
  ps->startSize = 0.f;
  ps->Play();
  // Reads the last particle because those of the first Play, with size and speed, may still be in
  // front.
  EXPECT_FLOAT_EQ(ps->particles().back().size, 0.f);
  EXPECT_FLOAT_EQ(glm::length(ps->particles().back().vel), 0.f);
}

TEST_F(FxTest, GravityModifierPullsParticlesDown) {
  ps->startSpeed = 0.f;
  ps->burst = 1;
  ps->gravityModifier = 1.f;
  ps->Play();
  ps->Simulate(0.5f);
  // Half a second at 9.81 gives about -4.9.
  EXPECT_LT(ps->particles()[0].vel.y, -4.f);
}

TEST_F(FxTest, ANonLoopingSystemStopsAfterOneLifetime) {
  ps->looping = false;
  ps->startLifetime = 0.5f;
  ps->emissionRate = 100.f;
  ps->Play();
  ps->Simulate(0.3f);
  EXPECT_TRUE(ps->isPlaying());
  // 0.6 s in total, past the 0.5 s lifetime.
  ps->Simulate(0.3f);
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(FxTest, QualityLevelsChangeWhatIsDrawn) {
  struct Row {
    int level;
    bool effects;
  };
  float lastScale = 0.f, lastFactor = 0.f;
  for (Row r : {Row{1, false}, Row{2, true}, Row{3, true}}) {
    Quality::SetLevel(r.level);
    EXPECT_EQ(Quality::level(), r.level);
    EXPECT_EQ(Quality::effects(), r.effects) << r.level;
    EXPECT_GT(Quality::renderScale(), lastScale) << "each level renders more pixels";
    EXPECT_GT(Quality::particleFactor(), lastFactor) << "and more particles";
    lastScale = Quality::renderScale();
    lastFactor = Quality::particleFactor();
  }
  EXPECT_FLOAT_EQ(Quality::renderScale(), 1.f);
  Quality::SetLevel(7);
  EXPECT_EQ(Quality::level(), 3);
  // Also leaves level 1 set for the emission count below.
  Quality::SetLevel(0);
  EXPECT_EQ(Quality::level(), 1);

  // The same system emits fewer particles at level 1.
  ps->emissionRate = 100.f;
  ps->Play();
  ps->Simulate(1.f);
  size_t low = ps->particles().size();
  Quality::SetLevel(3);
  ps->Stop();
  // Outlives every particle of the first run, so the second count starts from none.
  ps->Simulate(20.f);
  ps->Play();
  ps->Simulate(1.f);
  EXPECT_LT(low * 2, ps->particles().size());
}

}  // namespace
}  // namespace sr
