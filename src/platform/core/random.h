// The global random generator: one seedable stream for the whole game, so runs replay exactly.
#pragma once
#include <cstdint>

namespace sr {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5EED5EEDull) { Seed(seed); }
  void Seed(uint64_t seed);
  // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  float Value();  // [0, 1]
  uint64_t state() const { return s_[0] ^ s_[1]; }

 private:
  uint64_t Next();
  uint64_t s_[2];
};

}  // namespace sr
