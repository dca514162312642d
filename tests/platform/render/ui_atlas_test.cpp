// The UI atlas without GL: text layout (lines, alignment, UTF-8), labels that change every
// frame without new pixels, pictures placed once, an atlas that grows rather than drop
// anything, and a full one that says so once and empties itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/backend/ui_atlas.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"

namespace sr {
namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class UiAtlasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(atlas.OpenFont(kFont, error)) << error;
  }
  std::vector<UiAtlas::GlyphQuad> Lay(const std::string& text, int alignment = 1, Vec4 rect = Vec4(0, 0, 400, 200)) {
    std::vector<UiAtlas::GlyphQuad> out;
    EXPECT_TRUE(atlas.LayOut(text, 24, alignment, rect, out));
    return out;
  }
  static std::shared_ptr<Picture> Solid(int w, int h, uint8_t r) {
    auto p = std::make_shared<Picture>();
    p->width = w;
    p->height = h;
    p->rgba.assign(size_t(w) * size_t(h) * 4, 255);
    for (size_t i = 0; i < p->rgba.size(); i += 4) p->rgba[i] = r;
    return p;
  }
  UiAtlas atlas;
};

TEST_F(UiAtlasTest, ANewlineStartsALineBelowTheFirst) {
  auto one = Lay("88");
  auto two = Lay("8\n8");
  ASSERT_EQ(one.size(), 2u);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(one[0].rect.y, one[1].rect.y);
  EXPECT_GT(two[1].rect.y, two[0].rect.y + 20.f) << "the second line sits a line lower";
  EXPECT_EQ(two[0].rect.x, two[1].rect.x) << "centred lines of one glyph line up";
  // The two-line block stays centred in the rect: its lines straddle the rect's middle.
  EXPECT_LT(two[0].rect.y, 100.f);
  EXPECT_GT(two[1].rect.y + two[1].rect.w, 100.f);
}

TEST_F(UiAtlasTest, AlignmentPlacesTheTextInItsRect) {
  const Vec4 rect(100, 50, 300, 40);
  auto left = Lay("Hi", 0, rect), centre = Lay("Hi", 1, rect), right = Lay("Hi", 2, rect);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_NEAR(left[0].rect.x, 100.f, 3.f);
  float width = centre[1].rect.x + centre[1].rect.z - centre[0].rect.x;
  EXPECT_NEAR(centre[0].rect.x + width * 0.5f, 250.f, 3.f);
  EXPECT_NEAR(right[1].rect.x + right[1].rect.z, 400.f, 4.f);
  // Lines of a multi-line text are aligned one by one within the block.
  auto lines = Lay("W\nWWW", 2, rect);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NEAR(lines[0].rect.x + lines[0].rect.z, lines[3].rect.x + lines[3].rect.z, 1.f);
}

TEST_F(UiAtlasTest, UnicodeAndBrokenBytesGiveOneGlyphEach) {
  EXPECT_EQ(Lay("\xE2\x98\x85\xE2\x98\x86").size(), 2u) << "two stars";
  // A cut sequence and a stray continuation byte are drawn as replacements, not skipped
  // past the end of the string.
  EXPECT_EQ(Lay("a\xE2\x98").size(), 3u);
  EXPECT_EQ(Lay("\x80z").size(), 2u);
  EXPECT_TRUE(Lay(" ").empty()) << "a space has no bitmap";
}

TEST_F(UiAtlasTest, ALabelThatChangesEveryFrameAddsNoPixelsOnceItsGlyphsAreIn) {
  Lay("0123456789%");
  atlas.MarkUploaded();
  for (int i = 0; i <= 100; ++i) Lay(std::to_string(i) + "%");
  EXPECT_LE(atlas.dirtyEnd(), atlas.dirtyFirst()) << "nothing to upload";
  Lay("Q");
  EXPECT_GT(atlas.dirtyEnd(), atlas.dirtyFirst()) << "a new glyph is uploaded";
}

TEST_F(UiAtlasTest, PicturesArePlacedOnceWithTheirOwnEdgeAround) {
  auto pic = Solid(10, 6, 200);
  Vec4 uv, again;
  ASSERT_TRUE(atlas.PictureUv(pic, uv));
  atlas.MarkUploaded();
  ASSERT_TRUE(atlas.PictureUv(pic, again));
  EXPECT_EQ(uv, again);
  EXPECT_LE(atlas.dirtyEnd(), atlas.dirtyFirst());
  EXPECT_NEAR((uv.z - uv.x) * float(atlas.size()), 10.f, 1e-3f);
  // The texel just outside the picture repeats its edge, as a clamped texture would read.
  int x = int(uv.x * float(atlas.size())) - 1, y = int(uv.y * float(atlas.size())) - 1;
  EXPECT_EQ(atlas.pixels()[(size_t(y) * atlas.size() + size_t(x)) * 4], 200);

  auto broken = std::make_shared<Picture>();
  broken->width = 4;
  broken->height = 4;  // no pixels
  ASSERT_TRUE(atlas.PictureUv(broken, uv));
  EXPECT_EQ(uv, atlas.WhiteUv()) << "an unreadable picture draws flat";
}

