// Picture tests: small scenes rendered through the GL renderer (SDL's offscreen driver) and
// probed pixel by pixel.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/fx/fx.h"
#include "platform/render/fracture.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"

namespace sr {
namespace {

// Each test builds a scene in a new World, draws it into a hidden 160 by 120 window and judges the
// pixels read back or the renderer's counters. The window and renderer are made once for a suite,
// while the world, camera and pixel buffer belong to one test. The path is the same throughout:
// add objects, call Render, then look at Pixel or stats. The pixel buffer describes the latest
// Render only, so a picture needed for a comparison is copied before the next one. The quality
// level outlives a test, so SetUp puts it at 3 and tests that lower it restore it.
constexpr int kW = 160, kH = 120;

class PictureTest : public ::testing::Test {
 protected:
  // Runs once for each suite, and again for the suites of the derived fixtures, which use the same
  // two static pointers. The component types are registered before a test can build a world with
  // them.
  static void SetUpTestSuite() {
    RegisterRenderComponents();
    RegisterUiComponents();
    RegisterFxComponents();
    Window::Options o;
    o.width = kW;
    o.height = kH;
    o.hidden = true;
    // Without vertical sync a frame need not wait for a display, which matters as the tests draw
    // many frames.
    o.vsync = false;
    std::string error;
    // Ownership leaves the unique_ptr here and is taken back by the deletes in TearDownTestSuite.
    // The window is opened before the renderer so that it is there for the renderer's whole life.
    window_ = OpenWindow(o, error).release();
    ASSERT_TRUE(window_) << error;
    renderer_ = CreateGLRenderer(error).release();
    ASSERT_TRUE(renderer_) << error;
  }
  // Deletes in the reverse order of creation: the renderer must go while its window still exists.
  static void TearDownTestSuite() {
    delete renderer_;
    delete window_;
  }
  void SetUp() override {
    // An ASSERT in SetUpTestSuite only leaves that function, so each test checks again here. A
    // fatal failure in SetUp keeps the test body from running with a null renderer.
    ASSERT_TRUE(renderer_);
    Quality::SetLevel(3);
    // The size told to the world has to match the size given to Render, or UI laid out by it would
    // not fall on the pixels the tests probe.
    world.input().screenSize = Vec2(kW, kH);
    InstallUi(world);
    GameObject& rig = world.CreateObject("rig");
    camera = &rig.AddComponent<Camera>();
    camera->background = Color(0.02f, 0.02f, 0.03f, 1.f);
    // Fog starts at 100, far behind the usual scenes at depths up to about 20, so their colours
    // come out unfogged. Tests about fog bring the range closer.
    camera->fogStart = 100.f;
    camera->fogEnd = 200.f;
    camera->farClip = 150.f;
  }

