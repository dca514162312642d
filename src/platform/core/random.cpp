/*
 * Turns a seed into a repeatable number stream; each draw advances the shared state, so call order
 * matters.
 */
#include "platform/core/random.h"

namespace sr {

static uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void Random::Seed(uint64_t seed) {
  // The two words differ, so the state is never all zero, which Next could not leave.
  s_[0] = SplitMix(seed);
  s_[1] = SplitMix(seed);
}

// xorshift128+: small, fast and the same on every platform.
uint64_t Random::Next() {
  uint64_t a = s_[0];
  const uint64_t b = s_[1];
  s_[0] = b;
  a ^= a << 23;
  s_[1] = a ^ b ^ (a >> 17) ^ (b >> 26);
  return s_[1] + b;
}

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Widened first: hi - lo can overflow int. Range(-2, 3) has span 5, giving -2 to 2.
  uint64_t span = uint64_t(int64_t(hi) - int64_t(lo));
  return int(int64_t(lo) + int64_t(Next() % span));
}

float Random::Value() { return float(Next() >> 40) / float(1ull << 24); }

float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

}  // namespace sr