// The picture's pixel at (px, py) of its own, read through the coordinates it was given.
uint8_t RedAt(const UiAtlas& atlas, Vec4 uv, int px, int py) {
  int x = int(uv.x * float(atlas.size()) + 0.5f) + px, y = int(uv.y * float(atlas.size()) + 0.5f) + py;
  return atlas.pixels()[(size_t(y) * size_t(atlas.size()) + size_t(x)) * 4];
}

TEST_F(UiAtlasTest, AnAtlasThatOverflowsGrowsAndKeepsWhatItHeld) {
  Lay("Total distance");
  std::vector<std::shared_ptr<Picture>> pics;
  Vec4 uv;
  // 40 pictures of 500x250 fill a 1024 atlas five times over.
  for (int i = 0; i < 40; ++i) {
    pics.push_back(Solid(500, 250, uint8_t(i + 1)));
    ASSERT_TRUE(atlas.PictureUv(pics.back(), uv)) << "picture " << i << " was turned away";
  }
  EXPECT_FALSE(atlas.full());
  EXPECT_GT(atlas.size(), UiAtlas::kStartSize);
  EXPECT_TRUE(atlas.TakeGrown()) << "the renderer is told its coordinates are stale";
  EXPECT_FALSE(atlas.TakeGrown()) << "and told once";
  // Coordinates asked for again, after the growth, still find each picture's own pixels.
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(atlas.PictureUv(pics[size_t(i)], uv));
    EXPECT_EQ(RedAt(atlas, uv, 0, 0), uint8_t(i + 1)) << "picture " << i;
    EXPECT_EQ(RedAt(atlas, uv, 499, 249), uint8_t(i + 1)) << "picture " << i;
    EXPECT_NEAR((uv.z - uv.x) * float(atlas.size()), 500.f, 1e-2f);
  }
  EXPECT_EQ(Lay("Total distance").size(), 13u) << "glyphs placed before the growth are kept";
  EXPECT_GE(atlas.dirtyFirst(), 0);
  EXPECT_EQ(atlas.dirtyEnd(), atlas.size()) << "the grown atlas goes up whole";
}

TEST_F(UiAtlasTest, AFullAtlasAtItsLargestSaysSoOnceAndStartsAgainEmpty) {
  LogCapture log;
  atlas.SetLargestSize(UiAtlas::kStartSize);
  std::vector<std::shared_ptr<Picture>> pics;
  Vec4 uv;
  bool fitted = true;
  for (int i = 0; i < 20 && fitted; ++i) {
    pics.push_back(Solid(500, 250, uint8_t(i)));
    fitted = atlas.PictureUv(pics.back(), uv);
  }
  EXPECT_FALSE(fitted);
  EXPECT_TRUE(atlas.full());
  EXPECT_EQ(atlas.size(), UiAtlas::kStartSize);
  atlas.Reset();
  EXPECT_FALSE(atlas.full());
  EXPECT_TRUE(atlas.PictureUv(pics.back(), uv)) << "the one that did not fit fits now";
  EXPECT_EQ(Lay("ok").size(), 2u) << "glyphs come back after the reset";
  for (int i = 0; i < 20; ++i) atlas.PictureUv(Solid(500, 250, 1), uv);
  EXPECT_TRUE(atlas.full());
  EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                          [](const std::string& l) { return l.find("UI atlas: full") != std::string::npos; }),
            1)
      << "a full atlas is logged once";
}

// Every pixel from the row given until the atlas's end is zero.
bool ZeroFrom(const UiAtlas& atlas, int row) {
  const uint8_t* p = atlas.pixels();
  const size_t side = size_t(atlas.size());
  return std::all_of(p + size_t(row) * side * 4, p + side * side * 4, [](uint8_t b) { return b == 0; });
}

