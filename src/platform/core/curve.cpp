/*
 * Sorts the keys once, at construction, so that Evaluate can binary-search the pair around a time
 * and blend their values and slopes.
 */
#include "platform/core/curve.h"

#include <algorithm>

namespace sr {

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
  // Stable, so keys sharing a time keep their given order: the first ends one segment, the last
  // starts the next, making a step.
  std::stable_sort(keys_.begin(), keys_.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  float slope = (t1 != t0) ? (v1 - v0) / (t1 - t0) : 0.f;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::Constant(float v) { return AnimationCurve({{0.f, v, 0.f, 0.f}}); }

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.f;
  // Written so that NaN lands here too and never walks past the keys.
  if (!(time > keys_.front().time)) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // Time now lies strictly between the end keys, so hi and hi - 1 both exist.
  auto hi = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const CurveKey& k) { return t < k.time; });
  const CurveKey& b = *hi;
  const CurveKey& a = *(hi - 1);
  float dt = b.time - a.time;
  if (dt <= 0.f) return b.value;
  float s = (time - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  float h00 = 2 * s3 - 3 * s2 + 1;
  float h10 = s3 - 2 * s2 + s;
  float h01 = -2 * s3 + 3 * s2;
  float h11 = s3 - s2;
  // Slopes are per time unit, hence dt: Linear(0, 0, 2, 10) at time 1 gives 1.25 + 5 - 1.25 = 5.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace sr
