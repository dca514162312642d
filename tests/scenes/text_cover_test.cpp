// No text a player must read is drawn over: at every moment a player sees (the menu with the
// settings bar shut and open, a course's HUD, the pause table, the game over, the finish table,
// the shell scenes), on the phone, tablet, laptop, hi-DPI and ultrawide screens, in every
// language at every text size, each text's inked box (its lines as the renderer lays them out)
// is crossed by no image drawn after it, nor by another text's inked box. A text on its own
// button or panel is meant: the images of a text's ancestors never count. Nor does anything
// under a screen-wide cover, which sets the whole layer back on purpose (the pause table's
// dimmer over the HUD and a room's hint).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/frame_loop.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/texts.h"
#include "platform/core/world.h"
#include "platform/render/backend/ui_atlas.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"
#include "run/SystemKilling.h"

namespace sr {
namespace {

struct Screen {
  int width, height;  // points
  float ratio;
};
const Screen kScreens[] = {{1280, 720, 1.f}, {2560, 1440, 1.f}, {1920, 1080, 1.5f}, {1440, 900, 2.f},
                           {390, 844, 3.f},  {768, 1024, 2.f},  {2560, 1080, 1.f},  {800, 600, 1.f}};

struct Moment {
  const char* name;
  const char* scene;
  float seconds;
  bool autopilot;
  std::vector<std::string> presses;
  // Texts the moment shows for sure (its table's title): a moment that never came checks nothing.
  std::vector<std::string> shows;
  bool tip = false;  // the game over's tip shows whatever the hits
};
const Moment kMoments[] = {
    {"Menu", "menu", 1.f, false, {}, {"title", "total_caption"}},
    {"MenuSettingsBarOpen", "menu", 2.f, false, {"gear@0.5"}, {"comfort_lang_label", "comfort_vol_label"}},
    {"CourseHud", "course_01", 6.f, true, {}, {"hud_bar_label"}},
    {"TutorialHud", "course_tutorial", 6.f, true, {}, {"hud_bar_label"}},
    {"Pause", "course_01", 4.f, false, {"hud_pause@3"}, {"pause_title"}},
    {"GameOver", "course_01", 24.f, false, {}, {"go_reason", "go_best", "go_new_best", "go_tip"}, true},
    {"FinishTable", "course_01", 56.f, true, {}, {"fin_title", "fin_best"}},
    {"ShellMenu", "shell_menu", 2.f, false, {}, {"play_label"}},
    {"ShellGameplay", "shell_gameplay", 2.f, false, {}, {"timer_text"}},
};

// One thing drawn, in drawable pixels (y down), and the object that draws it.
struct Drawn {
  GameObject* object;
  Vec4 box;
  bool text;
  bool cover = false;  // a screen-wide image: a dimmer or a backdrop over the layer under it
};

bool Crosses(const Vec4& a, const Vec4& b) {
  const float ox = std::min(a.x + a.z, b.x + b.z) - std::max(a.x, b.x);
  const float oy = std::min(a.y + a.w, b.y + b.w) - std::max(a.y, b.y);
  return ox > 1.f && oy > 1.f;
}

bool IsAncestor(const GameObject& maybe, const GameObject& of) {
  for (Transform* t = of.transform().parent(); t; t = t->parent())
    if (&t->gameObject() == &maybe) return true;
  return false;
}

std::string PathOf(const GameObject& o) {
  std::string out = o.sceneId();
  for (Transform* t = o.transform().parent(); t; t = t->parent())
    if (!t->gameObject().sceneId().empty()) out = t->gameObject().sceneId() + "/" + out;
  return out;
}

// Everything the UI walk draws, in the renderer's order, as the renderer sizes and places it.
std::vector<Drawn> DrawnOf(World& world, UiAtlas& atlas, Vec2 screen) {
  std::vector<Drawn> out;
  UiTexts& texts = TextsOf(world);
  std::string scratch;
  for (Canvas* canvas : UiOf(world).Canvases()) {
    const float scale = UiSystem::Scale(*canvas, screen);
    UiSystem::WalkLaidOut(*canvas, screen / scale, [&](const UiSystem::Element& e) {
      const Vec4 r = e.rect * scale;
      if (r.z <= 0.f || r.w <= 0.f) return;
      const bool onScreen = r.x < screen.x && r.y < screen.y && r.x + r.z > 0.f && r.y + r.w > 0.f;
      if (!onScreen) return;
      // Faint images (a glow, a shade) and decorations leave what is under them readable; a
      // faint one over the whole screen is a modal table's dimmer all the same.
      if (Image* im = e.image; im && im->enabled() && !im->effect && (!im->filled || im->fillAmount > 0.f)) {
        const bool cover = im->color.a > 0.2f && r.z * r.w >= 0.95f * screen.x * screen.y;
        if (cover || im->color.a >= 0.5f) out.push_back(Drawn{&e.object, r, false, cover});
      }
      if (Text* tx = e.text; tx && tx->enabled() && tx->color.a > 0.1f && !tx->text.empty()) {
        const std::string& shown = texts.Show(tx->text, scratch);
        const int px = std::max(1, int(std::lround(float(tx->fontSize) * scale * e.textScale * texts.textScale())));
        UiAtlas::TextExtent ext = atlas.Fit(shown, px, r);
        if (atlas.full()) {
          atlas.Reset();
          ext = atlas.Fit(shown, px, r);
        }
        if (ext.width <= 0) return;
        float x = r.x;
        if (tx->alignment == 1) x = r.x + (r.z - float(ext.width)) * 0.5f;
        if (tx->alignment == 2) x = r.x + r.z - float(ext.width);
        const float y = r.y + (r.w - float(ext.height)) * 0.5f;
        out.push_back(Drawn{&e.object, Vec4(x, y, float(ext.width), float(ext.inkHeight)), true});
      }
    });
  }
  return out;
}

class TextCover : public ::testing::TestWithParam<Moment> {};

TEST_P(TextCover, NoTextIsDrawnOverInAnyLanguageAtAnyTextSize) {
  const Moment& m = GetParam();
  UiAtlas atlas;
  std::string error;
  ASSERT_TRUE(atlas.OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", error)) << error;
  AudioSystem::Init(AudioBackend::Null);
  Options opt;
  opt.scene = m.scene;
  opt.headless = true;
  opt.memoryPrefs = true;
  opt.autopilot = m.autopilot;
  opt.presses = m.presses;
  opt.answer = "Ok";
  opt.offline = true;
  opt.textSize = 150;
  auto world = MakeGameWorld(opt, error);
  ASSERT_TRUE(world) << error;
  ASSERT_TRUE(PrepareRun(*world, opt, error)) << error;
  if (m.tip) {
    auto* run = world->FindComponent<SystemKilling>();
    ASSERT_TRUE(run);
    run->TipMaxHits = 1000;
  }
  FixedClock clock(60.f, int64_t(m.seconds * 60.f));
  RunFrames(*world, clock, LoopStop{});

  std::vector<std::string> problems;
  // A layout that holds at 150 % may still meet at 125 %, where a line wraps elsewhere.
  for (int size : {100, 125, 150}) {
    for (const std::string& code : LanguageCodes()) {
      ASSERT_TRUE(TextsOf(*world).SetLanguage(code, error)) << error;
      TextsOf(*world).SetTextSize(size);
      for (const Screen& s : kScreens) {
        const Vec2 screen(std::round(float(s.width) * s.ratio), std::round(float(s.height) * s.ratio));
        world->input().screenSize = screen;
        world->input().pixelRatio = s.ratio;
        const std::vector<Drawn> drawn = DrawnOf(*world, atlas, screen);
        for (const std::string& id : m.shows)
          EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                                  [&](const Drawn& d) { return d.text && d.object->sceneId() == id; }))
              << m.name << " " << s.width << "x" << s.height << ": \"" << id << "\" is not shown";
        // The last screen-wide cover: what lies under it is set back on purpose.
        size_t from = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
          if (drawn[i].cover) from = i;
        for (size_t i = from; i < drawn.size(); ++i) {
          if (!drawn[i].text) continue;
          GameObject& text = *drawn[i].object;
          for (size_t j = i + 1; j < drawn.size(); ++j) {
            const Drawn& over = drawn[j];
            if (over.object == &text || IsAncestor(*over.object, text)) continue;
            if (!Crosses(drawn[i].box, over.box)) continue;
            std::string scratch;
            problems.push_back(std::string(m.name) + " " + code + " " + std::to_string(size) + "% " +
                               std::to_string(s.width) + "x" + std::to_string(s.height) + "@" +
                               std::to_string(s.ratio).substr(0, 3) + ": the " + (over.text ? "text \"" : "image \"") +
                               PathOf(*over.object) + "\" covers \"" + PathOf(text) + "\" (" +
                               TextsOf(*world).Show(text.GetComponent<Text>()->text, scratch) + ")");
          }
        }
      }
    }
  }
  std::string all;
  for (size_t k = 0; k < problems.size() && k < 60; ++k) all += problems[k] + "\n";
  EXPECT_TRUE(problems.empty()) << problems.size() << " texts are drawn over:\n" << all;
  world->Quit();
}

// A finger needs 44 points each way: every button of the open settings bar is that large on
// every screen above, at every text size (a bar laid out for a tablet held upright shrinks to
// 27 points on a phone).
TEST(SettingsBar, EveryButtonIsLargeEnoughToTouchOnEveryScreen) {
  AudioSystem::Init(AudioBackend::Null);
  Options opt;
  opt.scene = "menu";
  opt.headless = true;
  opt.memoryPrefs = true;
  opt.presses = {"gear@0.5"};
  opt.answer = "Ok";
  opt.offline = true;
  std::string error;
  auto world = MakeGameWorld(opt, error);
  ASSERT_TRUE(world) << error;
  ASSERT_TRUE(PrepareRun(*world, opt, error)) << error;
  FixedClock clock(60.f, 120);
  RunFrames(*world, clock, LoopStop{});
  GameObject* bar = world->Find("SettingsBar");
  ASSERT_TRUE(bar);
  for (const Screen& s : kScreens) {
    const Vec2 screen(std::round(float(s.width) * s.ratio), std::round(float(s.height) * s.ratio));
    world->input().screenSize = screen;
    world->input().pixelRatio = s.ratio;
    int buttons = 0;
    for (Canvas* canvas : UiOf(*world).Canvases()) {
      const float scale = UiSystem::Scale(*canvas, screen);
      UiSystem::WalkLaidOut(*canvas, screen / scale, [&](const UiSystem::Element& e) {
        if (!e.object.GetComponent<Button>() || !IsAncestor(*bar, e.object)) return;
        ++buttons;
        const Vec4 points = e.rect * scale / s.ratio;
        EXPECT_GE(points.z, 44.f) << s.width << "x" << s.height << "@" << s.ratio << ": " << PathOf(e.object);
        EXPECT_GE(points.w, 44.f) << s.width << "x" << s.height << "@" << s.ratio << ": " << PathOf(e.object);
        EXPECT_GE(points.x, 0.f) << s.width << "x" << s.height << ": " << PathOf(e.object) << " is off screen";
        EXPECT_LE((points.x + points.z) * s.ratio, screen.x + 0.5f)
            << s.width << "x" << s.height << ": " << PathOf(e.object) << " is off screen";
      });
    }
    EXPECT_EQ(buttons, 10) << s.width << "x" << s.height << ": the bar's buttons are not all shown";
  }
  world->Quit();
}

INSTANTIATE_TEST_SUITE_P(Moments, TextCover, ::testing::ValuesIn(kMoments),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sr
