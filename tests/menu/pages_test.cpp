// The page ring: arrows, the alpha gate, one step at a time, the medal and the indicator.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "platform/audio/audio.h"
#include "platform/core/dialog.h"
#include "platform/services/log.h"

namespace sr::test {
namespace {

// U forward arrow, D back arrow, B both arrows in the same frame, G a tap while the gate
// image is at exactly 0.9 alpha, L and R a drag to the left and to the right, a digit a tap
// on that page's dot. Every action is followed by enough frames to settle.
struct RingCase {
  // Becomes the test's name through the lambda at the table's end, so each row needs its own,
  // built from letters, digits or underscores.
  const char* name;
  int pages;
  const char* taps;
  int page;  // the controller's page afterwards
};

// MenuWorld already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class PageRing : public MenuWorld, public ::testing::WithParamInterface<RingCase> {};

TEST_P(PageRing, EndsOnPage) {
  const RingCase& c = GetParam();
  BuildRing(std::vector<std::string>(size_t(c.pages), "Non"));
  for (const char* t = c.taps; *t; ++t) {
    switch (*t) {
      case 'U': world.Tap(up->gameObject()); break;
      case 'D': world.Tap(down->gameObject()); break;
      case 'B':
        world.Tap(up->gameObject());
        world.Tap(down->gameObject());
        break;
      case 'G':
        way->SpritesBase->color.a = 0.9f;
        world.Tap(up->gameObject());
        world.Tap(down->gameObject());
        break;
      case 'L': world.SwipeScreen(Vec2(-0.3f, 0.02f)); break;
      case 'R': world.SwipeScreen(Vec2(0.3f, -0.02f)); break;
      default: controller->GoTo(*t - '0'); break;
    }
    if (*t >= '0' && *t <= '9') Frames(40 * c.pages);  // a step per page on the way
    Settle();
    if (*t == 'G') {
      EXPECT_FLOAT_EQ(way->SpritesBase->color.a, 0.9f) << "no step was started";
    }
  }
  EXPECT_EQ(controller->AssembleInt, c.page);
  EXPECT_FALSE(controller->moving());
  EXPECT_TRUE(up->NoLooper);
  EXPECT_TRUE(down->NoLooper);
}

const RingCase kRing[] = {
    {"ForwardOnce", 3, "U", 1},
    {"ForwardFromLastWrapsToFirst", 3, "UUU", 0},
    {"BackFromFirstWrapsToLast", 3, "D", 2},
    {"BackTwiceFromFirst", 3, "DD", 1},
    {"ForwardThenBack", 3, "UD", 0},
    {"OnePageRingStaysPut", 1, "UD", 0},
    {"BothArrowsInOneFrameMoveOnePage", 3, "B", 1},
    {"BothArrowsTwiceMoveTwoPages", 4, "BB", 2},
    {"GateAtExactlyPointNineRefuses", 3, "G", 0},
    {"DragLeftTurnsForward", 3, "L", 1},
    {"DragRightTurnsBack", 3, "R", 2},
    {"TwoDragsTurnTwoPages", 4, "LL", 2},
    {"DotAheadGoesForward", 6, "2", 2},
    {"DotBehindGoesTheShortWayBack", 6, "5", 5},
    {"DotOfTheShownPageStays", 3, "0", 0},
    {"DotThenArrow", 5, "3U", 4},
};
INSTANTIATE_TEST_SUITE_P(Menu, PageRing, ::testing::ValuesIn(kRing),
                         [](const auto& p) { return std::string(p.param.name); });

// A drag over a dialog belongs to the dialog: the page behind stays.
TEST_F(MenuWorld, ADragUnderADialogTurnsNoPage) {
  BuildRing({"Non", "Non", "Non"});
  world.dialogs().Show(world, DialogContent{"Quit?", "", {{"Yes", {}}, {"No", {}}}, {}});
  world.SwipeScreen(Vec2(-0.4f, 0.f));
  Settle();
  EXPECT_EQ(controller->AssembleInt, 0);
  world.dialogs().Dismiss(world);
  Frames(1);
  Settle();
  EXPECT_EQ(controller->AssembleInt, 0) << "nor after it closes";
}

TEST_F(MenuWorld, TwoTapsOnOneArrowInOneFrameStepOnce) {
  BuildRing({"Non", "Non", "Non"});
  world.Tap(up->gameObject());
  world.Tap(up->gameObject());
  Settle();
  EXPECT_EQ(controller->AssembleInt, 1);
}

TEST_F(MenuWorld, ArrowsWaitForTheIndicatorToComeBack) {
  BuildRing({"Non", "Non", "Non"});
  world.Tap(up->gameObject());
  // 18 frames are 0.36 s, just past the clip's 0.333 s. The two ASSERTs below pin down that the
  // arrow itself is free again, so the refused tap can only be due to the indicator's alpha.
  Frames(18);  // the step is over (0.333 s) but the indicator is still fading in
  ASSERT_TRUE(up->NoLooper);
  ASSERT_LE(way->SpritesBase->color.a, 0.9f);
  world.Tap(up->gameObject());
  Settle();
  EXPECT_EQ(controller->AssembleInt, 1);
}

TEST_F(MenuWorld, IndicatorJumpsToTheArrivingPagesSlot) {
  BuildRing({"Non", "Non", "Non"});
  world.Tap(down->gameObject());
  Frames(1);
  // One step back from page 0 of three wraps to 2.
  EXPECT_FLOAT_EQ(way->GoInNew, 2.f) << "the routine's first step has already stepped back";
  Settle();
  // BuildRing puts slot i at i * 40, so slot 2 is at x = 80.
  EXPECT_FLOAT_EQ(way->SpritesBase->transform().localPosition().x, 80.f);
  EXPECT_EQ(way->Process, 0);
  EXPECT_GE(way->SpritesBase->color.a, 1.f);
}

TEST_F(MenuWorld, SlideClipsPlayOnTheLeavingAndArrivingPages) {
  BuildRing({"Non", "Non", "Non"});
  world.Tap(up->gameObject());
  Frames(1);
  // One frame in, the 0.333 s clips are still running; after Settle they would be over and
  // IsPlaying could not tell them apart.
  EXPECT_TRUE(pages[0]->GetComponent<Animation>()->IsPlaying("right_out"));
  EXPECT_TRUE(pages[1]->GetComponent<Animation>()->IsPlaying("right_in"));
  Settle();
  world.Tap(down->gameObject());
  Frames(1);
  EXPECT_TRUE(pages[1]->GetComponent<Animation>()->IsPlaying("left_out"));
  EXPECT_TRUE(pages[0]->GetComponent<Animation>()->IsPlaying("left_in"));
}

TEST_F(MenuWorld, MedalHidesOnANonPageAndComesBackWithThePagesStars) {
  // Stored before BuildRing, which ends with a frame of its own in which the components already
  // read their stars.
  world.prefs().SetInt("stars_b", 2);
  BuildRing({"Non", "stars_b", "Non"});
  medal->color.a = 1.f;
  world.Tap(up->gameObject());
  Settle();
  // The stored number is the index into medals: 2 stars pick medals[2].
  EXPECT_EQ(medal->sprite, medals[2]);
  EXPECT_GE(medal->color.a, 1.f);
  world.Tap(up->gameObject());
  Settle();
  EXPECT_LE(medal->color.a, 0.f) << "a page without a key shows no medal";
  EXPECT_EQ(up->ThisMedReset, 0);
}

TEST_F(MenuWorld, ArrowsShowTheFirstPagesStarsAtStart) {
  world.prefs().SetInt("stars_a", 3);
  BuildRing({"stars_a", "Non"});
  EXPECT_EQ(medal->sprite, medals[3]);
}

TEST_F(MenuWorld, StoredStarsOutsideZeroToThreeReadAsZeroWithOneWarning) {
  world.prefs().SetInt("stars_a", 7);
  world.prefs().SetInt("stars_b", -1);
  // Has to exist before BuildRing, because the first page's key is read, and warned about, while
  // the ring is being built.
  LogCapture log;
  BuildRing({"stars_a", "stars_b"});
  EXPECT_EQ(medal->sprite, medals[0]);
  world.Tap(up->gameObject());
  Settle();
  EXPECT_EQ(up->ThisMed, 0);
  EXPECT_EQ(medal->sprite, medals[0]);
  // On two pages the three taps go 0, 1, 0, 1, so the forward arrow meets "stars_b" twice. The
  // count of 1 below shows that the second visit adds no warning.
  world.Tap(up->gameObject());
  Settle();
  world.Tap(up->gameObject());
  Settle();
  int warnings = 0;
  for (auto& l : log.lines())
    if (l.find("\"stars_b\"") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1) << "one warning per key and component, not one per step";
  EXPECT_TRUE(log.Contains("\"stars_a\""));
}

// An arrow's own click (forward SoundR, back SoundL) and the slide of the pages, on the tapped
// arrow's player; each case sets one clip, so the wrong choice stays silent.
struct ArrowSound {
  bool forward;
  const char* clip;  // "L", "R" or "slide"
  bool heard;
};
class ArrowSounds : public MenuWorld, public ::testing::WithParamInterface<ArrowSound> {};

TEST_P(ArrowSounds, TapPlaysTheArrowsClickAndTheSlide) {
  const ArrowSound& c = GetParam();
  BuildRing({"Non", "Non", "Non"});
  // Opens the gate by hand, so a silent player means the wrong clip and not a refused tap.
  way->SpritesBase->color.a = 1.f;
  Base* arrow = c.forward ? up : down;
  AudioSource& player = arrow->gameObject().AddComponent<AudioSource>();
  auto blip = std::make_shared<AudioClip>();
  // The samples must outlast the one frame between the tap and the check, or a clip that did play
  // would read as silent.
  blip->samples.assign(22050, 1000);
  std::string which = c.clip;
  if (which == "L") arrow->SoundL = blip;
  if (which == "R") arrow->SoundR = blip;
  if (which == "slide") arrow->SoundSlide = blip;
  // Shows that the player is silent by itself before the tap, so whatever plays afterwards was
  // started by the tap.
  Frames(1);
  ASSERT_FALSE(player.isPlaying());
  arrow->Tap();
  Frames(1);
  EXPECT_EQ(player.isPlaying(), c.heard);
}

const ArrowSound kArrowSounds[] = {
    {true, "R", true},  {true, "L", false},  {true, "slide", true},
    {false, "L", true}, {false, "R", false}, {false, "slide", true},
};
INSTANTIATE_TEST_SUITE_P(Menu, ArrowSounds, ::testing::ValuesIn(kArrowSounds), [](const auto& p) {
  return std::string(p.param.forward ? "Forward" : "Back") + "_" + p.param.clip;
});

}  // namespace
}  // namespace sr::test
