// The HUD over real scenery: screenshots of every course at several moments of an autopilot
// run, the plates behind the HUD's texts and icons probed where nothing is drawn on them, and
// the texts' contrast taken against the brightest of those pixels.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/course_world.h"
#include "platform/core/world.h"
#include "run/Finish.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Courses() { return ShippedCourseScenes(); }

float Linear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float Luminance(float r, float g, float b) { return 0.2126f * Linear(r) + 0.7152f * Linear(g) + 0.0722f * Linear(b); }
float Contrast(float la, float lb) { return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f); }

struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  // Luminance of the brightest pixel in a rect (x, y, width, height; y down).
  float Brightest(int x, int y, int rw, int rh) const {
    float best = 0.f;
    for (int j = y; j < y + rh; ++j)
      for (int i = x; i < x + rw; ++i) {
        const unsigned char* p = &rgba[size_t(j * w + i) * 4];
        best = std::max(best, Luminance(p[0] / 255.f, p[1] / 255.f, p[2] / 255.f));
      }
    return best;
  }
};

bool TakeShot(const std::string& scene, double seconds, Shot& out) {
  static int n = 0;
  fs::path dir =
      fs::temp_directory_path() / ("sr_hud_contrast_" + std::to_string(getpid()) + "_" + std::to_string(n++));
  fs::create_directories(dir);
  std::string png = (dir / "shot.png").string();
  // The picture is what is checked here. Under the sanitizers, the leak check at exit of a run
  // with the software GL driver's threads up sometimes crashes its own tracer (exit 1 with no
  // leak found), so it is left to the tests that look for leaks.
  std::string cmd = std::string("env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ASAN_OPTIONS=detect_leaks=0 '") +
                    SR_SHARDRUN_EXE + "' --screenshot '" + png + "' --seconds " + std::to_string(seconds) +
                    " --scene " + scene + " --autopilot --answer Ok --data-dir '" + (dir / "data").string() +
                    "' >/dev/null 2>&1";
  bool ok = std::system(cmd.c_str()) == 0;
  int channels = 0;
  unsigned char* data = ok ? stbi_load(png.c_str(), &out.w, &out.h, &channels, 4) : nullptr;
  if (data) {
    out.rgba.assign(data, data + size_t(out.w) * size_t(out.h) * 4);
    stbi_image_free(data);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return data != nullptr;
}

// Strips of the two HUD plates (at the 1280 x 720 the shots are taken at) where no text, bar
// or icon is drawn, so what shows there is the plate over the scenery behind it.
struct Strip {
  const char* where;
  int x, y, w, h;
};
const Strip kStrips[] = {
    {"reserve plate, left edge", 17, 14, 12, 94},
    {"reserve plate, under the label", 17, 103, 350, 7},
    {"percent plate, left edge", 928, 14, 30, 80},
    {"percent plate, bottom edge", 928, 91, 250, 4},
};

// The HUD's texts and icons as drawn: white (percent, pause, "RESERVE") and the pale green
// of "+ REFILL".
const struct {
  const char* what;
  float r, g, b;
} kInk[] = {{"white text and icons", 1.f, 1.f, 1.f}, {"+ REFILL", 0.75f, 1.f, 0.82f}};

class HudContrast : public ::testing::TestWithParam<std::string> {};

TEST_P(HudContrast, HudTextsKeepFourAndAHalfToOneOverTheBrightestSceneryBehindThem) {
  for (double at : {2.5, 6.0, 10.0}) {
    SCOPED_TRACE("at " + std::to_string(at) + " s");
    Shot shot;
    ASSERT_TRUE(TakeShot(GetParam(), at, shot));
    ASSERT_EQ(shot.w, 1280);
    ASSERT_EQ(shot.h, 720);
    for (const Strip& s : kStrips) {
      float behind = shot.Brightest(s.x, s.y, s.w, s.h);
      for (const auto& ink : kInk)
        EXPECT_GE(Contrast(Luminance(ink.r, ink.g, ink.b), behind), 4.5f) << ink.what << " over the " << s.where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Courses, HudContrast, ::testing::ValuesIn(Courses()), [](const auto& p) { return p.param; });

TEST(HudAtTheFinish, NothingOfTheHudPeeksOutFromBehindTheFinishTable) {
  auto world = HeadlessCourse("course_01");
  ASSERT_TRUE(world);
  auto finishes = world->FindComponents<Finish>();
  ASSERT_FALSE(finishes.empty());
  // What the finish puts away takes the ring, its "+ REFILL" and both plates with it.
  GameObject* bar = finishes[0]->Fon1.get();
  GameObject* percent = finishes[0]->Fon2.get();
  ASSERT_TRUE(bar && percent);
  int checked = 0;
  for (auto& o : world->objects()) {
    const std::string& n = o->name();
    if (n != "ReservePlate" && n != "PercentPlate" && n != "ReservePulse" && n != "ReservePulseLabel") continue;
    ++checked;
    bool under = false;
    for (Transform* t = &o->transform(); t; t = t->parent())
      under = under || &t->gameObject() == bar || &t->gameObject() == percent;
    EXPECT_TRUE(under) << n << " stays up when the finish hides the bar and the percent";
  }
  EXPECT_EQ(checked, 4);
}

}  // namespace
}  // namespace sr
