// Canvas layout, taps over UI, and buttons bound to operations by name.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"

namespace sr {
namespace {

// A component with operations a button can call, and a tap counter for world taps.
class Counter : public Component {
 public:
  static const char* KindName() { return "UiTestCounter"; }
  static void Describe(Fields<Counter>& f) { f.Operation("Bump", &Counter::Bump).Operation("Reset", &Counter::Reset); }
  void Bump() { ++bumps; }
  void Reset() { bumps = 0; }
  int bumps = 0;
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      RegisterUiComponents();
      Registry::Get().Register<Counter>();
      return true;
    }();
    (void)registered;
    world.input().screenSize = Vec2(1280.f, 720.f);
    InstallUi(world);
    canvasObj = &world.CreateObject("Canvas");
    canvas = &canvasObj->AddComponent<Canvas>();
  }
  // An element under `parent` (the canvas by default) with a rect at the given anchor.
  GameObject& Element(const char* name, Vec3 anchor, Vec3 pos, float w, float h, GameObject* parent = nullptr) {
    GameObject& o = world.CreateObject(name, parent ? parent : canvasObj);
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.anchoredPosition = pos;
    rt.width = w;
    rt.height = h;
    return o;
  }
  World world;
  GameObject* canvasObj = nullptr;
  Canvas* canvas = nullptr;
};

struct RectCase {
  const char* name;
  Vec3 anchorMin, anchorMax, pivot, pos;
  float w, h;
  Vec4 expected;  // x, y (top-left, y down), w, h in canvas units
};

