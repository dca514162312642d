// Animation curves: cubic Hermite between keys from the keys' out and in tangents, held
// outside the keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/curve.h"

namespace sr {
namespace {

struct CurveCase {
  const char* name;
  std::vector<CurveKey> keys;
  float time;
  float expected;
};

class CurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveTest, Evaluates) {
  const CurveCase& c = GetParam();
  EXPECT_NEAR(AnimationCurve(c.keys).Evaluate(c.time), c.expected, 1e-5f);
}

// (time, value, inTangent, outTangent)
const std::vector<CurveKey> kEaseInOut = {{0, 0, 0, 0}, {1, 1, 0, 0}};
const std::vector<CurveKey> kRamp = {{0, 0, 1, 1}, {1, 1, 1, 1}};
// Over two seconds, rising with slope 2 and arriving flat: h(s) = 4s - 2s^2 ... scaled by dt.
const std::vector<CurveKey> kWide = {{0, 0, 0, 2}, {2, 4, 0, 0}};
const std::vector<CurveKey> kThree = {{0, 0, 0, 0}, {1, 1, 0, 0}, {3, -1, 0, 0}};
// Out tangent of the first key differs from the in tangent of the second.
const std::vector<CurveKey> kAsymmetric = {{0, 0, 5, 1}, {1, 0, -1, 7}};
// Keys given out of order are sorted by time.
const std::vector<CurveKey> kUnsorted = {{1, 1, 0, 0}, {0, 0, 0, 0}};

INSTANTIATE_TEST_SUITE_P(
    Keys, CurveTest,
    ::testing::Values(
        // Flat tangents: smoothstep between the values.
        CurveCase{"flat_start", kEaseInOut, 0.f, 0.f}, CurveCase{"flat_quarter", kEaseInOut, 0.25f, 0.15625f},
        CurveCase{"flat_middle", kEaseInOut, 0.5f, 0.5f}, CurveCase{"flat_three_quarters", kEaseInOut, 0.75f, 0.84375f},
        CurveCase{"flat_end", kEaseInOut, 1.f, 1.f},
        // Tangents equal to the chord slope: a straight line.
        CurveCase{"ramp_tenth", kRamp, 0.1f, 0.1f}, CurveCase{"ramp_middle", kRamp, 0.5f, 0.5f},
        // Tangents are per unit of time, not per segment: s = 0.5 of a 2 s segment.
        // h00*0 + h10*dt*m0 + h01*4 + h11*dt*m1 = 0.125*2*2 + 0.5*4 = 2.5
        CurveCase{"wide_middle", kWide, 1.f, 2.5f},
        // s = 0.25: h10 = 0.140625, h01 = 0.15625 -> 0.5625 + 0.625
        CurveCase{"wide_quarter", kWide, 0.5f, 1.1875f},
        // The segment is chosen by time.
        CurveCase{"three_second_segment", kThree, 2.f, 0.f}, CurveCase{"three_at_key", kThree, 1.f, 1.f},
        // Out tangent of key 0 (1) and in tangent of key 1 (-1): h10 - h11 at s = 0.5 -> 0.125 + 0.125
        CurveCase{"asymmetric_middle", kAsymmetric, 0.5f, 0.25f}, CurveCase{"unsorted_middle", kUnsorted, 0.5f, 0.5f},
        // Held outside the keys.
        CurveCase{"before_first", kWide, -5.f, 0.f}, CurveCase{"after_last", kWide, 10.f, 4.f},
        CurveCase{"single_key", {{0.5f, 3.f, 9.f, 9.f}}, 0.f, 3.f}, CurveCase{"no_keys", {}, 1.f, 0.f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CurveHelpersTest, LinearAndConstantCurves) {
  AnimationCurve lin = AnimationCurve::Linear(1.f, 10.f, 3.f, 20.f);
  for (float t : {1.f, 1.5f, 2.f, 2.9f}) EXPECT_NEAR(lin.Evaluate(t), 10.f + 5.f * (t - 1.f), 1e-4f) << t;
  EXPECT_FLOAT_EQ(lin.Evaluate(0.f), 10.f);
  EXPECT_FLOAT_EQ(lin.Evaluate(5.f), 20.f);
  EXPECT_FLOAT_EQ(AnimationCurve::Constant(0.7f).Evaluate(123.f), 0.7f);
}

// The speed curve is read at a course fraction that game code computes; a NaN must not reach
// past the keys.
TEST(CurveHelpersTest, NotANumberTimeStaysInsideTheKeys) {
  AnimationCurve c(kThree);
  float v = c.Evaluate(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(v) || (v >= -1.f && v <= 1.f)) << v;
}

}  // namespace
}  // namespace sr
