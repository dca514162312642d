// Animation curves: keys with tangents, evaluated as cubic Hermite segments.
#pragma once
#include <vector>

namespace sr {

struct CurveKey {
  float time = 0.f;
  float value = 0.f;
  float inTangent = 0.f;   // slope arriving at the key, value units per time unit
  float outTangent = 0.f;  // slope leaving the key
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<CurveKey> keys);
  // Linear ramp from (t0, v0) to (t1, v1) with matching tangents.
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float v);

  // Outside the keys the curve holds the first or last value (clamped wrap mode).
  float Evaluate(float time) const;
  const std::vector<CurveKey>& keys() const { return keys_; }
  bool empty() const { return keys_.empty(); }

 private:
  std::vector<CurveKey> keys_;  // sorted by time
};

}  // namespace sr
