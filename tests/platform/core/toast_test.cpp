// Toasts and the link opener: what the player is told, how long it stays, and that it never
// stands in the way of a tap.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/world.h"
#include "platform/services/app.h"
#include "platform/services/log.h"
#include "platform/core/toast.h"

namespace sr {
namespace {

// An opener whose browser never starts.
class BrokenOpener : public FakeAppServices {
 public:
  bool OpenURL(const std::string& url) override {
    FakeAppServices::OpenURL(url);
    return false;
  }
};

TEST(Toast, ALinkSaysWhetherItOpened) {
  struct Case {
    const char* url;
    bool broken;
    const char* told;
  };
  const Case cases[] = {
      {"https://example.org/more", false, "Opened in your browser"},
      {"https://example.org/more", true, "Could not open the link"},
      {"file:///etc/passwd", false, "Could not open the link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    World w;
    if (c.broken) w.SetApp(std::make_shared<BrokenOpener>());
    LogCapture log;
    EXPECT_EQ(OpenLink(w, c.url), std::string(c.told) == "Opened in your browser");
    EXPECT_EQ(w.toasts().text(), c.told);
    EXPECT_TRUE(log.Contains(std::string("toast: ") + c.told));
  }
}

TEST(Toast, ItFadesOnTheUnscaledClockAndTakesNoTap) {
  World w;
  w.toasts().Show("Opened in your browser");
  w.Pause("dialog");  // a frozen game does not keep it up
  w.time().timeScale = 0.f;
  ASSERT_TRUE(w.toasts().visible());
  EXPECT_FALSE(w.toasts().HandleTap(w, Vec2(0.5f, 0.82f), Vec2(1280.f, 720.f)));
  for (int i = 0; i < 60 * 2; ++i) w.Frame(1.f / 60.f);
  EXPECT_TRUE(w.toasts().visible());
  for (int i = 0; i < 60; ++i) w.Frame(1.f / 60.f);
  EXPECT_FALSE(w.toasts().visible());
}

TEST(Toast, ANoticeUpCoversNothing) {
  // It says it takes no taps, so what asks first (a drag turning the menu's page, a scripted
  // press, the gamepad's focus) goes past it as if it were not there.
  World w;
  w.toasts().Show("Opened in your browser");
  ASSERT_TRUE(w.toasts().visible());
  EXPECT_FALSE(w.toasts().TakesTaps());
  w.SwipeScreen(Vec2(-0.3f, 0.f));
  w.Frame(1.f / 60.f);
  EXPECT_EQ(w.input().swipes.size(), 1u);
}

TEST(Toast, ALongTextStaysOnScreen) {
  World w;
  w.toasts().Show(std::string(300, 'x'));
  for (Vec2 screen : {Vec2(1280.f, 720.f), Vec2(640.f, 1136.f)}) {
    Vec4 r = w.toasts().PlateRect(screen);
    EXPECT_TRUE(RectInside(r, Vec4(0.f, 0.f, screen.x, screen.y)));
  }
}

}  // namespace
}  // namespace sr