  // Draws the world and replaces `pixels` with the new picture, four bytes to a pixel. The ASSERT
  // returns from this helper only, so after a failed read the calling test goes on and its own
  // checks run as well.
  void Render() {
    renderer_->Render(world, kW, kH);
    ASSERT_TRUE(renderer_->ReadPixels(kW, kH, pixels));
  }
  // Colour at column x and row y, counted from the top left, scaled to 0..1 with alpha left out.
  // Pixel(80, 60) starts at byte (60 * 160 + 80) * 4 = 38720. There is no range check: x must be
  // in 0..159 and y in 0..119.
  Vec3 Pixel(int x, int y) const {
    const uint8_t* p = &pixels[(size_t(y) * kW + size_t(x)) * 4];
    return Vec3(p[0], p[1], p[2]) / 255.f;
  }
  // Rec. 709 weights, which sum to 1, so a grey keeps its own value. They are applied to the
  // stored pixel values as they are.
  static float Luma(Vec3 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

  // Adds an object with one of the built-in shapes and returns its renderer for later changes; the
  // world keeps the object. Inside the fixture this name hides the mesh type, which is why tests
  // write sr::Mesh for the type.
  MeshRenderer& Mesh(const char* shape, Vec3 pos, Vec3 scale, Color color, bool glass = false) {
    GameObject& o = world.CreateObject(shape);
    o.transform().SetPosition(pos);
    o.transform().SetLocalScale(scale);
    auto& m = o.AddComponent<MeshRenderer>();
    m.shape = shape;
    m.color = color;
    m.glass = glass;
    return m;
  }

  static Window* window_;
  static Renderer* renderer_;
  // GoogleTest builds a new fixture object for each test, so nothing placed in this world reaches
  // the next one.
  World world;
  // Points to a component of the world's rig object; set in SetUp and not owned here.
  Camera* camera = nullptr;
  std::vector<uint8_t> pixels;
};
Window* PictureTest::window_ = nullptr;
Renderer* PictureTest::renderer_ = nullptr;

TEST_F(PictureTest, AGlassPaneIsLighterThanTheDarkWallBehindIt) {
  Mesh("box", {0, 0, 10}, {30, 30, 0.5f}, {0.08f, 0.08f, 0.1f, 1.f});
  MeshRenderer& pane = Mesh("pane", {0, 0, 5}, {2, 2, 1}, {0.6f, 0.85f, 0.95f, 0.2f}, true);
  Render();
  float throughPane = Luma(Pixel(kW / 2, kH / 2));
  // The pane is 2 wide at depth 5 and the wall 30 wide at depth 10, so column 8 near the left edge
  // shows bare wall while the centre shows wall through glass.
  float wallOnly = Luma(Pixel(8, kH / 2));
  EXPECT_GT(throughPane, wallOnly + 0.03f) << throughPane << " vs " << wallOnly;
  // Subtracting the bare wall leaves what the glass added; a bluish pane must add more blue than
  // red.
  Vec3 tint = Pixel(kW / 2, kH / 2) - Pixel(8, kH / 2);
  EXPECT_GT(tint.b, tint.r) << "the pane's bluish tint shows";

  // Turned towards grazing, the rim term makes the same glass brighter still.
  pane.transform().SetRotation(QuatFromEuler(Vec3(0, 70, 0)));
  // A turn of 70 degrees narrows the pane to cos 70, about 0.34, of its width. At 5 wide it still
  // spans about 1.7 across the view, close to the 2 it had before.
  pane.transform().SetLocalScale(Vec3(5, 2, 1));
  Render();
  EXPECT_GT(Luma(Pixel(kW / 2, kH / 2)), throughPane + 0.03f);
}

TEST_F(PictureTest, AHiddenMeshLeavesTheBackground) {
  Render();
  std::vector<uint8_t> empty = pixels;
  MeshRenderer& box = Mesh("box", {0, 0, 4}, {1, 1, 1}, {1.f, 0.9f, 0.2f, 1.f});
  Render();
  // Without this check the comparisons below would also pass if the box were never drawn at all.
  ASSERT_NE(pixels, empty) << "the box is seen while shown";

  struct Case {
    const char* how;
    std::function<void(bool)> hide;
  };
  // Each entry switches the box off in one way when given true and back on when given false.
  std::vector<Case> cases = {
      {"renderer disabled", [&](bool on) { box.SetEnabled(!on); }},
      {"object inactive", [&](bool on) { box.gameObject().SetActive(!on); }},
  };
  for (auto& c : cases) {
    c.hide(true);
    Render();
    EXPECT_EQ(pixels, empty) << c.how;
    // Shown again before the next case, so that case cannot pass on the strength of the previous
    // switch.
    c.hide(false);
  }
}

TEST_F(PictureTest, PlusXIsToTheRightOfACameraLookingAlongPlusZ) {
  Mesh("box", {2, 0, 8}, {1, 1, 1}, {1.f, 0.1f, 0.1f, 1.f});
  Render();
  // The result is in fractions of the screen, with 0.5 the middle; a positive z means the point is
  // in front of the camera.
  Vec3 s = camera->WorldToScreen(Vec3(2, 0, 8), float(kW) / float(kH));
  EXPECT_GT(s.x, 0.5f);
  EXPECT_GT(s.z, 0.f);
  Vec3 px = Pixel(int(s.x * kW), int(s.y * kH));
  EXPECT_GT(px.r, 0.3f);
  EXPECT_LT(px.g, px.r * 0.5f);
  // The column mirrored about the middle must stay dark, which catches a picture flipped left to
  // right that still had red in the right place.
  EXPECT_LT(Pixel(kW - 1 - int(s.x * kW), int(s.y * kH)).r, 0.2f) << "nothing mirrored on the left";

  // The ray through that screen point passes through the box's centre.
  Vec3 origin, dir;
  camera->ScreenRay(Vec2(s.x, s.y), float(kW) / float(kH), origin, dir);
  Vec3 toBox = Vec3(2, 0, 8) - origin;
  // For a unit direction, the length of the cross product over the distance is the sine of the
  // angle between ray and box centre, so the tolerance of 0.001 does not depend on how far away
  // the box is.
  EXPECT_NEAR(glm::length(glm::cross(dir, toBox)) / glm::length(toBox), 0.f, 1e-3f);
}

TEST_F(PictureTest, FogFadesFarRoomsIntoTheBackground) {
  camera->background = Color(0.6f, 0.65f, 0.7f, 1.f);
  camera->fogStart = 5.f;
  camera->fogEnd = 30.f;
  MeshRenderer& box = Mesh("box", {0, 0, 4}, {1, 1, 1}, {0.05f, 0.05f, 0.05f, 1.f});
  Render();
  // At depth 4 the box is nearer than the fog start of 5 and shows its own near-black colour.
  float nearLuma = Luma(Pixel(kW / 2, kH / 2));
  box.transform().SetPosition(Vec3(0, 0, 25));
  // Six units at depth 25 look about as large as one unit at depth 4 (0.24 against 0.25), so the
  // two pictures differ mainly by fog. Depth 25 lies most of the way from 5 to 30, so the dark box
  // must turn towards the bright background.
  box.transform().SetLocalScale(Vec3(6, 6, 1));
  Render();
  float farLuma = Luma(Pixel(kW / 2, kH / 2));
  EXPECT_GT(farLuma, nearLuma + 0.3f);
}

struct FillCase {
  const char* name;
  int method;
  float amount;
  Vec2 inside, outside;  // probe points relative to the rect (0..1, y down)
};

class UiFill : public PictureTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(UiFill, AFillCoversItsShareOfTheRect) {
  const FillCase& c = GetParam();
  GameObject& canvasObj = world.CreateObject("Canvas");
  canvasObj.AddComponent<Canvas>().referenceSize = Vec3(kW, kH, 0);
  // A whole image ahead of it in the same draw call: the fill tests still hold for the call.
  GameObject& whole = world.CreateObject("Whole", &canvasObj);
  auto& wholeRect = whole.AddComponent<RectTransform>();
  wholeRect.width = 10;
  wholeRect.height = 10;
  wholeRect.anchoredPosition = Vec3(-70.f, 0.f, 0.f);  // x 5..15
  whole.AddComponent<Image>().color = Color(0, 0, 1, 1);
  GameObject& imgObj = world.CreateObject("Image", &canvasObj);
  auto& rt = imgObj.AddComponent<RectTransform>();
  rt.width = 80;
  rt.height = 60;  // x 40..120, y 30..90
  auto& im = imgObj.AddComponent<Image>();
  im.color = Color(1, 0, 0, 1);
  im.filled = true;
  im.fillMethod = c.method;
  im.fillAmount = c.amount;
  Render();
  auto red = [&](Vec2 rel) {
    Vec3 p = Pixel(40 + int(rel.x * 80.f), 30 + int(rel.y * 60.f));
    return p.r > 0.9f && p.g < 0.1f;
  };
  EXPECT_TRUE(red(c.inside));
  EXPECT_FALSE(red(c.outside));
  int covered = 0;
  for (int y = 30; y < 90; ++y)
    for (int x = 40; x < 120; ++x) covered += red(Vec2((float(x - 40) + 0.5f) / 80.f, (float(y - 30) + 0.5f) / 60.f));
  EXPECT_NEAR(covered / 4800.0, c.amount, 0.03);
  EXPECT_FALSE(red(Vec2(-0.2f, 0.5f))) << "nothing outside the rect";