class RectLayout : public UiTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectLayout, PlacesTheRectInCanvasUnits) {
  const RectCase& c = GetParam();
  GameObject& o = world.CreateObject("rect", canvasObj);
  auto& rt = o.AddComponent<RectTransform>();
  rt.anchorMin = c.anchorMin;
  rt.anchorMax = c.anchorMax;
  rt.pivot = c.pivot;
  rt.anchoredPosition = c.pos;
  rt.width = c.w;
  rt.height = c.h;
  Vec4 r = rt.ScreenRect(Vec2(1280.f, 720.f));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], c.expected[i], 1e-3f) << c.name << " component " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, RectLayout,
    ::testing::Values(
        RectCase{"centre", {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0, 0}, 100, 50, {590, 335, 100, 50}},
        RectCase{"top_left_pivot", {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {30, -20, 0}, 200, 40, {30, 20, 200, 40}},
        RectCase{"bottom_right", {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-10, 10, 0}, 50, 50, {1220, 660, 50, 50}},
        RectCase{"y_is_up", {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0, 100, 0}, 10, 10, {635, 255, 10, 10}},
        RectCase{
            "stretched_with_inset", {0, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, {0, 0, 0}, -20, -20, {10, 10, 1260, 700}},
        RectCase{
            "stretched_width_only", {0, 0.5f, 0}, {1, 0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0, 0}, 0, 30, {0, 345, 1280, 30}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UiTest, ChildRectsFollowTheirParentAndItsScale) {
  GameObject& panel = Element("panel", {0.5f, 0.5f, 0}, {0, 0, 0}, 400, 200);
  auto* prt = panel.GetComponent<RectTransform>();
  GameObject& child = Element("child", {0, 0, 0}, {0, 0, 0}, 40, 20, &panel);
  child.GetComponent<RectTransform>()->pivot = Vec3(0, 0, 0);
  Vec4 r = child.GetComponent<RectTransform>()->ScreenRect(Vec2(1280, 720));
  EXPECT_NEAR(r.x, 440.f, 1e-3f);  // the panel's left edge
  EXPECT_NEAR(r.y, 440.f, 1e-3f);  // its bottom edge minus the child's height
  // Halving the panel's scale shrinks the child about the panel's pivot (the screen centre).
  panel.transform().SetLocalScale(Vec3(0.5f, 0.5f, 1.f));
  r = child.GetComponent<RectTransform>()->ScreenRect(Vec2(1280, 720));
  EXPECT_NEAR(r.x, 540.f, 1e-3f);
  EXPECT_NEAR(r.z, 20.f, 1e-3f);
  EXPECT_NEAR(r.w, 10.f, 1e-3f);
  // The panel's width is what games animate: the child's anchor follows the new edge.
  panel.transform().SetLocalScale(Vec3(1.f));
  prt->width = 600;
  r = child.GetComponent<RectTransform>()->ScreenRect(Vec2(1280, 720));
  EXPECT_NEAR(r.x, 340.f, 1e-3f);
}

// The drawing walk places each rect from its parent's as it goes down; it must find the same
// elements in the same order, with the very rects ScreenRect works out from the canvas up.
TEST_F(UiTest, LaidOutWalkMatchesWalkAndScreenRect) {
  canvasObj->AddComponent<RectTransform>();
  canvasObj->AddComponent<Image>();
  GameObject& panel = Element("panel", {0.2f, 0.3f, 0}, {13.3f, -7.1f, 0}, 401.7f, 203.1f);
  panel.transform().SetLocalScale(Vec3(0.73f, 1.31f, 1.f));
  panel.transform().SetLocalPosition(Vec3(5.5f, 2.25f, 0.f));
  panel.AddComponent<Text>().text = "panel";
  GameObject& stretched = Element("stretched", {0, 0, 0}, {0, 0, 0}, -12.5f, -3.7f, &panel);
  stretched.GetComponent<RectTransform>()->anchorMax = Vec3(1, 1, 0);
  stretched.GetComponent<RectTransform>()->pivot = Vec3(0.1f, 0.9f, 0);
  stretched.transform().SetLocalScale(Vec3(-0.5f, 0.8f, 1.f));  // mirrored: the rect's corners swap
  Element("leaf", {1, 0, 0}, {-3.3f, 4.4f, 0}, 17.f, 9.f, &stretched).AddComponent<Image>();
  // No rect of its own: its children are placed in the whole canvas.
  GameObject& group = world.CreateObject("group", &panel);
  Element("grouped", {0.7f, 0.2f, 0}, {1.1f, 2.2f, 0}, 30.f, 10.f, &group).AddComponent<Image>();
  // Left to their own walk, and out of this one with everything under them.
  GameObject& nested = Element("nested", {0.5f, 0.5f, 0}, {0, 0, 0}, 50, 50, &panel);
  nested.AddComponent<Canvas>();
  Element("underNested", {0.5f, 0.5f, 0}, {0, 0, 0}, 5, 5, &nested);
  GameObject& off = Element("off", {0.5f, 0.5f, 0}, {0, 0, 0}, 5, 5, &panel);
  Element("underOff", {0.5f, 0.5f, 0}, {0, 0, 0}, 5, 5, &off);
  off.SetActive(false);
  // A kind derived from Image is still the object's image.
  struct Tinted : Image {};
  GameObject& tinted = Element("tinted", {0.5f, 0.5f, 0}, {0, 0, 0}, 8, 8);
  Image& derived = tinted.AddComponent<Tinted>();
  tinted.AddComponent<Image>();

  const Vec2 size(1311.f, 707.f);
  struct Seen {
    GameObject* object;
    Image* image;
    Text* text;
    Vec4 rect;
  };
  std::vector<Seen> walked, laidOut;
  UiSystem::Walk(*canvas, [&](GameObject& o, RectTransform& rt) {
    walked.push_back({&o, o.GetComponent<Image>(), o.GetComponent<Text>(), rt.ScreenRect(size)});
  });
  UiSystem::WalkLaidOut(*canvas, size, [&](const UiSystem::Element& e) {
    EXPECT_EQ(&e.rectTransform, e.object.GetComponent<RectTransform>());
    laidOut.push_back({&e.object, e.image, e.text, e.rect});
  });
  ASSERT_EQ(laidOut.size(), walked.size());
  EXPECT_EQ(walked.size(), 6u);  // canvas, panel, stretched, leaf, grouped, tinted
  for (size_t i = 0; i < walked.size(); ++i) {
    const std::string& name = walked[i].object->name();
    EXPECT_EQ(laidOut[i].object, walked[i].object) << i;
    EXPECT_EQ(laidOut[i].image, walked[i].image) << name;
    EXPECT_EQ(laidOut[i].text, walked[i].text) << name;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(laidOut[i].rect[k], walked[i].rect[k]) << name << " component " << k;
  }
  EXPECT_EQ(laidOut.back().image, &derived);
}

TEST_F(UiTest, CanvasScalesWithTheWindow) {
  EXPECT_FLOAT_EQ(UiSystem::Scale(*canvas, Vec2(1280, 720)), 1.f);
  EXPECT_FLOAT_EQ(UiSystem::Scale(*canvas, Vec2(2560, 1440)), 2.f);
  // The reference size is always in view: a wider screen shows more canvas units across, a
  // taller one more down, and neither shows fewer than the reference either way.
  struct Case {
    Vec2 screen, canvas;
  } cases[] = {{{2560, 720}, {2560, 720}},        // 32:9
               {{2560, 1080}, {1706.67f, 720}},   // 21:9
               {{1170, 2532}, {1280, 2770.05f}},  // a phone in portrait
               {{800, 600}, {1280, 960}}};
  for (const Case& c : cases) {
    Vec2 size = UiSystem::CanvasSize(*canvas, c.screen);
    EXPECT_NEAR(size.x, c.canvas.x, 0.1f) << c.screen.x << "x" << c.screen.y;
    EXPECT_NEAR(size.y, c.canvas.y, 0.1f) << c.screen.x << "x" << c.screen.y;
  }
}

// A card with a portrait arrangement and a label inside it: on a tall canvas both move and
// grow together (the tap follows what is drawn), on a wide one the arrangement is ignored.
TEST_F(UiTest, APortraitArrangementAppliesOnlyToATallCanvasAndCarriesItsChildren) {
  GameObject& card = Element("card", {0.5f, 0.5f, 0}, {0, 0, 0}, 200, 100);
  auto& rt = *card.GetComponent<RectTransform>();
  rt.portrait = true;
  rt.portraitPosition = Vec3(0, 300, 0);
  rt.portraitScale = 2.f;
  GameObject& label = Element("label", {0.5f, 0.5f, 0}, {50, 0, 0}, 40, 20, &card);
  label.AddComponent<Image>();

  const Vec2 wide(1706.67f, 720.f), tall(1280.f, 2770.f);
  Vec4 r = rt.ScreenRect(wide);
  EXPECT_NEAR(r.z, 200.f, 1e-3f);
  EXPECT_NEAR(r.y, 360.f - 50.f, 1e-3f);
  r = rt.ScreenRect(tall);
  EXPECT_NEAR(r.z, 400.f, 1e-3f);
  EXPECT_NEAR(r.w, 200.f, 1e-3f);
  EXPECT_NEAR(r.y + r.w * 0.5f, 1385.f - 300.f, 1e-3f) << "300 units above the centre";
  Vec4 l = label.GetComponent<RectTransform>()->ScreenRect(tall);
  EXPECT_NEAR(l.z, 80.f, 1e-3f) << "the child grows with it";
  EXPECT_NEAR(l.x + l.z * 0.5f, 640.f + 100.f, 1e-3f) << "and keeps its place in it, scaled";

  float textScale = 0.f;
  UiSystem::WalkLaidOut(*canvas, tall, [&](const UiSystem::Element& e) {
    if (&e.object == &label) textScale = e.textScale;
  });
  EXPECT_FLOAT_EQ(textScale, 2.f) << "texts inside are rasterised larger, not stretched";

  // The tap lands where the label is drawn on a phone held upright.
  world.input().screenSize = Vec2(1170.f, 2532.f);
  Vec2 centre((l.x + l.z * 0.5f) / tall.x, (l.y + l.w * 0.5f) / tall.y);
  EXPECT_EQ(UiOf(world).HitTest(centre), &label);
}

// A bar of 64-unit buttons asking 0.7 points a unit: on a phone held upright (390 points over
// 1280 units) it grows to reach them, with its portrait size and its children; where a unit
// is already large enough (a laptop, a tablet upright with its own portrait scale) it keeps its
// size; an animated scale (the bar folding open) is not made up for.
TEST_F(UiTest, ARectGrowsToItsLeastPointsPerUnitOnlyWhereItFallsShort) {
  GameObject& bar = Element("bar", {0.5f, 0.f, 0}, {0, 0, 0}, 900, 140);
  auto& rt = *bar.GetComponent<RectTransform>();
  rt.pivot = Vec3(0.5f, 0.f, 0);
  rt.portrait = true;
  rt.portraitScale = 1.2f;
  rt.portraitSize = Vec3(549, 296, 0);
  rt.minUnitPoints = 0.7f;
  GameObject& button = Element("button", {0.5f, 0.5f, 0}, {0, 0, 0}, 64, 64, &bar);
  auto& brt = *button.GetComponent<RectTransform>();
  struct Case {
    Vec2 pixels;
    float ratio;
    float barWidth, buttonPoints;  // canvas units; points
  };
  const Case cases[] = {
      {{1280, 720}, 1.f, 900.f, 64.f},                              // a laptop: as written
      {{800, 600}, 1.f, 900.f * 1.12f, 44.8f},                      // a small window grows a little
      {{1536, 2048}, 2.f, 549.f * 1.2f, 64.f * 1.2f * 0.6f},        // a tablet upright: its portrait scale
      {{1170, 2532}, 3.f, 549.f * 0.7f / (390.f / 1280.f), 44.8f},  // a phone upright
  };
  for (const Case& c : cases) {
    world.input().screenSize = c.pixels;
    world.input().pixelRatio = c.ratio;
    const float scale = UiSystem::Scale(*canvas, c.pixels);
    const Vec2 units = c.pixels / scale;
    const Vec4 r = rt.ScreenRect(units);
    EXPECT_NEAR(r.z, c.barWidth, 0.5f) << c.pixels.x << "x" << c.pixels.y;
    EXPECT_NEAR(units.y - (r.y + r.w), 0.f, 1e-2f) << "it grows about its pivot, at the foot";
    const Vec4 b = brt.ScreenRect(units) * scale / c.ratio;
    EXPECT_NEAR(b.w, c.buttonPoints, 0.05f) << c.pixels.x << "x" << c.pixels.y;
    EXPECT_NEAR(b.z, c.buttonPoints, 0.05f) << c.pixels.x << "x" << c.pixels.y;
  }
  // Half folded, it is half as wide as open: the fold is not grown back.
  bar.transform().SetLocalScale(Vec3(0.5f, 1.f, 1.f));
  const Vec2 phone(1170.f, 2532.f);
  const Vec2 units = phone / UiSystem::Scale(*canvas, phone);
  EXPECT_NEAR(rt.ScreenRect(units).z, 0.5f * 549.f * 0.7f / (390.f / 1280.f), 0.5f);
}

TEST_F(UiTest, ATapOverAButtonCallsItsOperationAndIsTaken) {
  GameObject& target = world.CreateObject("target");
  auto& counter = target.AddComponent<Counter>();
  GameObject& b = Element("button", {0.5f, 0.5f, 0}, {0, 0, 0}, 200, 100);
  b.AddComponent<Image>();
  auto& button = b.AddComponent<Button>();
  button.target = Ref<GameObject>(&target);
  button.component = "UiTestCounter";
  button.operation = "Bump";

  UiSystem& ui = UiOf(world);
  EXPECT_TRUE(ui.HandleTap(world, Vec2(0.5f, 0.5f)));
  EXPECT_EQ(counter.bumps, 1);
  EXPECT_FALSE(ui.HandleTap(world, Vec2(0.1f, 0.1f)));  // beside it: the world's
  EXPECT_EQ(counter.bumps, 1);

  // Through the world's frame: the tap reaches the button at the input stage.
  world.TapScreen(Vec2(0.5f, 0.5f));
  world.Frame(0.016f);
  EXPECT_EQ(counter.bumps, 2);

  // An icon on the button passes the press to it.
  GameObject& icon = Element("icon", {0.5f, 0.5f, 0}, {0, 0, 0}, 40, 40, &b);
  icon.AddComponent<Image>();
  EXPECT_TRUE(ui.HandleTap(world, Vec2(0.5f, 0.5f)));
  EXPECT_EQ(counter.bumps, 3);
}

TEST_F(UiTest, OnlyInactiveObjectsAndDisabledComponentsLetTapsThrough) {
  GameObject& cover = Element("cover", {0.5f, 0.5f, 0}, {0, 0, 0}, 1280, 720);
  auto& image = cover.AddComponent<Image>();
  UiSystem& ui = UiOf(world);
  EXPECT_TRUE(ui.HandleTap(world, Vec2(0.3f, 0.3f)));

  struct Case {
    const char* what;
    std::function<void()> make, undo;
  };
  std::vector<Case> cases = {
      {"inactive object", [&] { cover.SetActive(false); }, [&] { cover.SetActive(true); }},
      {"not a raycast target", [&] { image.raycastTarget = false; }, [&] { image.raycastTarget = true; }},
      {"image disabled", [&] { image.SetEnabled(false); }, [&] { image.SetEnabled(true); }},
      {"canvas disabled", [&] { canvas->SetEnabled(false); }, [&] { canvas->SetEnabled(true); }},
  };
  for (auto& c : cases) {
    c.make();
    EXPECT_FALSE(ui.HandleTap(world, Vec2(0.3f, 0.3f))) << c.what;
    c.undo();
    EXPECT_TRUE(ui.HandleTap(world, Vec2(0.3f, 0.3f))) << c.what << " undone";
  }
  // A blocker faded to nothing, or an empty fill, still catches the tap: a transparent
  // game-over blocker must keep taps off the course behind it.
  std::vector<Case> blocking = {
      {"faded out", [&] { image.color.a = 0.f; }, [&] { image.color.a = 1.f; }},
      {"empty fill",
       [&] {
         image.filled = true;
         image.fillAmount = 0.f;
       },
       [&] { image.filled = false; }},
  };
  for (auto& c : blocking) {
    c.make();
    EXPECT_TRUE(ui.HandleTap(world, Vec2(0.3f, 0.3f))) << c.what;
    c.undo();
  }
}

TEST_F(UiTest, HigherCanvasesAndLaterSiblingsAreOnTop) {
  GameObject& target = world.CreateObject("target");
  auto& counter = target.AddComponent<Counter>();
  counter.bumps = 10;
  auto bind = [&](GameObject& o, const char* op) {
    o.AddComponent<Image>();
    auto& b = o.AddComponent<Button>();
    b.target = Ref<GameObject>(&target);
    b.operation = op;  // no component named: the first kind with the operation
  };
  GameObject& under = Element("under", {0.5f, 0.5f, 0}, {0, 0, 0}, 300, 300);
  bind(under, "Bump");
  GameObject& over = Element("over", {0.5f, 0.5f, 0}, {0, 0, 0}, 100, 100);
  bind(over, "Reset");
  UiSystem& ui = UiOf(world);
  ui.HandleTap(world, Vec2(0.5f, 0.5f));
  EXPECT_EQ(counter.bumps, 0);  // the later sibling drew on top and took it

  GameObject& top = world.CreateObject("TopCanvas");
  top.AddComponent<Canvas>().sortOrder = 5;
  GameObject& topButton = Element("topButton", {0.5f, 0.5f, 0}, {0, 0, 0}, 50, 50, &top);
  bind(topButton, "Bump");
  ui.HandleTap(world, Vec2(0.5f, 0.5f));
  EXPECT_EQ(counter.bumps, 1);
}

TEST_F(UiTest, PressReportsWhatIsMissing) {
  GameObject& target = world.CreateObject("target");
  target.AddComponent<Counter>();
  GameObject& b = Element("button", {0.5f, 0.5f, 0}, {0, 0, 0}, 10, 10);
  auto& button = b.AddComponent<Button>();
  LogCapture log;
  EXPECT_FALSE(button.Press());
  EXPECT_TRUE(log.Contains("no target"));
  button.target = Ref<GameObject>(&target);
  button.component = "UiTestCounter";
  button.operation = "Fly";
  EXPECT_FALSE(button.Press());
  EXPECT_TRUE(log.Contains("Fly"));
  button.operation = "Bump";
  button.interactable = false;
  EXPECT_FALSE(button.Press());
  button.interactable = true;
  EXPECT_TRUE(button.Press());
  EXPECT_EQ(target.GetComponent<Counter>()->bumps, 1);
}

TEST_F(UiTest, SceneChecksRefuseBadValues) {
  const ComponentKind* image = Registry::Get().Find("Image");
  const ComponentKind* text = Registry::Get().Find("Text");
  ASSERT_TRUE(image && text);
  Image im;
  im.fillMethod = 3;
  std::vector<std::string> problems;
  for (auto& check : image->checks) check(im, problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("fillMethod"), std::string::npos);
  Text t;
  t.fontSize = 0;
  problems.clear();
  for (auto& check : text->checks) check(t, problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("fontSize"), std::string::npos);
}

TEST_F(UiTest, PicturesLoadFromPngAndBadFilesSayWhy) {
  std::string path = ::testing::TempDir() + "ui_test_picture.png";
  const uint8_t px[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, px, 8));
  std::string error;
  auto pic = std::dynamic_pointer_cast<Picture>(AssetStore::Get().Load("picture", path, error));
  ASSERT_TRUE(pic) << error;
  EXPECT_EQ(pic->width, 2);
  EXPECT_EQ(pic->height, 2);
  EXPECT_FALSE(pic->rgba.decoded()) << "a load reads the header only";
  ASSERT_EQ(pic->rgba.size(), 16u);
  EXPECT_FALSE(pic->rgba.decoded()) << "the size is known from the header";
  EXPECT_EQ(pic->rgba[4 + 1], 255);  // the second pixel is green
  EXPECT_EQ(pic->rgba[15], 128);

  std::string bad = ::testing::TempDir() + "ui_test_not_a_picture.png";
  std::ofstream(bad) << "not a png";
  error.clear();
  EXPECT_FALSE(AssetStore::Get().Load("picture", bad, error));
  EXPECT_NE(error.find("picture"), std::string::npos) << error;
  std::remove(path.c_str());
  std::remove(bad.c_str());
}

// A picture decoded on first use whose file changed or went away since its load keeps the
// size it promised (the renderers trust width * height * 4 bytes), drawn clear.
TEST_F(UiTest, PictureWhoseFileChangedAfterItsLoadDrawsClearAtItsSize) {
  struct Case {
    const char* name;
    int newW, newH;  // the file written over it; 0: removed, -1: not a picture any more
  };
  const Case cases[] = {{"Removed", 0, 0}, {"NotAPicture", -1, -1}, {"OtherSize", 3, 2}, {"SameSize", 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = ::testing::TempDir() + "ui_test_changed_" + c.name + ".png";
    std::vector<uint8_t> red(2 * 2 * 4, 255);
    for (size_t i = 1; i < red.size(); i += 4) red[i] = red[i + 1] = 0;
    ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, red.data(), 8));
    std::string error;
    auto pic = std::dynamic_pointer_cast<Picture>(AssetStore::Get().Load("picture", path, error));
    ASSERT_TRUE(pic) << error;
    if (c.newW == 0) {
      std::remove(path.c_str());
    } else if (c.newW < 0) {
      std::ofstream(path, std::ios::trunc) << "gone";
    } else {
      std::vector<uint8_t> blue(size_t(c.newW) * size_t(c.newH) * 4, 255);
      for (size_t i = 0; i < blue.size(); i += 4) blue[i] = blue[i + 1] = 0;
      ASSERT_TRUE(stbi_write_png(path.c_str(), c.newW, c.newH, 4, blue.data(), c.newW * 4));
    }
    ASSERT_EQ(pic->rgba.vector().size(), 16u);
    EXPECT_TRUE(pic->rgba.decoded());
    if (c.newW == 2) {
      EXPECT_EQ(pic->rgba[0], 0) << "same size: the file as it is now";
      EXPECT_EQ(pic->rgba[2], 255);
    } else {
      EXPECT_EQ(pic->rgba[3], 0) << "clear";
    }
    std::remove(path.c_str());
  }
}

// Only the header is read at load, so a header that promises more than any texture is refused.
TEST_F(UiTest, PictureHeaderPromisingAHugeSizeIsRefused) {
  std::string path = ::testing::TempDir() + "ui_test_huge.png";
  const uint8_t px[4] = {1, 2, 3, 255};
  ASSERT_TRUE(stbi_write_png(path.c_str(), 1, 1, 4, px, 4));
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 24u);
  // IHDR's width and height, big-endian, at bytes 16..23: 100000 x 100000.
  const char big[4] = {0x00, 0x01, static_cast<char>(0x86), static_cast<char>(0xA0)};
  bytes.replace(16, 4, big, 4);
  bytes.replace(20, 4, big, 4);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  std::string error;
  EXPECT_FALSE(AssetStore::Get().Load("picture", path, error));
  EXPECT_NE(error.find("cannot read picture"), std::string::npos) << error;
  std::remove(path.c_str());
}

