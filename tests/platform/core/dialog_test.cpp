// The in-game dialog and the rate box: modal input, the counted pause, the order in which a
// closing dialog hands control back, and a layout whose buttons sit where they are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/core/dialog.h"
#include "platform/services/log.h"
#include "platform/core/ratebox.h"
#include "platform/core/texts.h"

namespace sr {
namespace {

// Plays a World through taps, back presses and frames, then checks what the dialogs and the rate
// box leave behind: callback counts, pause reasons and log lines. The tests share a fixture with
// one World and one Calls counter; a test shows some content, asks for the button rects and taps
// the centre of one. Taps and back presses take effect only when a frame runs, while Press,
// Dismiss and Show act at once. The rate box tests build on the same fixture, adding fake app
// services that record opened links. Layout tests hand a screen size straight to the layout and
// read the draw list.
constexpr float kFrame = 1.f / 60.f;

// A rect is x, y, width, height, so (100, 200, 60, 40) has its centre at (130, 220).
Vec2 Centre(Vec4 r) { return Vec2(r.x + 0.5f * r.z, r.y + 0.5f * r.w); }

// Counts what a dialog did, so a test can tell an action from a listener.
struct Calls {
  int yes = 0, no = 0, dismissed = 0;
};

// The lambdas hold c by reference, so the Calls must still be alive when a button is pressed. Each
// call builds new content with new callbacks but the same words.
DialogContent ExitDialog(Calls& c) {
  return {"Exit Game",
          "Do you really want to exit this game?",
          {{"Yes", [&c] { ++c.yes; }}, {"No", [&c] { ++c.no; }}},
          [&c] { ++c.dismissed; }};
}

class DialogTest : public ::testing::Test {
 protected:
  // A tap at a pixel of the world's screen, delivered by the next frame.
  void TapPixel(Vec2 px) {
    // TapScreen takes a fraction of the screen, not pixels: on a 1280 by 720 screen, pixel (640,
    // 180) becomes (0.5, 0.25).
    world.TapScreen(px / world.input().screenSize);
    world.Frame(kFrame);
  }
  Vec2 screen() { return world.input().screenSize; }
  World world;
  Calls calls;
};

TEST_F(DialogTest, APressedButtonClosesTheDialogLiftsThePauseAndRunsItsActionOnce) {
  LogCapture log;
  world.dialogs().Show(world, ExitDialog(calls));
  EXPECT_TRUE(world.paused());
  // Comparing the whole list also shows that the dialog adds one reason and no other.
  EXPECT_EQ(world.pauseReasons(), std::vector<std::string>{"dialog"});
  EXPECT_TRUE(log.Contains("dialog: Exit Game"));

  // The rects come in the order of the content's buttons, so index 0 is Yes.
  TapPixel(Centre(world.dialogs().ButtonRects(screen())[0]));
  EXPECT_EQ(calls.yes, 1);
  EXPECT_EQ(calls.no, 0);
  EXPECT_EQ(calls.dismissed, 0) << "a button is not a dismissal";
  EXPECT_FALSE(world.dialogs().open());
  EXPECT_FALSE(world.paused());
  EXPECT_TRUE(log.Contains("dialog closed: Exit Game"));

  // The same spot again meets no dialog: nothing runs twice.
  TapPixel(Centre(Vec4(0.f, 0.f, screen())));
  EXPECT_EQ(calls.yes, 1);
}

TEST_F(DialogTest, ATapOutsideThePanelDismissesAndATapOnThePanelDoesNothing) {
  world.dialogs().Show(world, ExitDialog(calls));
  Vec4 panel = world.dialogs().PanelRect(screen());
  // The gap tap below uses the middle between the first button's right edge and the second's left
  // edge. With buttons at x 400, width 200, and x 680, that is (400 + 200 + 680) / 2 = 640, in an
  // 80 px gap.
  auto buttons = world.dialogs().ButtonRects(screen());

  // On the panel, above the buttons: taken, and nothing happens.
  TapPixel(Vec2(panel.x + 0.5f * panel.z, panel.y + 4.f));
  // Between the two buttons.
  TapPixel(Vec2(0.5f * (buttons[0].x + buttons[0].z + buttons[1].x), Centre(buttons[0]).y));
  EXPECT_TRUE(world.dialogs().open());
  // The counters only go up, so a sum of zero proves that all three are still zero.
  EXPECT_EQ(calls.dismissed + calls.yes + calls.no, 0);

  // Five pixels past a corner in both directions, w being the height: a panel of (340, 200, 600,
  // 300) gives pixel (335, 505).
  TapPixel(Vec2(panel.x - 5.f, panel.y + panel.w + 5.f));
  EXPECT_FALSE(world.dialogs().open());
  EXPECT_EQ(calls.dismissed, 1);
  EXPECT_EQ(calls.yes + calls.no, 0);
  EXPECT_FALSE(world.paused());
}

TEST_F(DialogTest, ADialogIdenticalToAnOpenOneIsNotOpenedTwice) {
  // Show returns a positive id for a dialog it opened and 0 for one it refused as a duplicate.
  int first = world.dialogs().Show(world, ExitDialog(calls));
  EXPECT_GT(first, 0);
  // The callbacks are fresh lambdas here, so the match has to rest on the words of the dialog and
  // not on its actions.
  EXPECT_EQ(world.dialogs().Show(world, ExitDialog(calls)), 0);
  EXPECT_EQ(world.dialogs().openCount(), 1u);
  // Another label makes another dialog; it goes on top and takes the input first.
  DialogContent other = ExitDialog(calls);
  other.buttons[1].label = "Not now";
  EXPECT_GT(world.dialogs().Show(world, other), first);
  EXPECT_EQ(world.dialogs().openCount(), 2u);
  // Only the label was changed, so the action copied along with the content still counts as a no.
  EXPECT_TRUE(world.dialogs().Press(world, "Not now"));
  EXPECT_EQ(calls.no, 1);
  EXPECT_TRUE(world.paused()) << "the first dialog is still up";
  EXPECT_FALSE(world.dialogs().Press(world, "Not now")) << "the label left with its dialog";
  // This closes the first dialog, the last one holding the pause, which is why the world runs
  // again right after.
  EXPECT_TRUE(world.dialogs().Dismiss(world));
  EXPECT_FALSE(world.paused());
  // Once closed, the same dialog may open again.
  EXPECT_GT(world.dialogs().Show(world, ExitDialog(calls)), 0);
}

// Reads the back key the way game components do.
class BackReader : public Component {
 public:
  int frames = 0, backSeen = 0, heldSeen = 0;

