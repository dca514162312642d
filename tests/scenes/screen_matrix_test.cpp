// Every screen a player may have: the menu, the settings bar, a course's HUD, the finish table
// and the shell menu, rendered through the GL renderer at phone, laptop, hi-DPI and ultrawide
// sizes, in English at 100 % and in German, French and Russian (the longest translations) at
// 125 % and 150 %. Each button the moment offers must lie wholly on screen, be the thing a tap
// on its centre reaches, overlap no other, and be drawn: its pixels change when it is made
// invisible.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "app/app.h"
#include "app/frame_loop.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"

namespace sr {
namespace {

struct Screen {
  int width, height;  // points
  float ratio;
  int drawableW() const { return int(std::lround(float(width) * ratio)); }
  int drawableH() const { return int(std::lround(float(height) * ratio)); }
};
const Screen kScreens[] = {{1280, 720, 1.f}, {2560, 1440, 1.f}, {1920, 1080, 1.5f},
                           {390, 844, 3.f},  {2560, 1080, 1.f}, {800, 600, 1.f}};

struct Moment {
  const char* name;
  const char* scene;
  float seconds;
  bool autopilot;
  std::vector<std::string> presses;
  std::vector<std::string> buttons;  // scene ids the moment offers
  // Invisible tap areas (the page dots'): on screen, reached and apart, drawn by their parent.
  std::vector<std::string> hotAreas = {};
  // Texts a player must be able to read: wholly on screen and under no button.
  std::vector<std::string> labels = {};
};

std::vector<std::string> Dots() {
  std::vector<std::string> ids;
  for (int k = 0; k < 13; ++k) ids.push_back("slot" + std::to_string(k) + "_tap");
  return ids;
}

const Moment kMoments[] = {
    {"MenuFirstPage",
     "menu",
     1.f,
     false,
     {},
     {"arrow_left", "arrow_right", "level0", "link", "gear"},
     Dots(),
     {"title", "subtitle", "total_caption", "total", "page0/title"}},
    {"SettingsBarOpen",
     "menu",
     2.f,
     false,
     {"gear@0.5"},
     {"arrow_left", "arrow_right", "level0", "gear", "graphics", "sound", "comfort_flash", "comfort_shake",
      "comfort_vol", "comfort_sfx", "comfort_lang", "comfort_text", "comfort_palette", "comfort_aim"}},
    {"CourseHudMidRun", "course_01", 6.f, true, {}, {"hud_pause"}},
    {"FinishTable", "course_01", 56.f, true, {}, {"fin_reload", "fin_menu", "fin_rate"}},
    {"ShellMenu", "shell_menu", 2.f, false, {}, {"play", "more_apps", "rate"}},
};

// "page0/title" names the object "title" inside the instance "page0", as scene files do.
GameObject* ById(World& world, const std::string& id) {
  const auto slash = id.find('/');
  const std::string own = slash == std::string::npos ? id : id.substr(slash + 1);
  const std::string instance = slash == std::string::npos ? "" : id.substr(0, slash);
  for (const auto& o : world.objects()) {
    if (o->destroyed() || !o->activeInHierarchy() || o->sceneId() != own) continue;
    if (instance.empty()) return o.get();
    for (Transform* t = o->transform().parent(); t; t = t->parent())
      if (t->gameObject().sceneId() == instance) return o.get();
  }
  return nullptr;
}

// Every image and text at or below the object, so that it can be made invisible without its
// hooks running.
void Graphics(GameObject& o, std::vector<Color*>& out) {
  if (auto* im = o.GetComponent<Image>()) out.push_back(&im->color);
  if (auto* t = o.GetComponent<Text>()) out.push_back(&t->color);
  for (GameObject* c : o.transform().children()) Graphics(*c, out);
}

// The language and text size a moment is shown in.
struct Speech {
  const char* language;
  int textSize;
};
// French and German have the longest texts, Russian the widest letters. 125 % is a size of its
// own: a layout that wraps at 150 % may still clip or overlap a line at 125 %.
const Speech kSpeeches[] = {{"en", 100}, {"de", 125}, {"fr", 125}, {"ru", 125}, {"de", 150}, {"fr", 150}, {"ru", 150}};

class ScreenMatrix : public ::testing::TestWithParam<std::tuple<Moment, Speech>> {
 protected:
  static void SetUpTestSuite() {
    int w = 0, h = 0;
    for (const Screen& s : kScreens) w = std::max(w, s.drawableW()), h = std::max(h, s.drawableH());
    Window::Options o;
    o.width = w;
    o.height = h;
    o.hidden = true;
    o.resizable = false;
    o.vsync = false;
    std::string error;
    window_ = OpenWindow(o, error).release();
    ASSERT_TRUE(window_) << error;
    renderer_ = CreateGLRenderer(error).release();
    ASSERT_TRUE(renderer_) << error;
  }
  static void TearDownTestSuite() {
    delete renderer_;
    delete window_;
    renderer_ = nullptr;
    window_ = nullptr;
  }
  static Window* window_;
  static Renderer* renderer_;
};
Window* ScreenMatrix::window_ = nullptr;
Renderer* ScreenMatrix::renderer_ = nullptr;

TEST_P(ScreenMatrix, EveryButtonOnOfferIsOnScreenUncoveredApartAndDrawn) {
  ASSERT_TRUE(renderer_);
  const Moment& m = std::get<0>(GetParam());
  const Speech& speech = std::get<1>(GetParam());
  AudioSystem::Init(AudioBackend::Null);
  Options opt;
  opt.language = speech.language;
  opt.textSize = speech.textSize;
  opt.scene = m.scene;
  opt.headless = true;
  opt.memoryPrefs = true;
  opt.autopilot = m.autopilot;
  opt.presses = m.presses;
  opt.answer = "Ok";
  opt.offline = true;
  std::string error;
  auto world = MakeGameWorld(opt, error);
  ASSERT_TRUE(world) << error;
  ASSERT_TRUE(PrepareRun(*world, opt, error)) << error;
  FixedClock clock(60.f, int64_t(m.seconds * 60.f));
  RunFrames(*world, clock, LoopStop{});

  // Buttons first, then the hot areas: both are tapped; only the buttons are checked as drawn.
  std::vector<std::string> tapped = m.buttons;
  tapped.insert(tapped.end(), m.hotAreas.begin(), m.hotAreas.end());
  std::vector<GameObject*> buttons, labels;
  for (const std::string& id : tapped) {
    GameObject* b = ById(*world, id);
    ASSERT_TRUE(b) << m.name << ": no active \"" << id << "\"";
    buttons.push_back(b);
  }
  for (const std::string& id : m.labels) {
    GameObject* l = ById(*world, id);
    ASSERT_TRUE(l) << m.name << ": no active \"" << id << "\"";
    labels.push_back(l);
  }
  auto rectOf = [](GameObject& o, Vec2 screen) {
    Canvas* canvas = UiSystem::CanvasOf(o);
    return o.GetComponent<RectTransform>()->ScreenRect(UiSystem::CanvasSize(*canvas, screen)) *
           UiSystem::Scale(*canvas, screen);
  };
  auto overlap = [](const Vec4& a, const Vec4& c) {
    float ox = std::min(a.x + a.z, c.x + c.z) - std::max(a.x, c.x);
    float oy = std::min(a.y + a.w, c.y + c.w) - std::max(a.y, c.y);
    return ox > 1.f && oy > 1.f;
  };
  std::vector<uint8_t> shown, hidden;
  for (const Screen& s : kScreens) {
    const int w = s.drawableW(), h = s.drawableH();
    const std::string at = std::string(m.name) + " at " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                           "@" + std::to_string(s.ratio).substr(0, 3);
    world->input().screenSize = Vec2(float(w), float(h));
    world->input().pixelRatio = s.ratio;
    std::vector<Vec4> rects;  // drawable pixels
    const Vec2 screen{float(w), float(h)};
    auto onScreen = [&](const Vec4& r) {
      return r.x >= -1.f && r.y >= -1.f && r.x + r.z <= float(w) + 1.f && r.y + r.w <= float(h) + 1.f;
    };
    for (size_t i = 0; i < buttons.size(); ++i) {
      GameObject& b = *buttons[i];
      const std::string& id = tapped[i];
      ASSERT_TRUE(UiSystem::CanvasOf(b)) << at << ": " << id;
      Vec4 r = rectOf(b, screen);
      rects.push_back(r);
      EXPECT_TRUE(onScreen(r)) << at << ": \"" << id << "\" reaches past the screen: " << r.x << "," << r.y << " "
                               << r.z << "x" << r.w;
      EXPECT_EQ(WhyNotPressable(*world, b), "") << at << ": \"" << id << "\"";
    }
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j)
        EXPECT_FALSE(overlap(rects[i], rects[j])) << at << ": \"" << tapped[i] << "\" overlaps \"" << tapped[j] << "\"";
    for (size_t k = 0; k < labels.size(); ++k) {
      Vec4 r = rectOf(*labels[k], screen);
      EXPECT_TRUE(onScreen(r)) << at << ": the text \"" << m.labels[k] << "\" reaches past the screen";
      for (size_t i = 0; i < rects.size(); ++i)
        EXPECT_FALSE(overlap(r, rects[i]))
            << at << ": \"" << tapped[i] << "\" covers the text \"" << m.labels[k] << "\"";
    }

    renderer_->Render(*world, w, h);
    ASSERT_TRUE(renderer_->ReadPixels(w, h, shown)) << at;
    std::vector<Color*> colours;
    for (size_t i = 0; i < m.buttons.size(); ++i) Graphics(*buttons[i], colours);
    std::vector<float> alphas;
    for (Color* c : colours) alphas.push_back(c->a), c->a = 0.f;
    renderer_->Render(*world, w, h);
    ASSERT_TRUE(renderer_->ReadPixels(w, h, hidden)) << at;
    for (size_t k = 0; k < colours.size(); ++k) colours[k]->a = alphas[k];

    for (size_t i = 0; i < m.buttons.size(); ++i) {
      const Vec4& r = rects[i];
      const int x0 = std::clamp(int(r.x), 0, w), x1 = std::clamp(int(r.x + r.z), 0, w);
      const int y0 = std::clamp(int(r.y), 0, h), y1 = std::clamp(int(r.y + r.w), 0, h);
      double diff = 0.0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          for (int ch = 0; ch < 3; ++ch) {
            size_t k = (size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(ch);
            diff += std::abs(int(shown[k]) - int(hidden[k]));
          }
      const double pixels = double(std::max(1, (x1 - x0) * (y1 - y0)));
      EXPECT_GT(diff / (pixels * 3.0), 8.0) << at << ": \"" << m.buttons[i] << "\" is not drawn (its rect "
                                            << "looks the same without it)";
    }
  }
  world->Quit();
}

INSTANTIATE_TEST_SUITE_P(Moments, ScreenMatrix,
                         ::testing::Combine(::testing::ValuesIn(kMoments), ::testing::ValuesIn(kSpeeches)),
                         [](const auto& p) {
                           const Speech& sp = std::get<1>(p.param);
                           return std::string(std::get<0>(p.param).name) + "_" + sp.language +
                                  std::to_string(sp.textSize);
                         });

}  // namespace
}  // namespace sr
