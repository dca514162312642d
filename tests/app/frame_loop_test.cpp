// The shared frame loop: fixed clocks that add up exactly, and the command line's presses,
// which do only what a player's tap could.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/frame_loop.h"
#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/core/dialog.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"

namespace sr {
namespace {

// The clock gets the rate and a frame count, so 47 fps means 1410 frames for 30 s. 47 does not
// divide the 50 Hz step rate evenly, so a clock that lost a fraction each frame would miss 1500.
TEST(FixedClock, FramesOfAnyRateAddUpToWholeStepsExactly) {
  for (float fps : {30.f, 60.f, 144.f, 47.f}) {
    World world;
    FixedClock clock(fps, int64_t(30 * fps));
    RunFrames(world, clock, LoopStop{});
    EXPECT_EQ(world.time().fixedStepCount, 1500u) << fps << " fps: 30 s of 50 Hz steps";
    EXPECT_NEAR(world.time().unscaledTime, 30.0, 1e-3) << fps;
  }
}

TEST(ScriptedPress, ParsesNameAtSecondsAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    const char* target;
    double seconds;
  };
  const Case cases[] = {
      {"hud_pause@2", true, "hud_pause", 2.0},
      {"back@0.5", true, "back", 0.5},
      {"a@b@3", true, "a@b", 3.0},
      {"pause", false, "", 0},
      {"@2", false, "", 0},
      {"pause@", false, "", 0},
      {"pause@-1", false, "", 0},
      {"pause@nan", false, "", 0},
      {"pause@2s", false, "", 0},
      {"pause@inf", false, "", 0},
  };
  for (const auto& c : cases) {
    ScriptedPress p;
    std::string error;
    EXPECT_EQ(ParsePress(c.text, p, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(p.target, c.target) << c.text;
      EXPECT_DOUBLE_EQ(p.seconds, c.seconds) << c.text;
    } else {
      EXPECT_NE(error.find(c.text), std::string::npos) << "the message names what was given: " << error;
    }
  }
}

// --answer closes every dialog: by the button whose label it names in any case, else by
// dismissing it with a warning (a blocking dialog left open would pause the run for good).
TEST(ScriptedAnswer, PressesTheLabelInAnyCaseAndDismissesWhatItCannotPress) {
  struct Case {
    const char* answer;
    const char* outcome;  // what closed the dialog
    bool warned;
  };
  const Case cases[] = {
      {"Ok", "Ok", false},        {"ok", "Ok", false},      {"LATER", "Later", false}, {"dismiss", "dismissed", false},
      {"Yes", "dismissed", true}, {"O", "dismissed", true},
  };
  for (const auto& c : cases) {
    World world;
    LogCapture log;
    InstallScriptedInput(world, {}, c.answer);
    std::string outcome;
    world.dialogs().Show(world, DialogContent{"Progress not saved",
                                              "",
                                              {DialogButton{"Ok", [&] { outcome = "Ok"; }},
                                               DialogButton{"Later", [&] { outcome = "Later"; }}},
                                              [&] { outcome = "dismissed"; }});
    world.Frame(0.1f);
    EXPECT_FALSE(world.dialogs().open()) << c.answer;
    EXPECT_FALSE(world.paused()) << c.answer;
    EXPECT_EQ(outcome, c.outcome) << c.answer;
    EXPECT_EQ(log.Contains("has no such button; dismissed"), c.warned) << c.answer;
  }
}

class PressCounter : public Component {
 public:
  static const char* KindName() { return "FrameLoopTestPressCounter"; }
  static void Describe(Fields<PressCounter>& f) { f.Operation("Bump", &PressCounter::Bump); }
  void Bump() { ++presses; }
  int presses = 0;
};

// A press does only what a player's tap could: a button whose centre is off screen, one under
// another element that takes taps, or one under a dialog is refused with one warning saying why.
TEST(ScriptedPress, RefusesAButtonAPlayerCouldNotTap) {
  static bool registered = [] {
    RegisterUiComponents();
    Registry::Get().Register<PressCounter>();
    return true;
  }();
  (void)registered;
  struct Case {
    const char* what;
    float x;          // anchored x of the button on a 1280-unit canvas
    bool blocker;     // an image that takes taps drawn over it
    bool dialog;      // a dialog open over everything
    const char* why;  // empty: pressed
  } cases[] = {{"in view", 0.f, false, false, ""},
               {"off screen", 700.f, false, false, "off the 1280x720 screen"},
               {"covered", 0.f, true, false, "covered by \"blocker\""},
               {"under a dialog", 0.f, false, true, "covered by the dialog"}};
  for (const Case& c : cases) {
    World world;
    InstallUi(world);
    GameObject& canvas = world.CreateObject("canvas");
    canvas.AddComponent<Canvas>();
    GameObject& b = world.CreateObject("button", &canvas);
    auto& rt = b.AddComponent<RectTransform>();
    rt.anchoredPosition = Vec3(c.x, 0.f, 0.f);
    b.AddComponent<Image>();
    auto& counter = b.AddComponent<PressCounter>();
    auto& button = b.AddComponent<Button>();
    button.target = Ref<GameObject>(&b);
    button.operation = "Bump";
    if (c.blocker) {
      GameObject& cover = world.CreateObject("blocker", &canvas);
      cover.AddComponent<RectTransform>().width = 300.f;
      cover.AddComponent<Image>();
    }
    if (c.dialog) world.dialogs().Show(world, DialogContent{"Wait", "A message", {{"Ok", {}}}, {}});
    LogCapture log;
    InstallScriptedInput(world, {ScriptedPress{"button", 0.1}}, "");
    FixedClock clock(60.f, 30);
    RunFrames(world, clock, LoopStop{});
    const bool pressed = *c.why == '\0';
    EXPECT_EQ(counter.presses, pressed ? 1 : 0) << c.what;
    auto warnings = std::count_if(log.lines().begin(), log.lines().end(), [&](const std::string& l) {
      return l.find("--press button: not pressed") != std::string::npos;
    });
    EXPECT_EQ(warnings, pressed ? 0 : 1) << c.what;
    if (!pressed) {
      EXPECT_TRUE(log.Contains(c.why)) << c.what;
    }
  }
}

}  // namespace
}  // namespace sr