  // Inactive UI draws nothing.
  imgObj.SetActive(false);
  Render();
  EXPECT_FALSE(red(c.inside));
}

INSTANTIATE_TEST_SUITE_P(Methods, UiFill,
                         ::testing::Values(FillCase{"horizontal", 0, 0.5f, {0.2f, 0.5f}, {0.8f, 0.5f}},
                                           FillCase{"vertical", 1, 0.5f, {0.5f, 0.8f}, {0.5f, 0.2f}},
                                           FillCase{"radial", 2, 0.5f, {0.8f, 0.5f}, {0.2f, 0.5f}},
                                           // Clockwise from the top: a quarter is the top right,
                                           // four fifths leave a wedge left of the top.
                                           FillCase{"radialQuarter", 2, 0.25f, {0.75f, 0.25f}, {0.75f, 0.75f}},
                                           FillCase{"radialMost", 2, 0.8f, {0.2f, 0.5f}, {0.38f, 0.2f}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PictureTest, TextDrawsInItsColourInsideItsRect) {
  GameObject& canvasObj = world.CreateObject("Canvas");
  canvasObj.AddComponent<Canvas>().referenceSize = Vec3(kW, kH, 0);
  GameObject& label = world.CreateObject("Label", &canvasObj);
  auto& rt = label.AddComponent<RectTransform>();
  // 140 by 40 centred in the window covers x 10..150 and y 40..80, the same bounds the pixel loop
  // uses for `in`. Changing one means changing the other.
  rt.width = 140;
  rt.height = 40;
  auto& t = label.AddComponent<Text>();
  t.text = "88%";
  t.fontSize = 30;
  t.color = Color(0.2f, 1.f, 0.2f, 1.f);
  Render();
  int green = 0, outside = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Vec3 p = Pixel(x, y);
      // Faint pixels at the glyph edges mix with the dark sky and fall below the green limit, so
      // only clearly inked ones count.
      bool g = p.g > 0.6f && p.r < 0.4f;
      bool in = x >= 10 && x < 150 && y >= 40 && y < 80;
      (in ? green : outside) += g;
    }
  // A loose lower limit, so that the test asks for readable ink and not for the exact shape of a
  // font.
  EXPECT_GT(green, 40);
  EXPECT_EQ(outside, 0);
}

TEST_F(PictureTest, ANewlineBreaksTheText) {
  GameObject& canvasObj = world.CreateObject("Canvas");
  canvasObj.AddComponent<Canvas>().referenceSize = Vec3(kW, kH, 0);
  GameObject& label = world.CreateObject("Label", &canvasObj);
  auto& rt = label.AddComponent<RectTransform>();
  rt.width = 140;
  rt.height = 100;
  auto& t = label.AddComponent<Text>();
  t.fontSize = 20;
  // Counts the picture rows that hold at least one bright pixel, stopping at the first in each
  // row. The background's red is 0.02, well under the limit of 0.5.
  auto rowsWithInk = [&] {
    int rows = 0;
    for (int y = 0; y < kH; ++y) {
      bool ink = false;
      for (int x = 0; x < kW && !ink; ++x) ink = Pixel(x, y).r > 0.5f;
      rows += ink;
    }
    return rows;
  };
  t.text = "88";
  Render();
  int one = rowsWithInk();
  t.text = "8\n8";
  Render();
  // Two lines should ink nearly twice the rows of one. If one line took 14 rows, the limit would
  // be 21 and two lines would give about 28, while a newline that was ignored would stay near 14.
  EXPECT_GT(rowsWithInk(), one * 3 / 2);
}

TEST_F(PictureTest, DrawCallsDoNotGrowWithTheNumberOfInstances) {
  // One copy of the pane mesh shared by all the glass objects, so that they can be drawn as
  // instances of a single mesh that is not the built-in one itself.
  auto shard = std::make_shared<sr::Mesh>(*BuiltinMesh("pane"));
  auto fill = [&](int n) {
    for (int i = 0; i < n; ++i) {
      // Lays objects out 20 to a row and 10 rows to a layer, with a new layer every 200: i = 250
      // gives x = 0, y = -3, z = 11.
      float x = float(i % 20) - 10.f, y = float(i / 20 % 10) - 5.f, z = 10.f + float(i / 200);
      Mesh("box", {x, y, z}, {0.3f, 0.3f, 0.3f}, {0.7f, 0.4f, 0.2f, 1.f});
      Mesh("box", {x + 0.5f, y, z}, {0.3f, 0.3f, 0.3f}, {0.6f, 0.8f, 0.9f, 0.3f}, true).mesh = shard;
    }
  };
  fill(10);
  Render();
  // Kept as a number because the next Render brings new counters.
  int few = renderer_->stats().drawCalls;
  fill(990);
  Render();
  // The second fill brings the scene from 20 objects to 2000 of the same two kinds, opaque boxes
  // and glass panes, so the calls must not change. The instance count then shows that the
  // additional objects were really drawn.
  EXPECT_EQ(renderer_->stats().drawCalls, few);
  EXPECT_GT(renderer_->stats().meshInstances, 1000);
}

TEST_F(PictureTest, LowerQualityRendersAVisiblyCoarserPicture) {
  Mesh("sphere", {0, 0, 3}, {1.5f, 1.5f, 1.5f}, {0.9f, 0.9f, 0.9f, 1.f});
  Render();
  std::vector<uint8_t> best = pixels;
  Quality::SetLevel(1);
  Render();
  Quality::SetLevel(3);
  size_t differing = 0;
  // One channel is enough for a grey sphere. Both pictures come from the same scene, so a
  // difference can only come from the quality level.
  for (size_t i = 0; i < pixels.size(); i += 4) differing += pixels[i] != best[i];
  EXPECT_GT(differing, 50u) << "the sphere's edge is blockier at level 1";
}

// Level 1 shades a quarter of the pixels and stretches them up unfiltered: the picture is made
// of two-by-two blocks of one colour each, lined up with the window's pixels; level 2's filtered
// stretch blends across them.
TEST_F(PictureTest, LevelOneStretchesInBlocksOfFourPixels) {
  Mesh("sphere", {0, 0, 3}, {1.5f, 1.5f, 1.5f}, {0.9f, 0.6f, 0.3f, 1.f});
  auto unevenBlocks = [&] {
    size_t uneven = 0;
    for (int y = 0; y + 1 < kH; y += 2)
      for (int x = 0; x + 1 < kW; x += 2) {
        Vec3 a = Pixel(x, y);
        uneven += Pixel(x + 1, y) != a || Pixel(x, y + 1) != a || Pixel(x + 1, y + 1) != a;
      }
    return uneven;
  };
  Quality::SetLevel(1);
  Render();
  Quality::SetLevel(3);
  EXPECT_EQ(unevenBlocks(), 0u);
  Quality::SetLevel(2);
  Render();
  Quality::SetLevel(3);
  EXPECT_GT(unevenBlocks(), 50u) << "the sphere's edge is blended";
}

// Lower levels draw into a smaller picture stretched up to the window: it must land the right
// way up and in place, with the sky and the world's colours kept.
TEST_F(PictureTest, LowerQualityPicturesAreStretchedUpInPlace) {
  Mesh("sphere", {-1.2f, 0.8f, 4}, {1.f, 1.f, 1.f}, {0.95f, 0.95f, 0.95f, 1.f});
  Render();
  std::vector<uint8_t> best = pixels;
  for (int level : {1, 2}) {
    Quality::SetLevel(level);
    Render();
    Quality::SetLevel(3);
    size_t far = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) far += std::abs(int(pixels[i + 1]) - int(best[i + 1])) > 96;
    EXPECT_LT(far, pixels.size() / 4 / 50) << "level " << level << ": the picture moved or flipped";
    size_t bright = 0, brightBest = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) bright += pixels[i + 1] > 128, brightBest += best[i + 1] > 128;
    EXPECT_GT(bright, brightBest * 8 / 10) << "level " << level << ": the sphere is there";
  }
}

// The stretch costs a pass over the whole window: a frame with nothing 3D in it (a menu under
// its camera) is drawn at full size at every level, while one with a mesh is stretched; both
// renderers count the stretch alike, and the menu's pixels are those of the best level.
TEST_F(PictureTest, OnlyAFrameWithSomething3dIsStretched) {
  GameObject& canvasObj = world.CreateObject("Canvas");
  canvasObj.AddComponent<Canvas>().referenceSize = Vec3(kW, kH, 0);
  GameObject& imgObj = world.CreateObject("Image", &canvasObj);
  auto& rt = imgObj.AddComponent<RectTransform>();
  rt.width = 41;
  rt.height = 27;
  imgObj.AddComponent<Image>().color = Color(0.9f, 0.4f, 0.1f, 1.f);
  auto null = CreateNullRenderer();
  auto draw = [&](int level) {
    Quality::SetLevel(level);
    Render();
    null->Render(world, kW, kH);
    Quality::SetLevel(3);
    EXPECT_EQ(null->stats().drawCalls, renderer_->stats().drawCalls) << "level " << level;
    return renderer_->stats().drawCalls;
  };
  const int menuCalls = draw(3);
  const std::vector<uint8_t> best = pixels;
  for (int level : {1, 2}) {
    EXPECT_EQ(draw(level), menuCalls) << "level " << level << ": nothing 3D, no stretch";
    EXPECT_EQ(pixels, best) << "level " << level;
  }
  Mesh("box", {0, 0, 6}, {1, 1, 1}, {0.2f, 0.8f, 0.3f, 1.f});
  const int courseCalls = draw(3);
  for (int level : {1, 2}) EXPECT_EQ(draw(level), courseCalls + 1) << "level " << level << ": stretched";
}

// Translucent things blend as straight alpha over what is behind them, sparks and glass
// included, at every level: a stretched-up picture keeps the blend the full one made, and
// the stretch itself covers the window whatever alpha the scene left in its picture.
struct BlendCase {
  const char* name;
  Color color;  // a translucent mesh's colour, drawn over a lit white wall
};

class Blend : public PictureTest, public ::testing::WithParamInterface<BlendCase> {};

// Finds the expected colour by measuring: the bare wall, then the mesh made opaque, then the mesh
// with its real alpha. As the opaque colour is taken from the picture, it already includes the
// lighting. At alpha 0.25 the result must be three quarters wall and one quarter mesh.
TEST_P(Blend, ATranslucentMeshMixesWithTheWallAtEveryLevel) {
  Mesh("box", {0, 0, 10}, {30, 30, 0.5f}, {0.9f, 0.9f, 0.9f, 1.f});
  Render();
  const Vec3 wall = Pixel(kW / 2, kH / 2);
  Color c = GetParam().color;
  MeshRenderer& mesh = Mesh("box", {0, 0, 5}, {3, 3, 0.2f}, Color(c.r, c.g, c.b, 1.f));
  Render();
  const Vec3 solid = Pixel(kW / 2, kH / 2);
  mesh.color = c;
  Render();
  const Vec3 full = Pixel(kW / 2, kH / 2);
  EXPECT_LT(glm::length(full - glm::mix(wall, solid, c.a)), 0.03f)
      << "wall " << wall.g << ", solid " << solid.g << ", blended " << full.g;
  for (int level : {1, 2}) {
    Quality::SetLevel(level);
    Render();
    Quality::SetLevel(3);
    // Lower levels are compared with the full picture's blend, so an error made in the stretching
    // is told apart from one in the blending itself.
    EXPECT_LT(glm::length(Pixel(kW / 2, kH / 2) - full), 0.03f) << "level " << level;
  }
}

INSTANTIATE_TEST_SUITE_P(Alphas, Blend,
                         ::testing::Values(BlendCase{"quarter", {0.9f, 0.1f, 0.1f, 0.25f}},
                                           BlendCase{"half", {0.9f, 0.1f, 0.1f, 0.5f}},
                                           BlendCase{"most", {0.9f, 0.1f, 0.1f, 0.8f}}),
                         [](const auto& p) { return std::string(p.param.name); });

// A UI image of half alpha over another mixes half and half, at the full level and stretched.
TEST_F(PictureTest, AHalfTransparentImageMixesHalfAndHalfWithWhatIsBehind) {
  GameObject& canvasObj = world.CreateObject("Canvas");
  canvasObj.AddComponent<Canvas>().referenceSize = Vec3(kW, kH, 0);
  auto image = [&](Color c) {
    GameObject& o = world.CreateObject("Image", &canvasObj);
    auto& rt = o.AddComponent<RectTransform>();
    rt.width = 80;
    rt.height = 60;
    o.AddComponent<Image>().color = c;
  };
  // The white image is added first and so lies behind the half-transparent one.
  image(Color(1.f, 1.f, 1.f, 1.f));
  image(Color(0.5f, 0.f, 0.f, 0.5f));
  for (int level : {3, 2}) {
    Quality::SetLevel(level);
    Render();
    Quality::SetLevel(3);
    Vec3 p = Pixel(kW / 2, kH / 2);
    // Straight alpha gives red 0.5 * 0.5 + 1 * 0.5 = 0.75 and green and blue 0 * 0.5 + 1 * 0.5 =
    // 0.5. Adding the colour without first scaling it by alpha would give a red of 1.
    EXPECT_NEAR(p.r, 0.75f, 0.02f) << "level " << level;
    EXPECT_NEAR(p.g, 0.5f, 0.02f) << "level " << level;
    EXPECT_NEAR(p.b, 0.5f, 0.02f) << "level " << level;
    Vec3 outside = Pixel(4, 4);
    EXPECT_LT(outside.r + outside.g + outside.b, 0.2f) << "level " << level << ": the sky stays dark";
  }
}

// An image wholly off the screen (a menu's other pages) draws nothing and leaves its picture
// undecoded; once it slides into view it is decoded and drawn, at every level.
TEST_F(PictureTest, AnImageOffTheScreenWaitsUndecodedUntilItComesIntoView) {
  const std::string path = ::testing::TempDir() + "picture_test_offscreen_" + std::to_string(getpid()) + ".png";
  std::vector<uint8_t> orange(size_t(600) * 300 * 4);
  for (size_t i = 0; i < orange.size(); i += 4)
    orange[i] = 240, orange[i + 1] = 130, orange[i + 2] = 20, orange[i + 3] = 255;
  ASSERT_TRUE(stbi_write_png(path.c_str(), 600, 300, 4, orange.data(), 600 * 4));
  std::string error;
  auto pic = std::dynamic_pointer_cast<Picture>(AssetStore::Get().Load("picture", path, error));
  ASSERT_TRUE(pic) << error;
  GameObject& canvasObj = world.CreateObject("Canvas");
  canvasObj.AddComponent<Canvas>().referenceSize = Vec3(kW, kH, 0);
  GameObject& o = world.CreateObject("Image", &canvasObj);
  auto& rt = o.AddComponent<RectTransform>();
  rt.width = 60;
  rt.height = 40;
  auto& image = o.AddComponent<Image>();
  image.sprite = pic;
  image.color.a = 0.f;  // not drawn at all
  Render();
  const std::vector<uint8_t> empty = pixels;
  image.color.a = 1.f;
  // Past each edge, and just touching the right one from outside.
  for (Vec3 at : {Vec3(kW, 0, 0), Vec3(-kW, 0, 0), Vec3(0, kH, 0), Vec3(0, -kH, 0), Vec3(kW / 2 + 30, 0, 0)}) {
    rt.anchoredPosition = at;
    for (int level : {3, 1}) {
      Quality::SetLevel(level);
      Render();
      Quality::SetLevel(3);
      EXPECT_EQ(pixels, empty) << at.x << ", " << at.y << " level " << level;
    }
  }
  EXPECT_FALSE(pic->rgba.decoded());
  rt.anchoredPosition = Vec3(kW / 2, 0, 0);  // half of it over the right edge
  Render();
  EXPECT_TRUE(pic->rgba.decoded());
  Vec3 inside = Pixel(kW - 5, kH / 2);
  EXPECT_NEAR(inside.r, 240.f / 255.f, 0.02f);
  EXPECT_NEAR(inside.g, 130.f / 255.f, 0.02f);
  std::remove(path.c_str());
}

// A decoration marked as an effect is drawn where effects are (levels 2 and 3) and left out at
// level 1; an image beside it is drawn at every level.
TEST_F(PictureTest, ADecorationIsLeftOutWhereEffectsAre) {
  GameObject& canvasObj = world.CreateObject("Canvas");
  canvasObj.AddComponent<Canvas>().referenceSize = Vec3(kW, kH, 0);
  auto image = [&](float x, bool effect) {
    GameObject& o = world.CreateObject("Image", &canvasObj);
    auto& rt = o.AddComponent<RectTransform>();
    rt.width = 40;
    rt.height = 40;
    rt.anchoredPosition = Vec3(x, 0.f, 0.f);
    auto& im = o.AddComponent<Image>();
    im.color = Color(0.9f, 0.2f, 0.1f, 1.f);
    im.effect = effect;
  };
  image(-40.f, true);  // centred at x 40
  image(40.f, false);  // centred at x 120
  for (int level : {1, 2, 3}) {
    Quality::SetLevel(level);
    Render();
    Quality::SetLevel(3);
    EXPECT_EQ(Pixel(40, kH / 2).r > 0.8f, level > 1) << "level " << level;
    EXPECT_GT(Pixel(120, kH / 2).r, 0.8f) << "level " << level;
  }
}

// A screenshot file holds exactly the pixels read back, and writing one leaves the PNG
// writer's settings as they were for anyone else who writes PNGs.
TEST_F(PictureTest, AScreenshotFileDecodesToThePixelsReadBack) {
  Mesh("sphere", {0, 0, 3}, {1.5f, 1.5f, 1.5f}, {0.9f, 0.5f, 0.2f, 1.f});
  Mesh("pane", {0.5f, 0, 2}, {1, 1, 1}, {0.6f, 0.85f, 0.95f, 0.2f}, true);
  Render();
  const std::string path = ::testing::TempDir() + "picture_test_screenshot.png";
  const int filter = stbi_write_force_png_filter, level = stbi_write_png_compression_level;
  std::string error;
  ASSERT_TRUE(SavePng(path, kW, kH, pixels, error)) << error;
  EXPECT_EQ(stbi_write_force_png_filter, filter);
  EXPECT_EQ(stbi_write_png_compression_level, level);
  int w = 0, h = 0, n = 0;
  uint8_t* decoded = stbi_load(path.c_str(), &w, &h, &n, 4);
  std::remove(path.c_str());
  ASSERT_TRUE(decoded);
  std::vector<uint8_t> back(decoded, decoded + size_t(w) * size_t(h) * 4);
  stbi_image_free(decoded);
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
  EXPECT_TRUE(back == pixels) << "the file's pixels differ from the picture";

  EXPECT_FALSE(SavePng(path, kW, kH, std::vector<uint8_t>(10), error)) << "too few pixels";
  EXPECT_FALSE(SavePng("/nonexistent-folder/x.png", kW, kH, pixels, error));
  EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos) << error;
  // Nobody reads the FIFO: a plain open for writing would wait for a reader for good.
  const std::string fifo = ::testing::TempDir() + "picture_test_fifo_" + std::to_string(getpid());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(SavePng(fifo, kW, kH, pixels, error));
  std::remove(fifo.c_str());
  EXPECT_EQ(error, fifo + ": not a regular file (a FIFO)");
}

}  // namespace
}  // namespace sr

