// Particle simulation and the field lists of the effect components.
#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/fx/fx.h"

namespace sr {

// Moves and emits particles and lists the fields of three effect components. Starting seeds the
// random stream and may begin play; each update then ages and moves the live particles, drops the
// dead ones and emits new ones by rate. Bursts and steady emission go through the same emitting
// routine, which holds the particle cap. Stopping ends emission only, so particles already out
// live on until their own age runs out.
void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
  f.Add("startSpeed", &ParticleSystem::startSpeed)
      .Add("startSize", &ParticleSystem::startSize)
      .Add("startLifetime", &ParticleSystem::startLifetime)
      .Add("emissionRate", &ParticleSystem::emissionRate)
      .Add("burst", &ParticleSystem::burst)
      .Add("maxParticles", &ParticleSystem::maxParticles)
      .Add("startColor", &ParticleSystem::startColor)
      .Add("gravityModifier", &ParticleSystem::gravityModifier)
      .Add("playOnAwake", &ParticleSystem::playOnAwake)
      .Add("looping", &ParticleSystem::looping)
      .Add("shapeAngle", &ParticleSystem::shapeAngle)
      .Add("sizeOverLife", &ParticleSystem::sizeOverLife)
      .Check([](ParticleSystem& p, std::vector<std::string>& problems) {
        if (p.startLifetime <= 0.f) problems.push_back("startLifetime: must be above 0");
        if (p.maxParticles < 0) problems.push_back("maxParticles: must not be negative");
        if (p.emissionRate < 0.f) problems.push_back("emissionRate: must not be negative");
      });
}

namespace {
// splitmix64: small, fast, and good enough for where a spark flies.
float NextUnit(uint64_t& s) {
  s += 0x9E3779B97F4A7C15ull;
  uint64_t z = s;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 24 bits over 2^24 fit a float exactly, so the result can be 0 but never reaches 1.
  return float(z >> 40) / float(1ull << 24);
}
}  // namespace

void ParticleSystem::Start() {
  rng_ = gameObject().id() * 0x2545F4914F6CDD1Dull + 1;
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  playing_ = true;
  playTime_ = 0.f;
  emitCarry_ = 0.f;
  // A burst gives at least one particle at any quality: 1 at factor 0.25 rounds to 0 and is raised
  // to 1.
  if (burst > 0) Emit(std::max(1, int(std::lround(float(burst) * Quality::particleFactor()))));
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Emit(int count) {
  Transform& t = transform();
  Vec3 origin = t.position();
  Quat rot = t.rotation();
  // Drawing the cosine evenly between cosMax and 1 spreads directions evenly over the cone: 25
  // degrees gives about 0.906 to 1, 180 the whole sphere.
  float cosMax = std::cos(glm::radians(std::clamp(shapeAngle, 0.f, 180.f)));
  // Room for a burst's sparks at once, in one kept block, rather than growing by doubling.
  constexpr int kFirstRoom = int(blocks::kLargestKept / sizeof(Particle));
  if (particles_.capacity() == 0) particles_.reserve(size_t(std::clamp(maxParticles, 0, kFirstRoom)));
  // Particles beyond the cap are dropped, not queued for a later frame.
  for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
    // Uniform direction inside the cone around +z.
    float cz = 1.f - NextUnit(rng_) * (1.f - cosMax);
    float phi = NextUnit(rng_) * 6.2831853f;
    float sz = std::sqrt(std::max(0.f, 1.f - cz * cz));
    Vec3 dir = rot * Vec3(sz * std::cos(phi), sz * std::sin(phi), cz);
    float jitter = 0.75f + 0.5f * NextUnit(rng_);
    Particle p;
    p.pos = origin;
    p.vel = dir * startSpeed * jitter;
    p.age = 0.f;
    p.life = startLifetime * (0.8f + 0.4f * NextUnit(rng_));
    p.size = startSize * (0.8f + 0.4f * NextUnit(rng_));
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0.f) return;
  Vec3 accel = world().gravity().value_or(Vec3(0.f, -9.81f, 0.f)) * gravityModifier;
  for (auto& p : particles_) {
    p.age += dt;
    p.vel += accel * dt;
    p.pos += p.vel * dt;
  }
  // The dead go before emission, so their room under the cap is free for this step's new
  // particles.
  particles_.erase(
      std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.life; }),
      particles_.end());
  if (!playing_) return;
  playTime_ += dt;
  if (!looping && playTime_ > startLifetime) {
    playing_ = false;
    return;
  }
  // The fraction left over carries to the next step, or low rates would never emit: 20 per second
  // at factor 0.6 and 60 steps a second adds 0.2 a step, about one particle every five steps.
  emitCarry_ += emissionRate * Quality::particleFactor() * dt;
  int n = int(emitCarry_);
  emitCarry_ -= float(n);
  if (n > 0) Emit(n);
}

void ParticleSystem::Update() { Simulate(world().time().deltaTime); }

void LineRenderer::Describe(Fields<LineRenderer>& f) {
  f.Add("positions", &LineRenderer::positions).Add("width", &LineRenderer::width).Add("color", &LineRenderer::color);
}

void LensFlare::Describe(Fields<LensFlare>& f) {
  f.Add("brightness", &LensFlare::brightness).Add("color", &LensFlare::color);
}

}  // namespace sr
