// Small worlds for the tappable objects: a fake physics backend for gravity, DC sound clips
// whose level in the loopback mix tells which clips are sounding, and object builders.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "tappables/register.h"

namespace sr::test {

// Gravity only: these tests never step real bodies.
class GravityOnly : public PhysicsBackend {
 public:
  explicit GravityOnly(Vec3 g) : g_(g) {}
  void Step(World&, float) override {}
  GameObject* Pick(World&, Vec2) override { return nullptr; }
  void OnObjectRemoved(GameObject&) override {}
  void OnObjectActiveChanged(GameObject&) override {}
  uint64_t StateHash() const override { return 0; }
  Vec3 gravity() const override { return g_; }
  void SetGravity(Vec3 g) override { g_ = g; }

 private:
  Vec3 g_;
};

// A clip of one constant level: in the loopback mix, the sum of what is sounding.
inline std::shared_ptr<AudioClip> DcClip(float level, float seconds = 2.f) {
  auto c = std::make_shared<AudioClip>();
  c->sampleRate = 44100;
  c->samples.assign(size_t(seconds * 44100), int16_t(std::lround(level * 32767.f)));
  return c;
}

class TapWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlatformComponents();
    RegisterTappablesComponents();
    loopback_ = AudioSystem::Init(AudioBackend::Loopback);
    world.SetPhysics(std::make_unique<GravityOnly>(Vec3(0.f, -9.81f, 0.f)));
  }
  void TearDown() override { AudioSystem::Init(AudioBackend::Null); }

  void SetGravity(Vec3 g) { world.physics()->SetGravity(g); }
  void Frame() { world.Frame(1.f / 60.f); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void TapNow(GameObject& o) {
    world.Tap(o);
    Frame();
  }

  // Mean level of the mix a little after now; skips the first samples where voices start.
  float SoundLevel() {
    if (!loopback_) return NAN;
    auto s = AudioSystem::RenderLoopback(512);
    if (s.size() < 512) return NAN;
    return std::accumulate(s.begin() + 256, s.end(), 0.f) / 256.f;
  }
  bool HasLoopback() const { return loopback_; }

  World world;

 private:
  bool loopback_ = false;
};

// The body a pane or a box needs: audio, rigid body, box collider, mesh.
inline GameObject& SolidObject(World& w, const char* name) {
  GameObject& o = w.CreateObject(name);
  o.AddComponent<AudioSource>();
  o.AddComponent<Rigidbody>().isKinematic = true;
  o.AddComponent<BoxCollider>();
  o.AddComponent<MeshRenderer>();
  return o;
}

inline float AngleAboutZ(Quat q) {
  Vec3 x = q * Vec3(1.f, 0.f, 0.f);
  return std::atan2(x.y, x.x) * 57.2957795f;
}

}  // namespace sr::test