 protected:
  // The world skips Update while paused, so these counters also stand still for as long as an
  // overlay holds the game.
  void Update() override {
    ++frames;
    backSeen += world().input().backPressed ? 1 : 0;
    heldSeen += world().input().backHeld ? 1 : 0;
  }
};

TEST_F(DialogTest, TheBackKeyDismissesTheDialogAndReachesNothingElse) {
  auto& reader = world.CreateObject("menu").AddComponent<BackReader>();
  // Without a dialog the key reaches the game: the reader is a fair witness.
  world.PressBack();
  world.Frame(kFrame);
  // An assertion that ends the test, since the later checks that nothing more was seen mean
  // nothing if the reader never sees the key at all.
  ASSERT_EQ(reader.backSeen, 1);

  RateBox* box = nullptr;
  world.SetRateBox(std::make_shared<RateBox>());
  box = world.rateBox();
  box->Show(world);
  // Two overlays are up from here, each with its own pause, so a single back press has two
  // possible takers.
  world.dialogs().Show(world, ExitDialog(calls));
  world.PressBack();
  world.Frame(kFrame);
  EXPECT_FALSE(world.input().backPressed);
  EXPECT_EQ(calls.dismissed, 1);
  EXPECT_FALSE(world.dialogs().open());
  EXPECT_TRUE(box->shown()) << "one press closes only the topmost overlay";

  world.PressBack();
  world.Frame(kFrame);
  EXPECT_FALSE(box->shown());
  EXPECT_FALSE(world.paused());
  // Unpaused frames in which a press that was kept instead of used up would show itself to the
  // reader.
  for (int i = 0; i < 3; ++i) world.Frame(kFrame);
  // One frame ran before the overlays and three after them. The bound is a minimum, so it does not
  // matter whether a frame that closes an overlay also updates the game.
  EXPECT_GE(reader.frames, 4);
  EXPECT_EQ(reader.backSeen, 1) << "no press taken by an overlay reached the game";
  EXPECT_EQ(reader.heldSeen, 1);
}

TEST_F(DialogTest, ADialogPauseOverlapsAnotherReason) {
  std::vector<bool> changes;
  // The listener hears the world switch between paused and running, not each reason that comes or
  // goes.
  world.onPausedChanged = [&](bool p) { changes.push_back(p); };

  world.Pause("ad");
  world.dialogs().Show(world, ExitDialog(calls));
  world.dialogs().Press(world, "No");
  EXPECT_EQ(world.pauseReasons(), std::vector<std::string>{"ad"}) << "closing the dialog must not lift the ad's pause";
  world.Resume("ad");
  EXPECT_FALSE(world.paused());

  // The other order: the ad starts over an open dialog and outlasts it.
  world.dialogs().Show(world, ExitDialog(calls));
  world.Pause("ad");
  world.dialogs().Dismiss(world);
  EXPECT_TRUE(world.paused());
  world.Resume("ad");
  EXPECT_FALSE(world.paused());
  // In the first round the ad pauses (true), the dialog comes and goes unheard, and the ad's end
  // resumes (false). In the second the dialog pauses (true), the ad joins, the dismissal changes
  // nothing, and the ad's end resumes (false).
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

TEST_F(DialogTest, AnActionThatOpensTheNextDialogKeepsTheGamePausedInBetween) {
  std::vector<bool> changes;
  world.onPausedChanged = [&](bool p) { changes.push_back(p); };
  Calls second;
  // The button's action calls Show from inside Press, so the manager has to cope with its list of
  // dialogs changing while it is handling one.
  world.dialogs().Show(world, {"Ad not available",
                               "Sorry rewarded ad not available, please try again later.",
                               {{"Ok", [&] { world.dialogs().Show(world, ExitDialog(second)); }}},
                               {}});
  ASSERT_TRUE(world.dialogs().Press(world, "Ok"));
  ASSERT_TRUE(world.dialogs().open());
  EXPECT_EQ(world.dialogs().top()->title, "Exit Game");
  EXPECT_EQ(world.dialogs().openCount(), 1u) << "the first dialog closed before its action ran";
  // If the first dialog's pause were lifted before its action ran, this list would read true,
  // false, true, and the game would run for a moment between the two.
  EXPECT_EQ(changes, std::vector<bool>{true}) << "no resume between the two dialogs";
  world.dialogs().Press(world, "Yes");
  EXPECT_EQ(second.yes, 1);
  EXPECT_FALSE(world.paused());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(DialogTest, AThrowingActionOrListenerIsLoggedAndTheDialogStillCloses) {
  LogCapture log;
  // The two throws differ on purpose: the action throws a standard exception with a message, the
  // listener a plain int. A handler for std::exception alone would let the int through.
  DialogContent content{"Broken", "", {{"Go", [] { throw std::runtime_error("no network"); }}}, [] { throw 7; }};
  world.dialogs().Show(world, content);
  TapPixel(Centre(world.dialogs().ButtonRects(screen())[0]));
  EXPECT_FALSE(world.dialogs().open());
  EXPECT_FALSE(world.paused());
  EXPECT_TRUE(log.Contains("no network"));

  // The same content opens again, which works only if the failed action left no open dialog
  // behind; otherwise it would be refused as a duplicate.
  world.dialogs().Show(world, content);
  world.PressBack();
  world.Frame(kFrame);
  EXPECT_FALSE(world.dialogs().open());
  EXPECT_FALSE(world.paused());
  // An int carries no message, so the log line is known by the dialog's title and the callback
  // that failed.
  EXPECT_TRUE(log.Contains("dialog \"Broken\": dismiss listener failed"));
}

TEST_F(DialogTest, ADialogAnsweredAsItOpensLeavesNothingBehind) {
  // The command line's --answer presses a button from the open listener.
  world.dialogs().onOpened = [](World& w, const DialogContent&) { w.dialogs().Press(w, "No"); };
  // The listener presses No while Show is still running, so the dialog is gone by the time Show
  // returns. The id must be positive all the same, because 0 means a dialog that was not opened.
  int id = world.dialogs().Show(world, ExitDialog(calls));
  EXPECT_GT(id, 0);
  EXPECT_EQ(calls.no, 1);
  EXPECT_FALSE(world.dialogs().open());
  EXPECT_FALSE(world.paused());
}

TEST_F(DialogTest, AButtonActionMayDeleteTheObjectThatMadeTheDialog) {
  auto& maker = world.CreateObject("maker");
  auto& reader = maker.AddComponent<BackReader>();
  // A Ref turns false once its component is gone, while the plain reader reference must not be
  // used after the deletion.
  Ref<BackReader> ref(&reader);
  // world is a member of the fixture, so the lambda needs an init capture to hold it by reference.
  // The action runs while maker is still alive, as Destroy only marks it for the end of the frame.
  world.dialogs().Show(world, {"Exit Game", "", {{"Yes", [&world = world, &maker] { world.Destroy(maker); }}}, {}});
  TapPixel(Centre(world.dialogs().ButtonRects(screen())[0]));
  world.Frame(kFrame);
  EXPECT_FALSE(ref) << "the object left at the end of the frame";
  EXPECT_FALSE(world.paused());
}

// An overlay that takes nothing: only there to change the world's list.
class Bystander : public Overlay {
 public:
  int layer() const override { return kLayerAdScreen; }
  bool visible() const override { return false; }
};

// A note above everything that, on a tap, brings in more overlays and lets the tap through.
class Note : public Overlay {
 public:
  // One layer above the dialog, so the note is offered the tap first, whatever order the two were
  // added in.
  int layer() const override { return kLayerDialog + 1; }
  bool visible() const override { return true; }
  bool HandleTap(World& world, Vec2, Vec2) override {
    // So many additions make it very likely that a growing list moves its storage, which would
    // leave any iterator held across this call stale.
    for (int i = 0; i < 32; ++i) {
      added.push_back(std::make_unique<Bystander>());
      world.AddOverlay(added.back().get());
    }
    return false;
  }
  // Owns the overlays while the world keeps only plain pointers. Holding them through unique_ptr
  // keeps each address fixed as this vector grows.
  std::vector<std::unique_ptr<Bystander>> added;
};

TEST_F(DialogTest, ATapGoesOnDownTheOverlaysWhenOneAboveChangesTheirList) {
  // The world must not walk the list being changed (ASan reports the stale walk).
  Note note;
  world.AddOverlay(&note);
  world.dialogs().Show(world, ExitDialog(calls));
  TapPixel(Centre(world.dialogs().ButtonRects(screen())[1]));
  // Exactly 32 also shows that the note was offered the tap once; a second offer would make it 64.
  EXPECT_EQ(note.added.size(), 32u);
  EXPECT_EQ(calls.no, 1) << "the dialog below still got the tap";
  // The note and its overlays are locals that die before the fixture's world, so the world has to
  // let go of their pointers first.
  for (auto& b : note.added) world.RemoveOverlay(b.get());
  world.RemoveOverlay(&note);
}

// An overlay under the dialog that counts the taps reaching it.
class TapCounter : public Overlay {
 public:
  int layer() const override { return kLayerDialog - 1; }
  bool visible() const override { return true; }
  // Counts first, then returns true to take the tap.
  bool HandleTap(World&, Vec2, Vec2) override { return ++taps, true; }
  int taps = 0;
};

TEST_F(DialogTest, ANonBlockingDialogIsShownAndLoggedButHoldsNothingUp) {
  auto& reader = world.CreateObject("menu").AddComponent<BackReader>();
  TapCounter below;
  world.AddOverlay(&below);
  // Set before Show, so the dialog opens without ever pausing the world.
  world.dialogs().SetNonBlocking(true);
  LogCapture log;
  ASSERT_GT(world.dialogs().Show(world, ExitDialog(calls)), 0);
  EXPECT_TRUE(log.Contains("dialog: Exit Game"));
  EXPECT_TRUE(world.dialogs().visible()) << "still drawn";
  EXPECT_FALSE(world.paused());
  // A tap right on a button, and one outside the panel: both go on to what lies below.
  TapPixel(Centre(world.dialogs().ButtonRects(screen())[0]));
  TapPixel(Vec2(1.f, 1.f));
  // Two taps, two counts: neither the button nor the area outside the panel kept a tap from the
  // overlay below.
  EXPECT_EQ(below.taps, 2);
  world.PressBack();
  world.Frame(kFrame);
  EXPECT_EQ(reader.backSeen, 1) << "the back key reaches the game";
  EXPECT_EQ(calls.yes + calls.no + calls.dismissed, 0);
  EXPECT_TRUE(world.dialogs().open());
  // An answer from code still closes it.
  EXPECT_TRUE(world.dialogs().Press(world, "No"));
  EXPECT_EQ(calls.no, 1);
  EXPECT_FALSE(world.paused());
  world.RemoveOverlay(&below);
}

// ---------------------------------------------------------------- layout

struct ScreenCase {
  // Becomes the ending of the test's name, where googletest allows only letters, digits and
  // underscores.
  const char* name;
  Vec2 size;
};

class DialogLayoutTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(DialogLayoutTest, ButtonsSitInsideThePanelWhereTheyAreDrawnAndTextFits) {
  // Every layout call takes the screen as an argument, so the size the world itself has plays no
  // part.
  Vec2 screen = GetParam().size;
  const std::string consent =
      "shardrun is a free to play game. This product is subject to our terms of services and privacy policy. "
      "Press ok to accept the terms and conditions and priavcy policy";
  // One, two and three buttons, a long label beside a short one, and a text starting with a word
  // of 2000 letters that has no space to break at and must be cut.
  std::vector<DialogContent> contents = {
      {"Terms and Conditions", consent, {{"Ok", {}}, {"Terms and Conditions", {}}}, {}},
      {"Exit Game", "Do you really want to exit this game?", {{"Yes", {}}, {"No", {}}}, {}},
      {"Ad not available", "Sorry rewarded ad not available, please try again later.", {{"Ok", {}}}, {}},
      {"Three", std::string(2000, 'w') + " " + consent, {{"A", {}}, {"Bb", {}}, {"Ccc", {}}}, {}},
  };
  for (const auto& content : contents) {
    SCOPED_TRACE(content.title);
    // A new world for each content, so only one dialog is ever open and the rects can belong to no
    // other.
    World world;
    world.dialogs().Show(world, content);
    Vec4 panel = world.dialogs().PanelRect(screen);
    EXPECT_TRUE(RectInside(panel, Vec4(0.f, 0.f, screen)));
    auto rects = world.dialogs().ButtonRects(screen);
    ASSERT_EQ(rects.size(), content.buttons.size());
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_TRUE(RectInside(rects[i], panel)) << "button " << i;
      // Here w is the height: at least 43.2 px on a screen 720 high, and about 152 px on one 2532
      // high.
      EXPECT_GE(rects[i].w, 0.06f * screen.y) << "big enough to hit with a finger";
      if (i > 0) {
        EXPECT_GT(rects[i].x, rects[i - 1].x + rects[i - 1].z) << "side by side, apart";
      }
    }

    OverlayDraw draw;
    world.dialogs().Draw(draw, screen);
    ASSERT_FALSE(draw.items.empty());
    // Items are drawn in list order, so the dimmer has to come first or it would cover the panel.
    const OverlayItem& dim = draw.items.front();
    EXPECT_EQ(dim.rect, Vec4(0.f, 0.f, screen));
    EXPECT_GT(dim.color.a, 0.3f);
    EXPECT_LT(dim.color.a, 1.f) << "the game shows dimmed behind the panel";
    std::vector<Vec4> drawnButtons;
    for (const auto& it : draw.items) {
      if (it.kind == OverlayItem::Kind::Text) {
        EXPECT_TRUE(RectInside(it.rect, panel)) << it.text;
        EXPECT_GE(it.pixelSize, 8);
        // Type sized to the panel, not to a tall screen: a line holds thirty-odd glyphs.
        EXPECT_LE(float(it.pixelSize) * 20.f, panel.z) << it.text;
        size_t from = 0;
        for (;;) {  // every line as wrapped fits the width it is drawn in
          size_t to = it.text.find('\n', from);
          std::string line = it.text.substr(from, to == std::string::npos ? std::string::npos : to - from);
          // Half a pixel of slack allows for rounding in the layout.
          EXPECT_LE(TextWidth(line, it.pixelSize), it.rect.z + 0.5f) << line;
          if (to == std::string::npos) break;
          from = to + 1;
        }
      }
      // Collects matching quads in draw order. Comparing the result with the rects then fails for
      // a button that is missing, drawn twice, out of order or off by a fraction of a pixel.
      for (const auto& r : rects)
        if (it.kind == OverlayItem::Kind::Quad && it.rect == r) drawnButtons.push_back(r);
    }
    EXPECT_EQ(drawnButtons, rects) << "the buttons are drawn where they are tapped";
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogLayoutTest,
                         ::testing::Values(ScreenCase{"W1280x720", {1280.f, 720.f}},
                                           ScreenCase{"W800x600", {800.f, 600.f}},
                                           ScreenCase{"PhoneUpright1170x2532", {1170.f, 2532.f}},
                                           ScreenCase{"Ultrawide2560x1080", {2560.f, 1080.f}}),
                         [](const auto& p) { return std::string(p.param.name); });

// At 11 px a glyph, a width of 110 holds ten glyphs and 33 holds three. A width of 1 holds none,
// yet each line still takes one glyph so that wrapping comes to an end.
struct WrapCase {
  const char* name;
  std::string text;
  float width;  // pixels, at 20 px type: 11 px a glyph
  std::string wrapped;
};

class WrapTextTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTextTest, BreaksAtSpacesWithinTheWidth) {
  EXPECT_EQ(WrapText(GetParam().text, 20, GetParam().width), GetParam().wrapped);
  // The buffer starts out filled, so an overload that appended instead of replacing would fail.
  std::string kept = "what the buffer held before";
  WrapText(GetParam().text, 20, GetParam().width, kept);
  EXPECT_EQ(kept, GetParam().wrapped) << "into a kept buffer";
}

// In the second case "Do you really" needs 13 glyphs where ten fit, so the line ends after "Do
// you"; "really want" needs 11 and breaks as well. A word of exactly twenty glyphs fills two lines
// and leaves no empty third. Spaces at a break or at either end are dropped, but breaks already in
// the text stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTextTest,
    ::testing::Values(
        WrapCase{"FitsOnOneLine", "Exit Game", 110.f, "Exit Game"},
        WrapCase{"BreaksAtTheLastSpaceThatFits", "Do you really want to exit", 110.f, "Do you\nreally\nwant to\nexit"},
        WrapCase{"KeepsItsOwnBreaksAndEmptyLines", "a b\n\nc", 110.f, "a b\n\nc"},
        WrapCase{"CutsAWordLongerThanALine", "abcdefghijklmnopqrstuvwxyz", 110.f, "abcdefghij\nklmnopqrst\nuvwxyz"},
        WrapCase{"CountsCodePointsNotBytes", "\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85", 33.f,
                 "\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\n\xE2\x98\x85\xE2\x98\x85"},
        WrapCase{"ANarrowRectStillEnds", "ab", 1.f, "a\nb"}, WrapCase{"Empty", "", 100.f, ""},
        WrapCase{"RunsOfSpacesCollapse", "  a   b  ", 110.f, "a b"},
        WrapCase{"ALongWordAfterAShortLine", "ab abcdefghijklmnopqrstuvwxyz", 110.f,
                 "ab\nabcdefghij\nklmnopqrst\nuvwxyz"},
        WrapCase{"AWordOfWholeLines", "abcdefghijklmnopqrst", 110.f, "abcdefghij\nklmnopqrst"},
        WrapCase{"ABreakAfterAWrappedLine", "abc defgh ij\n klmnop", 110.f, "abc defgh\nij\nklmnop"},
        WrapCase{"OnlyABreak", "\n", 110.f, "\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- rate box

class RateBoxTest : public DialogTest {
 protected:
  void SetUp() override {
    world.SetApp(app);
    world.SetRateBox(std::make_shared<RateBox>());
    // Borrowed from the world, which keeps the box alive; the pointer is good only until another
    // SetRateBox replaces it.
    box = world.rateBox();
  }
  // Shared with the world, so a test can read which links were opened after the world has used it.
  std::shared_ptr<FakeAppServices> app = std::make_shared<FakeAppServices>();
  RateBox* box = nullptr;
};

TEST_F(RateBoxTest, RateNowOpensTheStorePageOfItsIdAndHides) {
  box->storeId = "1234567890";
  box->Show(world);
  EXPECT_EQ(world.pauseReasons(), std::vector<std::string>{"ratebox"});
  auto rects = box->ButtonRects(screen());
  ASSERT_EQ(rects.size(), 2u);
  TapPixel(Centre(rects[0]));
  // The whole list is compared, so this also shows that one tap opens one link.
  EXPECT_EQ(app->opened, std::vector<std::string>{"https://store.example.com/app/1234567890"});
  EXPECT_FALSE(box->shown());
  EXPECT_FALSE(world.paused());

  box->Show(world);
  TapPixel(Centre(box->PanelRect(screen())) - Vec2(0.f, 1.f));  // on the stars: nothing
  EXPECT_TRUE(box->shown());
  // The rects were taken before the box was hidden and shown again; they still hold because the
  // screen has not changed.
  TapPixel(Centre(rects[1]));
  EXPECT_FALSE(box->shown());
  EXPECT_EQ(app->opened.size(), 1u) << "Later opens nothing";
}

TEST_F(RateBoxTest, DrawsTitleStarsAndBothButtonsInsideItsPanel) {
  for (Vec2 screen : {Vec2(1280.f, 720.f), Vec2(800.f, 600.f), Vec2(1170.f, 2532.f), Vec2(2560.f, 1080.f)}) {
    box->Show(world);
    OverlayDraw draw;
    box->Draw(draw, screen);
    Vec4 panel = box->PanelRect(screen);
    std::vector<std::string> texts;
    for (const auto& it : draw.items)
      if (it.kind == OverlayItem::Kind::Text) {
        texts.push_back(it.text);
        EXPECT_TRUE(RectInside(it.rect, panel)) << it.text;
      }
    // The exact list fixes the drawing order too: title, stars, then the buttons as ButtonRects
    // gives them.
    EXPECT_EQ(texts, (std::vector<std::string>{"Enjoying shardrun?",
                                               "\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85",
                                               "Rate now", "Later"}));
    for (Vec4 r : box->ButtonRects(screen)) EXPECT_TRUE(RectInside(r, panel));
  }
}

// The box keeps its layout while it is up: a new screen or text size while shown lays it out again.
TEST_F(RateBoxTest, LaysItselfOutAgainForAnotherScreenOrTextSize) {
  box->Show(world);
  auto titleSize = [&](Vec2 screen) {
    OverlayDraw draw;
    box->Draw(draw, screen);
    return draw.items.at(2).pixelSize;  // the dimmer, the panel, then the title
  };
  const Vec2 wide(1280.f, 720.f), tall(1170.f, 2532.f);
  const int atWide = titleSize(wide);
  // Two screens are asked for in one expression, in an order C++ leaves open, so a kept layout
  // must be checked against the size on every call.
  EXPECT_NE(box->PanelRect(tall), box->PanelRect(wide));
  // Back on the first screen the title has its first size, so a layout does not depend on the one
  // before it.
  EXPECT_EQ(titleSize(wide), atWide);
  // The screen stays the same here, so a kept layout that watched only the screen size would
  // return the old title.
  TextsOf(world).SetTextSize(150);
  EXPECT_GT(titleSize(wide), atWide);
  EXPECT_EQ(box->ButtonRects(wide).size(), 2u);
}

struct BadId {
  const char* name;
  std::string id;
};

// The fixture it builds on takes no parameter, so the parameter comes in through
// WithParamInterface.
class RateBoxBadId : public RateBoxTest, public ::testing::WithParamInterface<BadId> {};

TEST_P(RateBoxBadId, OpensNothingAndLogsOneWarning) {
  box->storeId = GetParam().id;
  box->Show(world);
  // Capture starts after Show, so only what the press writes is counted.
  LogCapture log;
  // True means that a button with this label was there and was pressed, not that a page opened.
  // The box hides and gives back its pause even when the id is refused.
  EXPECT_TRUE(box->Press(world, "Rate now"));
  EXPECT_TRUE(app->opened.empty());
  int warnings = 0;
  for (const auto& l : log.lines()) warnings += l.find("rate box: store id") != std::string::npos ? 1 : 0;
  EXPECT_EQ(warnings, 1);
  EXPECT_FALSE(box->shown());
  EXPECT_FALSE(world.paused());
}

// Apart from the empty one, each id holds a character that could change the meaning of the link or
// has no place in it unescaped, such as a slash that starts another path part. Letters, digits,
// dot, underscore and hyphen are accepted, as the next test shows.
INSTANTIATE_TEST_SUITE_P(Ids, RateBoxBadId,
                         ::testing::Values(BadId{"Empty", ""}, BadId{"Slash", "123/../../evil"},
                                           BadId{"Query", "1?redirect=x"}, BadId{"Fragment", "1#x"},
                                           BadId{"Space", "1 2"}, BadId{"At", "x@evil.example"},
                                           BadId{"Percent", "%2F"}, BadId{"Colon", "javascript:1"},
                                           BadId{"NonAscii", "caf\xC3\xA9"}, BadId{"Newline", "1\n2"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RateBoxTest, AStorePageThatIsNotHttpsIsNotOpened) {
  box->storeId = "shardrun.game_1-2";
  box->storePageTemplate = "http://store.example.com/app/{id}";
  box->Show(world);
  LogCapture log;
  box->Press(world, "Rate now");
  EXPECT_TRUE(app->opened.empty());
  EXPECT_TRUE(log.Contains("must be an https link"));
  box->storePageTemplate = "https://store.example.com/app/{id}?from={id}";
  // Every {id} in the template is replaced, not just the first, and the link is built from the
  // fields as they are now.
  EXPECT_EQ(box->StorePage(), "https://store.example.com/app/shardrun.game_1-2?from=shardrun.game_1-2");
}

TEST_F(RateBoxTest, BackKeyHidesItAndShowingTwiceHoldsOnePause) {
  box->Show(world);
  box->Show(world);
  EXPECT_EQ(world.pauseReasons().size(), 1u);
  world.PressBack();
  world.Frame(kFrame);
  EXPECT_FALSE(box->shown());
  // If the second Show had counted another pause, one hide would leave the world paused here.
  EXPECT_FALSE(world.paused());
  EXPECT_FALSE(box->Press(world, "Later")) << "nothing to press once hidden";
}

TEST_F(RateBoxTest, ABoxReplacedWhileShownGivesItsPauseBack) {
  auto old = std::make_shared<RateBox>();  // held here, so its address cannot be reused
  world.SetRateBox(old);
  old->Show(world);
  // The world itself hides the box it lets go of; otherwise the pause would stay with nothing on
  // screen to lift it.
  world.SetRateBox(std::make_shared<RateBox>());
  EXPECT_FALSE(world.paused());
  EXPECT_FALSE(old->shown());
  EXPECT_EQ(std::count(world.overlays().begin(), world.overlays().end(), old.get()), 0)
      << "the old box takes no more input";
  EXPECT_EQ(std::count(world.overlays().begin(), world.overlays().end(), world.rateBox()), 1);
}

// What a component has: the box is made once, and a second make (another copy of the ads
// manager) keeps the first, shown, with its id and its pause.
TEST(RateBoxMake, MakesOneBoxForItsIdAndKeepsItWhenAskedAgain) {
  World world;
  // Calls go through the base class, the side of the world that components are given.
  GameContext& context = world;
  RateBox& box = context.MakeRateBox("shardrun.one");
  EXPECT_EQ(world.rateBox(), &box);
  EXPECT_EQ(box.storeId, "shardrun.one");
  box.Show(world);
  // The same address comes back and the new id is ignored, so the reference from the first call
  // stays good.
  EXPECT_EQ(&context.MakeRateBox("shardrun.two"), &box);
  EXPECT_EQ(box.storeId, "shardrun.one");
  EXPECT_TRUE(box.shown());
  EXPECT_EQ(world.pauseReasons().size(), 1u);
  EXPECT_EQ(std::count(world.overlays().begin(), world.overlays().end(), &box), 1);
}

}  // namespace
}  // namespace sr

namespace sr {
namespace {

// A title a scene made reaches the log through the escaping rule: an escape code in it can
// neither clear the terminal nor start a forged line.
TEST_F(DialogTest, AHostileTitleIsEscapedInTheLog) {
  LogCapture log;
  world.dialogs().Show(world, DialogContent{"Quit\x1b[2J\nshardrun: all saved", "", {{"Ok", {}}}, {}});
  world.dialogs().Dismiss(world);
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
  EXPECT_TRUE(log.Contains("Quit\\u001b[2J\\nshardrun: all saved"));
}

}  // namespace
}  // namespace sr
