// Effects: particle systems, line renderers, lens flares, and the graphics quality levels.
#pragma once
#include <vector>

#include "platform/core/block_pool.h"
#include "platform/core/registry.h"

namespace sr {

class ParticleSystem final : public Component {
 public:
  static const char* KindName() { return "ParticleSystem"; }
  static void Describe(Fields<ParticleSystem>& f);

  float startSpeed = 5.f;     // world units per second
  float startSize = 0.2f;     // world units
  float startLifetime = 1.f;  // seconds
  float emissionRate = 20.f;  // particles per second while playing
  int burst = 0;              // particles emitted at once when played
  int maxParticles = 500;
  Color startColor{1.f, 1.f, 1.f, 1.f};
  float gravityModifier = 0.f;
  bool playOnAwake = true;
  bool looping = true;       // false: the burst, then one lifetime of emission, then stop
  float shapeAngle = 25.f;   // degrees: half-angle of the emission cone around the object's +z
  float sizeOverLife = 1.f;  // size multiplier reached at the end of a particle's life

  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  struct Particle {
    Vec3 pos, vel;
    float age, life, size;
  };
  // Bursts come and go with every shatter: their particles live in kept blocks.
  using Particles = std::vector<Particle, blocks::Allocator<Particle>>;
  const Particles& particles() const { return particles_; }
  // Advances every particle and emits by `dt` seconds (Update calls it with the frame time).
  void Simulate(float dt);

 protected:
  void Start() override;
  void Update() override;

 private:
  void Emit(int count);
  Particles particles_;
  bool playing_ = false;
  float emitCarry_ = 0.f;
  float playTime_ = 0.f;
  uint64_t rng_ = 0;  // own stream: effects never disturb the game's random sequence
};

class LineRenderer final : public Component {
 public:
  static const char* KindName() { return "LineRenderer"; }
  static void Describe(Fields<LineRenderer>& f);

  std::vector<Vec3> positions;  // world positions
  float width = 0.05f;          // world units
  Color color{0.2f, 0.15f, 0.1f, 1.f};

  void SetPositions(std::vector<Vec3> p) { positions = std::move(p); }
  void SetPosition(size_t i, Vec3 p) {
    if (i < positions.size()) positions[i] = p;
  }
};

class LensFlare final : public Component {
 public:
  static const char* KindName() { return "LensFlare"; }
  static void Describe(Fields<LensFlare>& f);

  float brightness = 1.f;  // 0 hides it; 1 is a flare a fifth of the screen high
  Color color{1.f, 0.9f, 0.7f, 1.f};
};

// Registers the effect kinds (RegisterPlatformComponents calls it).
void RegisterFxComponents();

// Quality levels 1 (fast) .. 3 (best). What each level changes is written in quality.cpp.
namespace Quality {
void SetLevel(int level);
int level();
float renderScale();     // fraction of the window's pixels rendered
float particleFactor();  // multiplies particle emission
bool effects();          // flares, glass rims, fog detail
bool smoothStretch();    // the smaller picture stretched up filtered (else nearest texels)
}  // namespace Quality

}  // namespace sr