namespace sr {
namespace {

// An overlay of a single coloured quad, drawn over a bright world.
class SolidOverlay : public Overlay {
 public:
  int layer() const override { return kLayerDialog; }
  bool visible() const override { return shown; }
  // Covers the left half of the screen from top to bottom and leaves the right half to show what
  // lies beneath.
  void Draw(OverlayDraw& out, Vec2 screen) const override {
    out.Quad(Vec4(0, 0, screen.x * 0.5f, screen.y), Color(0.f, 0.f, 1.f, 1.f));
  }
  bool shown = true;
};

TEST_F(PictureTest, OverlaysAreDrawnOverTheWorldAndTheUiOnlyWhileVisible) {
  camera->background = Color(1.f, 1.f, 1.f, 1.f);
  SolidOverlay overlay;
  // The world is given the address of a local object, so it has to be removed before the test ends
  // and the overlay is destroyed.
  world.AddOverlay(&overlay);
  Render();
  EXPECT_LT(Pixel(kW / 4, kH / 2).r, 0.05f) << "the left half is the overlay's blue";
  EXPECT_GT(Pixel(kW / 4, kH / 2).b, 0.95f);
  EXPECT_GT(Pixel(3 * kW / 4, kH / 2).r, 0.95f) << "the right half still shows the world";
  overlay.shown = false;
  Render();
  EXPECT_GT(Pixel(kW / 4, kH / 2).r, 0.95f) << "a hidden overlay draws nothing";
  world.RemoveOverlay(&overlay);
}

}  // namespace
}  // namespace sr

