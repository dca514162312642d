// The HUD's colour-vision palette: the reserve's colours and the hits' stay apart as seen
// with protanopia, deuteranopia and tritanopia (full-strength simulation in linear RGB),
// measured as CIELAB distance. The usual palette is held to nothing here: it keeps its look.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>

#include "platform/core/backend/json_text.h"

namespace sr {
namespace {

using Rgb = std::array<double, 3>;
using Matrix = std::array<Rgb, 3>;

// Each row of the matrix gives one output channel as weights over linear red, green and blue. A
// row's weights add up to 1 within rounding (0.152286 + 1.052583 - 0.204868 = 1.000001), so greys
// and white pass through unchanged; a mistyped number would break that sum.
struct Deficiency {
  const char* name;
  Matrix m;
};
// Machado, Oliveira and Fernandes (2009), severity 1.
const Deficiency kDeficiencies[] = {
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Takes linear RGB, not sRGB. X and Z are divided by the D65 white point, so white has f = 1 on
// the three axes and comes out near L = 100, a = 0, b = 0.
Rgb Lab(const Rgb& linear) {
  const double x = (0.4124 * linear[0] + 0.3576 * linear[1] + 0.1805 * linear[2]) / 0.95047;
  const double y = 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
  const double z = (0.0193 * linear[0] + 0.1192 * linear[1] + 0.9505 * linear[2]) / 1.08883;
  // The straight branch meets the cube root at 0.008856, where both give about 0.207, and yields
  // 16/116 at zero, so that black has L = 0.
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// Decodes to linear light before the matrix is applied, since the weights hold there. The clamp is
// needed because weights can leave the range: pure green under protanopia gives red 1.052583 and
// blue -0.048116, which become 1 and 0.
Rgb Seen(const Rgb& srgb, const Matrix& m) {
  Rgb lin{Linear(srgb[0]), Linear(srgb[1]), Linear(srgb[2])}, out{};
  for (int i = 0; i < 3; ++i)
    out[size_t(i)] =
        std::clamp(m[size_t(i)][0] * lin[0] + m[size_t(i)][1] * lin[1] + m[size_t(i)][2] * lin[2], 0.0, 1.0);
  return Lab(out);
}

double Distance(const Rgb& a, const Rgb& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// An object's palette colour, among a prefab's templates or a scene's objects.
Rgb PaletteColour(const nlohmann::json& file, const std::string& id, const char* name = "prefabs/hud.json") {
  // Stops at the first object that has the id and a component with a paletteColor; a matching
  // object without one doesn't end the search. Templates are searched before the file's own
  // objects.
  auto find = [&](const nlohmann::json& objects, Rgb& out) {
    for (const auto& o : objects)
      if (o.value("id", "") == id)
        for (const auto& c : o["components"])
          if (c.contains("paletteColor")) {
            out = {c["paletteColor"][0], c["paletteColor"][1], c["paletteColor"][2]};
            return true;
          }
    return false;
  };
  Rgb out{0, 0, 0};
  if (file.contains("templates"))
    for (const auto& t : file["templates"])
      if (find(t["objects"], out)) return out;
  if (file.contains("objects") && find(file["objects"], out)) return out;
  // Marks the test as failed without leaving it, as a function that returns a value can't use
  // ASSERT. The caller goes on with black.
  ADD_FAILURE() << name << ": \"" << id << "\" has no paletteColor";
  return out;
}

TEST(HudPalette, ReserveAndHitColoursStayApartUnderTheCommonColourVisionDeficiencies) {
  nlohmann::json hud;
  std::string error;
  ASSERT_TRUE(ReadJsonFile(std::string(SR_ASSET_DIR) + "/prefabs/hud.json", hud, error)) << error;
  const Rgb reserve = PaletteColour(hud, "hud_bar_fill"), refill = PaletteColour(hud, "hud_ring");
  const Rgb hit = PaletteColour(hud, "hud_red"), warning = PaletteColour(hud, "hud_warning");
  for (const Deficiency& d : kDeficiencies) {
    // 20 units of CIELAB: plainly two colours, not two shades of one.
    for (const auto& [name, a, b] : {std::tuple{"reserve and hit flash", reserve, hit},
                                     std::tuple{"reserve and low-reserve warning", reserve, warning},
                                     std::tuple{"refill and hit flash", refill, hit}})
      EXPECT_GT(Distance(Seen(a, d.m), Seen(b, d.m)), 20.0) << name << " under " << d.name;
  }
}

TEST(HudPalette, TheDemosReserveBarShowsTheSameColoursAsACoursesHud) {
  nlohmann::json hud, demo;
  std::string error;
  ASSERT_TRUE(ReadJsonFile(std::string(SR_ASSET_DIR) + "/prefabs/hud.json", hud, error)) << error;
  ASSERT_TRUE(ReadJsonFile(std::string(SR_ASSET_DIR) + "/scenes/demo.json", demo, error)) << error;
  const struct {
    const char* demo;
    const char* hud;
  } pairs[] = {{"bar_fill", "hud_bar_fill"}, {"ring", "hud_ring"}, {"warn", "hud_warning"}};
  // Exact equality is enough, as equal decimals in the two files parse to equal doubles. An id
  // missing from both would compare black with black, but PaletteColour has failed the test by
  // then.
  for (const auto& p : pairs)
    EXPECT_EQ(PaletteColour(demo, p.demo, "scenes/demo.json"), PaletteColour(hud, p.hud)) << p.demo;
}

}  // namespace
}  // namespace sr
