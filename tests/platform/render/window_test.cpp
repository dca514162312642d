// The window's reading of a press let go: a tap, or a swipe that turns the menu's page.
#include <gtest/gtest.h>

#include "platform/render/window.h"

namespace sr {
namespace {

TEST(IsSwipe, OnlyALongMostlySidewaysDragIsASwipe) {
  struct Case {
    const char* what;
    Vec2 travel, window;
    bool swipe;
  } cases[] = {
      {"a quarter of the width to the left", {-0.25f, 0.01f}, {1280, 720}, true},
      {"the same to the right", {0.25f, -0.01f}, {1280, 720}, true},
      {"a tap that wobbled", {0.02f, 0.01f}, {1280, 720}, false},
      {"just short of 6 % of the width", {0.059f, 0.f}, {1280, 720}, false},
      {"a vertical scroll", {0.1f, 0.3f}, {1280, 720}, false},
      // Measured in points: on a phone upright a small share of the height is a long way.
      {"a shallow drag on a tall phone", {0.3f, 0.08f}, {390, 844}, true},
      {"a drag that looks shallow in shares but is not", {0.2f, 0.1f}, {390, 844}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSwipe(c.travel, c.window), c.swipe) << c.what;
}

}  // namespace
}  // namespace sr
