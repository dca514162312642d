// The frame's UI in the player's language, text size and palette: what the draw list hands
// both renderers for a label and a bar.
#include <gtest/gtest.h>

#include "platform/boot.h"
#include "platform/core/texts.h"
#include "platform/core/world.h"
#include "platform/render/draw_list.h"
#include "platform/ui/ui.h"

namespace sr {
namespace {

// Sets up a world with one canvas that holds a text and an image, then checks the items CollectUi
// produces from it. The tests change either a component or the world's TextsOf settings, then
// collect again through Item to see what a renderer would be handed. The components themselves are
// expected to keep the values the game gave them.
class UiTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The initialiser of a function-local static runs once per process, so the kinds are
    // registered a single time although SetUp runs before each test.
    static bool registered = [] {
      RegisterUiComponents();
      return true;
    }();
    (void)registered;
    world.input().screenSize = Vec2(1280.f, 720.f);
    InstallUi(world);
    GameObject& canvasObj = world.CreateObject("Canvas");
    canvasObj.AddComponent<Canvas>();
    GameObject& l = world.CreateObject("Label", &canvasObj);
    l.AddComponent<RectTransform>().width = 400;
    label = &l.AddComponent<Text>();
    label->fontSize = 20;
    GameObject& b = world.CreateObject("Bar", &canvasObj);
    b.AddComponent<RectTransform>();
    bar = &b.AddComponent<Image>();
    bar->color = Color(0.3f, 0.9f, 0.35f, 0.5f);
    bar->paletteColor = Color(0.34f, 0.71f, 0.95f, 1.f);
  }
  // Collects anew on each call and returns a reference into ui.items, so read or copy a result
  // before calling again.
  const UiItem& Item(UiItem::Kind kind) {
    RenderStats stats;
    CollectUi(world, 1280, 720, ui, stats);
    for (const UiItem& it : ui.items)
      if (it.kind == kind) return it;
    ADD_FAILURE() << "no such item";
    return ui.items.front();
  }
  World world;
  Text* label = nullptr;
  Image* bar = nullptr;
  FrameUi ui;
};

TEST_F(UiTextsTest, ALabelShowsInTheLanguageAtTheTextSizeWithItsNumbersKept) {
  label->text = "Best 1234 m";
  EXPECT_EQ(*Item(UiItem::Kind::Text).text, "Best 1234 m");
  EXPECT_EQ(Item(UiItem::Kind::Text).pixelSize, 20);
  std::string error;
  ASSERT_TRUE(TextsOf(world).SetLanguage("fr", error)) << error;
  // The size is a percentage: fontSize 20 at 150 gives 30 pixels.
  TextsOf(world).SetTextSize(150);
  EXPECT_EQ(*Item(UiItem::Kind::Text).text, "Record 1234 m");
  EXPECT_EQ(Item(UiItem::Kind::Text).pixelSize, 30);
  EXPECT_EQ(label->text, "Best 1234 m") << "the game's own text stays English";
}

TEST_F(UiTextsTest, TheColourVisionPaletteSwapsTheColourAndKeepsTheFade) {
  EXPECT_FLOAT_EQ(Item(UiItem::Kind::Quad).color.g, 0.9f);
  TextsOf(world).SetPalette(1);
  const Color c = Item(UiItem::Kind::Quad).color;
  EXPECT_FLOAT_EQ(c.r, 0.34f);
  EXPECT_FLOAT_EQ(c.b, 0.95f);
  // paletteColor has alpha 1, so 0.5 can only come from color.
  EXPECT_FLOAT_EQ(c.a, 0.5f) << "the alpha a fade steps is the image's own";
  bar->paletteColor = Color(0.f);
  EXPECT_FLOAT_EQ(Item(UiItem::Kind::Quad).color.g, 0.9f) << "no palette colour: the same in both";
}

}  // namespace
}  // namespace sr
