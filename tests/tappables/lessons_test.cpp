// The tutorial controller's states, timers and frame-by-frame fades, and the tap box.
#include <functional>

#include "platform/ui/ui.h"
#include "tap_fixture.h"
#include "tappables/Lessons.h"

namespace sr::test {
namespace {

class LessonsTest : public TapWorld {
 protected:
  void SetUp() override {
    TapWorld::SetUp();
    Tutorial t(world, 10);
    line = t.line;
    first = t.first;
    second = t.second;
    third = t.third;
    controllerObj = t.controllerObj;
    boxObj = t.boxObj;
    c = t.c;
  }
  float LineAlpha() const { return line->GetComponent<Image>()->color.a; }
  float TextAlpha(GameObject* t) const { return t->GetComponent<Text>()->color.a; }
  // Frames until the predicate holds (checked after each frame); -1 when it never does.
  int FramesUntil(const std::function<bool()>& done, int limit = 2000) {
    for (int i = 1; i <= limit; ++i) {
      Frame();
      if (done()) return i;
    }
    return -1;
  }
  int Process() const { return c->process(); }

  GameObject *line, *first, *second, *third, *controllerObj, *boxObj;
  Lessons* c = nullptr;
};

TEST_F(LessonsTest, NormalPassRunsEveryStateAndSwitchesItselfOff) {
  // 3 s of nothing, then the first hint.
  int f = FramesUntil([&] { return Process() == 1; });
  EXPECT_NEAR(float(f) / 60.f, 3.f, 2.f / 60.f);
  EXPECT_TRUE(line->activeSelf());
  EXPECT_TRUE(first->activeSelf());
  // Timers resume on the physics step, before that frame's fade: one raise already.
  EXPECT_NEAR(LineAlpha(), 0.05f, 1e-6f);

  // Two shatters during the fade-in; the state leaves 1 in the first frame that finds the
  // line full: 20 raises counting the first frame's, then one more frame.
  Frames(5);
  c->Message += 2;
  f = FramesUntil([&] { return Process() != 1; });
  EXPECT_EQ(5 + f, 20);
  EXPECT_EQ(Process(), 0);
  EXPECT_GE(LineAlpha(), 1.f);
  EXPECT_NEAR(LineAlpha(), 1.f, 1e-5f);
  EXPECT_EQ(TextAlpha(first), LineAlpha());

  // Two seconds later the first hint fades out over 20 frames and is switched off.
  f = FramesUntil([&] { return Process() == 2; });
  EXPECT_NEAR(float(f) / 60.f, 2.f, 2.f / 60.f);
  f = FramesUntil([&] { return !first->activeSelf(); });
  EXPECT_EQ(f, 20);
  EXPECT_EQ(Process(), 0);
  EXPECT_LE(LineAlpha(), 0.f);

  // TimeTapBox after the first hint appeared: the second hint, faded in from the empty line.
  f = FramesUntil([&] { return Process() == 3; });
  EXPECT_TRUE(second->activeSelf());
  f = FramesUntil([&] { return Process() == 4; });
  EXPECT_EQ(f, 20);
  EXPECT_NEAR(TextAlpha(second), 1.f, 1e-5f);
  Frames(30);
  EXPECT_EQ(Process(), 4) << "waits for the tap box";

  // The tap on the box: the second hint trails the line down and goes, the third comes.
  TapNow(*boxObj);
  EXPECT_EQ(c->MessageBox, 1);
  EXPECT_EQ(Process(), 6);
  f = FramesUntil([&] { return Process() != 6; });
  EXPECT_EQ(1 + f, 22) << "two frames longer than the line's 20";
  EXPECT_NEAR(LineAlpha(), -0.05f, 1e-5f);
  EXPECT_FALSE(second->activeSelf());
  EXPECT_TRUE(third->activeSelf());

  f = FramesUntil([&] { return Process() == 7; });
  EXPECT_NEAR(float(f) / 60.f, 5.f, 2.f / 60.f);
  f = FramesUntil([&] { return Process() != 7; });
  EXPECT_EQ(f, 22) << "from 0.05 below the line's bound: one more frame";
  EXPECT_GE(TextAlpha(third), 1.f);

  // One second at full colour, then the fade-out and the end.
  f = FramesUntil([&] { return Process() == 8; });
  EXPECT_NEAR(float(f) / 60.f, 1.f, 2.f / 60.f);
  EXPECT_GE(TextAlpha(third), 1.f);
  f = FramesUntil([&] { return !controllerObj->activeSelf(); });
  EXPECT_GT(f, 20);
  EXPECT_LT(f, 25);
  EXPECT_FALSE(third->activeSelf());
  EXPECT_FALSE(line->activeSelf());
  EXPECT_EQ(Process(), 0);
}

TEST_F(LessonsTest, WithoutShattersTheSecondHalfStartsOnItsTimer) {
  int f = FramesUntil([&] { return Process() == 1; });
  Frames(60);
  EXPECT_EQ(Process(), 1) << "the full line holds while fewer than two panes are shattered";
  EXPECT_NEAR(LineAlpha(), 1.f, 1e-5f);
  f = FramesUntil([&] { return second->activeSelf(); });
  EXPECT_NEAR(float(f + 60) / 60.f, 10.f, 2.f / 60.f);
  // The line is already full: 3 passes to 4 in the next frame without touching the hint.
  Frame();
  EXPECT_EQ(Process(), 4);
  EXPECT_FLOAT_EQ(TextAlpha(second), 0.f);
  EXPECT_TRUE(first->activeSelf()) << "the first hint stays up";
}

TEST_F(LessonsTest, EarlyCountsAreNotLost) {
  c->Message = 2;
  TapNow(*boxObj);  // a tap box counts at any time
  EXPECT_EQ(c->MessageBox, 1);
  int f = FramesUntil([&] { return Process() == 1; });
  f = FramesUntil([&] { return Process() != 1; });
  EXPECT_EQ(f, 20);
  // The second hint fades in and, with the box already tapped, straight out again.
  FramesUntil([&] { return Process() == 3; });
  f = FramesUntil([&] { return Process() != 3; });
  EXPECT_EQ(f, 20);
  EXPECT_EQ(Process(), 6) << "3 -> 4 -> 6 in one frame";
  f = FramesUntil([&] { return !second->activeSelf(); });
  EXPECT_GT(f, 15);
  EXPECT_TRUE(third->activeSelf());
}

TEST_F(LessonsTest, TapOnTheControllerChangesNothing) {
  Frame();
  TapNow(*controllerObj);
  c->OnTouchDown();
  EXPECT_EQ(c->MessageBox, 0);
  EXPECT_EQ(c->Message, 0);
}

TEST_F(LessonsTest, PauseLengthensTheWaitButNotTheFades) {
  world.time().timeScale = 0.f;
  Frames(300);
  EXPECT_EQ(Process(), 0);
  world.time().timeScale = 1.f;
  FramesUntil([&] { return Process() == 1; });
  world.time().timeScale = 0.f;
  Frames(10);
  EXPECT_NEAR(LineAlpha(), 0.55f, 1e-5f) << "the first raise came with the timer's frame";
}

TEST_F(LessonsTest, DeactivatingTheControllerStopsItsTimers) {
  FramesUntil([&] { return Process() == 1; });
  controllerObj->SetActive(false);
  Frames(15 * 60);
  EXPECT_FALSE(second->activeSelf());
  EXPECT_EQ(Process(), 1);
}

}  // namespace
}  // namespace sr::test