// What the texture is sent and what is emptied stops at the rows held: everything below must
// be zero, through placing, growing and emptying, and the row under the lowest shelf counts.
TEST_F(UiAtlasTest, RowsPastThoseHeldAreZeroThroughGrowthAndReset) {
  const int empty = atlas.rowsHeld();
  EXPECT_TRUE(ZeroFrom(atlas, empty));
  Lay("Total distance");
  Vec4 uv;
  auto pic = Solid(300, 200, 9);
  ASSERT_TRUE(atlas.PictureUv(pic, uv));
  const int bottom = int(uv.w * float(atlas.size()) + 0.5f) + 1;  // past its copied border
  EXPECT_GE(atlas.rowsHeld(), bottom + 1) << "the zero row under the picture is held";
  EXPECT_TRUE(ZeroFrom(atlas, atlas.rowsHeld()));
  const size_t column = size_t(uv.x * float(atlas.size()) + 0.5f);
  EXPECT_EQ(atlas.pixels()[(size_t(bottom) * size_t(atlas.size()) + column) * 4], 0);

  std::vector<std::shared_ptr<Picture>> pics;
  for (int i = 0; i < 12; ++i) {
    pics.push_back(Solid(500, 250, uint8_t(i + 1)));
    ASSERT_TRUE(atlas.PictureUv(pics.back(), uv));
  }
  ASSERT_GT(atlas.size(), UiAtlas::kStartSize);
  EXPECT_TRUE(ZeroFrom(atlas, atlas.rowsHeld())) << "after growing";
  ASSERT_TRUE(atlas.PictureUv(pic, uv));
  EXPECT_EQ(RedAt(atlas, uv, 299, 199), 9) << "what was held came along";

  const int held = atlas.rowsHeld();
  atlas.Reset();
  EXPECT_EQ(atlas.rowsHeld(), empty);
  EXPECT_TRUE(ZeroFrom(atlas, empty)) << "the reset emptied all " << held << " rows held";
  EXPECT_EQ(atlas.dirtyFirst(), 0) << "and they go up again";
  EXPECT_GE(atlas.dirtyEnd(), atlas.rowsHeld());
}

// Rows of glyph quads: how many distinct tops the layout gave a text.
int Lines(const std::vector<UiAtlas::GlyphQuad>& quads) {
  std::vector<float> tops;
  for (const auto& q : quads) tops.push_back(q.rect.y);
  std::sort(tops.begin(), tops.end());
  int lines = 0;
  for (size_t i = 0; i < tops.size(); ++i) lines += i == 0 || tops[i] - tops[i - 1] > 4.f;
  return lines;
}

TEST_F(UiAtlasTest, ALineWiderThanItsRectBreaksAtSpacesButNotAtANoBreakSpace) {
  const UiAtlas::TextExtent one = atlas.Measure("Effekte 100", 24, Vec4(0, 0, 0, 0));
  ASSERT_EQ(one.lines, 1);
  // Narrower than the whole, wider than either word: two lines, each within the rect.
  const Vec4 narrow(0, 0, float(one.width) * 0.7f, 200);
  const UiAtlas::TextExtent two = atlas.Measure("Effekte 100", 24, narrow);
  EXPECT_EQ(two.lines, 2);
  EXPECT_LE(float(two.width), narrow.z);
  EXPECT_TRUE(two.fits);
  EXPECT_EQ(Lines(Lay("Effekte 100", 1, narrow)), 2);
  // U+00A0 holds "100 %" together: the words do not part there.
  EXPECT_EQ(atlas.Measure("100\u00a0%", 24, Vec4(0, 0, 10, 200)).lines, 1);
  // A word longer than the rect stays whole and does not fit.
  EXPECT_FALSE(atlas.Measure("Gewächshaus", 24, Vec4(0, 0, 40, 200)).fits);
}

TEST_F(UiAtlasTest, ATextItsRectCannotHoldIsDrawnSmallerDownToSixtyPerCent) {
  const Vec4 rect(0, 0, 400, 30);
  EXPECT_EQ(atlas.Fit("RESERVE", 24, rect).pixelSize, 24) << "a text that fits keeps its size";
  const UiAtlas::TextExtent tall = atlas.Fit("RESERVE", 40, rect);
  EXPECT_LT(tall.pixelSize, 40);
  EXPECT_GE(tall.pixelSize, 24);
  EXPECT_TRUE(tall.fits);
  EXPECT_LE(tall.inkHeight, 30);
  // Past 60 % it stops shrinking and says it does not fit.
  const UiAtlas::TextExtent huge = atlas.Fit("RESERVE", 100, rect);
  EXPECT_EQ(huge.pixelSize, 60);
  EXPECT_FALSE(huge.fits);
}

}  // namespace
}  // namespace sr