namespace sr {
namespace {

std::shared_ptr<Picture> SolidPicture(int w, int h, Color c) {
  auto p = std::make_shared<Picture>();
  p->width = w;
  p->height = h;
  p->rgba.resize(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < p->rgba.size(); i += 4)
    for (int k = 0; k < 4; ++k) p->rgba[i + size_t(k)] = uint8_t(std::lround(c[k] * 255.f));
  return p;
}

// A menu's backdrop hides the scene and everything before it: the frame is cleared to its colour
// instead of shading the backdrop's every pixel. The picture must be the one the backdrop gives
// when drawn as a quad (as it is when it carries a plain white picture), at every level, with the
// buttons over it in place and nothing of the scene showing through.
TEST_F(PictureTest, ABackdropOverTheWholeWindowGivesThePictureItsQuadWould) {
  Mesh("box", {0, 0, 6}, {3, 3, 1}, {0.9f, 0.9f, 0.2f, 1.f});
  GameObject& canvasObj = world.CreateObject("Canvas");
  canvasObj.AddComponent<Canvas>().referenceSize = Vec3(kW, kH, 0);
  auto image = [&](Color c, float w, float h) -> Image& {
    GameObject& o = world.CreateObject("Image", &canvasObj);
    auto& rt = o.AddComponent<RectTransform>();
    rt.width = w;
    rt.height = h;
    auto& im = o.AddComponent<Image>();
    im.color = c;
    return im;
  };
  image(Color(1.f, 0.f, 0.f, 1.f), 20, 20);  // under the backdrop: hidden
  Image& backdrop = image(Color(0.1f, 0.14f, 0.25f, 1.f), kW, kH);
  image(Color(0.2f, 0.9f, 0.4f, 0.6f), 60, 30);
  const auto white = SolidPicture(600, 300, Color(1, 1, 1, 1));  // a texture of its own, no atlas neighbours
  auto null = CreateNullRenderer();
  for (int level : {3, 1}) {
    Quality::SetLevel(level);
    backdrop.sprite = white;
    Render();
    const std::vector<uint8_t> asQuad = pixels;
    backdrop.sprite = nullptr;
    Render();
    null->Render(world, kW, kH);
    Quality::SetLevel(3);
    EXPECT_EQ(pixels, asQuad) << "level " << level;
    EXPECT_EQ(null->stats().drawCalls, renderer_->stats().drawCalls) << "level " << level;
    Vec3 corner = Pixel(2, 2), centre = Pixel(kW / 2, kH / 2);
    EXPECT_NEAR(corner.b, 0.25f, 0.01f) << "level " << level << ": the backdrop's colour";
    EXPECT_GT(centre.g, corner.g + 0.3f) << "level " << level << ": the button over it";
    EXPECT_LT(centre.r, 0.5f) << "level " << level << ": neither the box nor the red image shows";
  }
}

struct OrderCase {
  const char* name;
  int pictureW, pictureH;  // large pictures keep a texture of their own, small ones share the atlas
  int uiDrawCalls;         // three images: picture, flat rect, the same picture again
};

class UiOrder : public PictureTest, public ::testing::WithParamInterface<OrderCase> {
 protected:
  // Adds a centred image on top of those already in the canvas; a null picture makes it a flat
  // rect of its colour.
  Image& Add(GameObject& canvas, float w, float h, Color color, std::shared_ptr<Picture> pic) {
    GameObject& o = world.CreateObject("Image", &canvas);
    auto& rt = o.AddComponent<RectTransform>();
    rt.width = w;
    rt.height = h;
    auto& im = o.AddComponent<Image>();
    im.color = color;
    im.sprite = std::move(pic);
    return im;
  }
};

// Batching must not reorder: the picture's second image is drawn after the flat rect, so it
// covers it, whether the picture sits in the atlas or in a texture of its own.
TEST_P(UiOrder, ALaterImageCoversAnEarlierOneOfAnotherPicture) {
  const OrderCase& c = GetParam();
  auto red = SolidPicture(c.pictureW, c.pictureH, Color(1, 0, 0, 1));
  GameObject& canvasObj = world.CreateObject("Canvas");
  canvasObj.AddComponent<Canvas>().referenceSize = Vec3(kW, kH, 0);
  // The three images share a centre and shrink from 120 to 80 to 30 wide, so each leaves a rim of
  // the one below visible. White leaves the picture's red unchanged.
  Add(canvasObj, 120, 100, Color(1, 1, 1, 1), red);
  Add(canvasObj, 80, 60, Color(0, 0, 1, 1), nullptr);
  Add(canvasObj, 30, 30, Color(1, 1, 1, 1), red);
  Render();
  auto isRed = [](Vec3 p) { return p.r > 0.9f && p.b < 0.1f; };
  auto isBlue = [](Vec3 p) { return p.b > 0.9f && p.r < 0.1f; };
  // Offsets 0, 25 and 50 from the centre fall in the small image (half width 15), in the rect
  // (half width 40) and in the large image (half width 60).
  EXPECT_TRUE(isRed(Pixel(kW / 2, kH / 2))) << "the last image is on top";
  EXPECT_TRUE(isBlue(Pixel(kW / 2 + 25, kH / 2))) << "the flat rect covers the first image";
  EXPECT_TRUE(isRed(Pixel(kW / 2 + 50, kH / 2))) << "the first image shows around the rect";
  // With a texture of its own the picture must be bound twice, around the flat rect, which makes
  // three calls. Merging its two images into one call would save a call but put the rect on the
  // wrong side of one of them.
  EXPECT_EQ(renderer_->stats().uiDrawCalls, c.uiDrawCalls);
}

INSTANTIATE_TEST_SUITE_P(Pictures, UiOrder,
                         ::testing::Values(OrderCase{"own_texture", 600, 300, 3}, OrderCase{"atlas", 16, 16, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

// A list that outgrows what the renderer has kept room for (quads and their indices) draws
// every quad in its own place, in one call, the last row as well as the first.
TEST_F(PictureTest, AListThatGrowsDrawsEveryQuadInItsPlace) {
  GameObject& canvasObj = world.CreateObject("Canvas");
  canvasObj.AddComponent<Canvas>().referenceSize = Vec3(kW, kH, 0);
  std::vector<Image*> cells;
  // Adds cells until there are columns * rows, then places all of them anew, because the earlier
  // cells move when the column count or the side changes.
  auto grid = [&](int columns, int rows, int side) {
    for (int i = int(cells.size()); i < columns * rows; ++i) {
      GameObject& o = world.CreateObject("Cell", &canvasObj);
      auto& rt = o.AddComponent<RectTransform>();
      rt.anchorMin = rt.anchorMax = rt.pivot = Vec3(0, 1, 0);  // top left
      cells.push_back(&o.AddComponent<Image>());
    }
    for (int i = 0; i < columns * rows; ++i) {
      auto* rt = cells[size_t(i)]->gameObject().GetComponent<RectTransform>();
      rt->width = rt->height = float(side);
      // Canvas y grows upwards from the top-left anchor, so lower rows are negative. With 4
      // columns of side 8, cell 6 is at column 2, row 1, and goes to (16, -8).
      rt->anchoredPosition = Vec3(float(i % columns * side), -float(i / columns * side), 0);
      // Neither 4 nor 80 columns is a multiple of 3, so neighbours differ in colour both along a
      // row and down a column, and a quad that is off by one cell shows up.
      cells[size_t(i)]->color = i % 3 == 0 ? Color(1, 0, 0, 1) : i % 3 == 1 ? Color(0, 1, 0, 1) : Color(0, 0, 1, 1);
    }
  };
  auto check = [&](int columns, int rows, int side) {
    Render();
    int wrong = 0;
    for (int i = 0; i < columns * rows; ++i) {
      // Probes the middle of the cell: cell 6 in the small grid is read at pixel (20, 12).
      Vec3 p = Pixel(i % columns * side + side / 2, i / columns * side + side / 2);
      Vec3 want(i % 3 == 0, i % 3 == 1, i % 3 == 2);
      wrong += glm::length(p - want) > 0.1f;
    }
    EXPECT_EQ(wrong, 0) << columns * rows << " quads";
    EXPECT_EQ(renderer_->stats().uiDrawCalls, 1);
  };
  grid(4, 3, 8);
  check(4, 3, 8);
  // 80 by 60 cells of side 2 fill the 160 by 120 window exactly, so the last row is still inside
  // the picture.
  grid(80, 60, 2);  // 4800 quads
  check(80, 60, 2);
}

// The null renderer walks the same list: what it counts is what the GL renderer draws, canvas
// texts, fills and overlays included, and a menu of small pictures and labels is one call.
TEST_F(PictureTest, TheNullRendererCountsWhatTheGlRendererDraws) {
  GameObject& canvasObj = world.CreateObject("Canvas");
  canvasObj.AddComponent<Canvas>().referenceSize = Vec3(kW, kH, 0);
  auto dot = SolidPicture(8, 8, Color(0, 1, 0, 1));
  for (int i = 0; i < 40; ++i) {
    GameObject& o = world.CreateObject("Cell", &canvasObj);
    auto& rt = o.AddComponent<RectTransform>();
    rt.width = 14;
    rt.height = 10;
    rt.anchoredPosition = Vec3(float(i % 8) * 16.f - 60.f, float(i / 8) * 12.f - 30.f, 0.f);
    auto& im = o.AddComponent<Image>();
    if (i % 2) im.sprite = dot;
    im.filled = i % 3 == 0;
    im.fillMethod = i % 3;
    im.fillAmount = 0.6f;
    if (i % 4 == 0) o.AddComponent<Text>().text = std::to_string(i) + "%";
  }
  SolidOverlay overlay;
  world.AddOverlay(&overlay);
  auto null = CreateNullRenderer();
  // Two frames, so the counts must agree both when the pictures and glyphs are first drawn and
  // when they are drawn again.
  for (int frame = 0; frame < 2; ++frame) {
    Render();
    null->Render(world, kW, kH);
    EXPECT_EQ(renderer_->stats().uiDrawCalls, 1) << "one atlas, one call";
    EXPECT_EQ(null->stats().uiDrawCalls, renderer_->stats().uiDrawCalls);
    EXPECT_EQ(null->stats().uiElements, renderer_->stats().uiElements);
    // 40 cells and one overlay; a cell that has a text as well as an image still adds only one.
    EXPECT_EQ(renderer_->stats().uiElements, 41);
  }
  world.RemoveOverlay(&overlay);
}

// Broken glass and wood, lit and fogged, drawn once merged and once the ordinary way: the
// merged stream must give the same picture, and the null renderer must count what GL draws.
TEST_F(PictureTest, MergedPiecesLookAsTheyDoDrawnOneByOne) {
  // Fog from 4 to 16 reaches the pieces at depths of about 5 and 6, so both ways of drawing have
  // to fog them alike.
  camera->fogStart = 4.f;
  camera->fogEnd = 16.f;
  Mesh("box", {0.f, 0.f, 12.f}, {8.f, 6.f, 0.2f}, {0.25f, 0.3f, 0.35f, 1.f});  // a wall to see glass against
  auto glass = FracturedPane(Vec3(2.4f, 2.4f, 0.04f), 40, 5u, 7);
  auto wood = FracturedBox(Vec3(1.f), 24, 3u, BoxBreak::Wood);
  std::vector<MeshRenderer*> pieces;
  auto place = [&](const std::vector<ShardPiece>& set, Vec3 at, bool isGlass, Vec3 tilt) {
    for (const ShardPiece& p : set) {
      GameObject& o = world.CreateObject("piece");
      // Centres are spread by a tenth so that gaps open between the pieces.
      o.transform().SetPosition(at + p.center * 1.1f);
      o.transform().SetRotation(QuatFromEuler(tilt));
      o.transform().SetLocalScale(Vec3(1.f, 1.2f, 0.8f));  // a scale that bends the normals
      auto& mr = o.AddComponent<MeshRenderer>();
      mr.mesh = p.mesh;
      mr.glass = isGlass;
      mr.color = isGlass ? Color(0.6f, 0.85f, 0.95f, 0.4f) : Color(0.7f, 0.45f, 0.2f, 1.f);
      mr.emission = isGlass ? Color(0.f) : Color(0.2f, 0.1f, 0.f, 0.5f);
      pieces.push_back(&mr);
    }
  };
  place(*glass, {-0.8f, 0.f, 6.f}, true, {20.f, 35.f, 5.f});
  place(*wood, {1.3f, -0.4f, 5.f}, false, {10.f, -40.f, 0.f});
  auto null = CreateNullRenderer();
  for (int level : {3, 2}) {
    SCOPED_TRACE(level);
    Quality::SetLevel(level);
    Render();
    std::vector<uint8_t> merged = pixels;
    int mergedCalls = renderer_->stats().drawCalls;
    null->Render(world, kW, kH);
    EXPECT_EQ(null->stats().drawCalls, mergedCalls);
    EXPECT_EQ(null->stats().triangles, renderer_->stats().triangles);
    // The same meshes, unmarked: each drawn instanced through its own buffers.
    for (MeshRenderer* mr : pieces) {
      // A copy is unmarked so that the fractured set's own meshes keep their flag.
      auto copy = std::make_shared<sr::Mesh>(*mr->mesh);
      copy->batched = false;
      mr->mesh = copy;
    }
    Render();
    // Each piece has a mesh of its own, so drawing them unmerged takes many more calls. This
    // proves that the second picture really came by the other path.
    EXPECT_GT(renderer_->stats().drawCalls, mergedCalls + 20);
    null->Render(world, kW, kH);
    EXPECT_EQ(null->stats().drawCalls, renderer_->stats().drawCalls);
    size_t differ = 0, lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      int d = 0;
      for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(pixels[i + k]) - int(merged[i + k])));
      // A difference of up to 3 of 255 in a channel passes as rounding, and at most 38 of the
      // 19200 pixels may exceed it.
      differ += d > 3;
      lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 60;
    }
    EXPECT_GT(lit, pixels.size() / 4 / 10) << "the pieces are in the picture";
    EXPECT_LE(differ, pixels.size() / 4 / 500) << "merged pieces shade as the instanced ones do";
    // The next level's pass starts with a merged picture again, so the copies now in use are
    // marked once more.
    for (MeshRenderer* mr : pieces) mr->mesh->batched = true;
  }
  Quality::SetLevel(3);
}

// Lens flares: only one that is in view, lit, out of the fog and not behind a wall is drawn,
// with one call of its own, and the null renderer counts the calls GL makes.
TEST_F(PictureTest, OnlyAVisibleFlareIsDrawnAndBothRenderersCountIt) {
  Mesh("box", {1.5f, 0.f, 12.f}, {2.f, 3.f, 0.2f}, {0.25f, 0.3f, 0.35f, 1.f});  // hides what is behind it
  auto null = CreateNullRenderer();
  Render();
  const std::vector<uint8_t> before = pixels;
  const int baseCalls = renderer_->stats().drawCalls;
  struct Case {
    const char* name;
    Vec3 at;
    float brightness;
  };
  const Case cases[] = {
      {"in view", {-2.f, 0.f, 8.f}, 1.f},           {"behind the wall", {1.5f, 0.f, 20.f}, 1.f},
      {"behind the camera", {0.f, 0.f, -5.f}, 1.f}, {"in full fog", {0.f, 0.f, 210.f}, 1.f},
      {"switched off", {-2.f, 1.f, 8.f}, 0.f},
  };
  for (const Case& c : cases) {
    GameObject& o = world.CreateObject(c.name);
    o.transform().SetPosition(c.at);
    o.AddComponent<LensFlare>().brightness = c.brightness;
  }
  Render();
  EXPECT_EQ(renderer_->stats().drawCalls, baseCalls + 1);
  null->Render(world, kW, kH);
  EXPECT_EQ(null->stats().drawCalls, renderer_->stats().drawCalls);
  size_t brighter = 0;
  for (size_t i = 0; i < pixels.size(); i += 4)
    brighter += pixels[i] + pixels[i + 1] + pixels[i + 2] > before[i] + before[i + 1] + before[i + 2] + 6;
  EXPECT_GT(brighter, 20u) << "the visible flare shines";
  const size_t oneQuad = size_t(kH * 0.2f) * size_t(kH * 0.2f);
  EXPECT_LE(brighter, oneQuad) << "and no other";
  Quality::SetLevel(1);  // effects off: no flare at all
  Render();
  null->Render(world, kW, kH);
  EXPECT_EQ(null->stats().drawCalls, renderer_->stats().drawCalls);
  Quality::SetLevel(3);
}

}  // namespace
}  // namespace sr