// A picture whose header reads but whose pixels do not: drawn clear in the game, refused by
// validation (which decodes at load) with the reader's reason.
TEST_F(UiTest, BrokenPixelsAreRefusedWhenPicturesDecodeOnLoad) {
  std::string path = ::testing::TempDir() + "ui_test_broken_body.png";
  std::vector<uint8_t> px(8 * 8 * 4, 200);
  ASSERT_TRUE(stbi_write_png(path.c_str(), 8, 8, 4, px.data(), 8 * 4));
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 60u);
  bytes.resize(45);  // the header and the start of the pixel data, no more
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  for (bool eager : {false, true}) {
    SCOPED_TRACE(eager ? "decoded on load" : "decoded on first draw");
    AssetStore::Get().Clear();
    SetPicturesDecodedOnLoad(eager);
    std::string error;
    auto pic = std::dynamic_pointer_cast<Picture>(AssetStore::Get().Load("picture", path, error));
    if (eager) {
      EXPECT_FALSE(pic);
      EXPECT_NE(error.find("cannot read picture"), std::string::npos) << error;
    } else {
      ASSERT_TRUE(pic) << error;
      EXPECT_EQ(pic->width, 8);
      EXPECT_EQ(pic->rgba[3], 0) << "clear";
    }
  }
  SetPicturesDecodedOnLoad(false);
  AssetStore::Get().Clear();
  std::remove(path.c_str());
}

}  // namespace
}  // namespace sr
