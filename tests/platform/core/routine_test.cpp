// Routines: the first step at once, waits in scaled time, ended by deactivation and by name.
#include <gtest/gtest.h>

#include "platform/core/world.h"

namespace sr {
namespace {

class Waiter : public Component {
 public:
  std::vector<double> stamps;        // scaled time at each step
  std::vector<uint64_t> stepStamps;  // physics steps run before each step
  int steps = 0;
  Routine Tick(float wait, int count) {
    for (int i = 0; i < count; ++i) {
      ++steps;
      stamps.push_back(world().time().time);
      stepStamps.push_back(world().time().fixedStepCount);
      co_await WaitSeconds{wait};
    }
  }
  Routine Forever() {
    for (;;) {
      ++steps;
      co_await NextFrame{};
    }
  }
  Routine StopsItself() {
    ++steps;
    co_await NextFrame{};
    StopRoutine("self");
    ++steps;
    co_await NextFrame{};
    ++steps;  // never reached
  }
};

struct RoutineTest : ::testing::Test {
  World world;
  GameObject& obj = world.CreateObject("o");
  Waiter& w = obj.AddComponent<Waiter>();
};

TEST_F(RoutineTest, FirstStepRunsAtOnce) {
  w.StartRoutine("Tick", w.Tick(0.5f, 3));
  EXPECT_EQ(w.steps, 1);
  EXPECT_TRUE(w.IsRoutineRunning("Tick"));
}

TEST_F(RoutineTest, WaitsCountScaledTime) {
  w.StartRoutine("Tick", w.Tick(0.5f, 3));
  world.Advance(0.49f);
  EXPECT_EQ(w.steps, 1);
  world.Advance(0.03f);
  EXPECT_EQ(w.steps, 2);
  world.time().timeScale = 0.f;
  world.Advance(5.f);
  EXPECT_EQ(w.steps, 2);  // frozen time holds the wait
  world.time().timeScale = 2.f;
  world.Advance(0.26f);
  EXPECT_EQ(w.steps, 3);
  world.Advance(1.f);
  EXPECT_FALSE(w.IsRoutineRunning("Tick"));
}

TEST_F(RoutineTest, TimedWaitsEndOnPhysicsStepsWhateverTheFrameRate) {
  // 0.05 s is two and a half 0.02 s steps: each wait ends on the third step, so sixteen
  // steps take 45 physics steps at any frame rate.
  for (float fps : {25.f, 60.f, 144.f}) {
    World wld;
    wld.headlessFps = fps;
    auto& ww = wld.CreateObject("o").AddComponent<Waiter>();
    ww.StartRoutine("Tick", ww.Tick(0.05f, 16));
    while (ww.steps < 16 && wld.time().fixedStepCount < 1000) wld.Frame(1.f / fps);
    ASSERT_EQ(ww.stepStamps.size(), 16u);
    EXPECT_EQ(ww.stepStamps.back(), 45u) << fps << " fps";
  }
  w.StartRoutine("Tick", w.Tick(0.05f, 16));
  world.Advance(0.85f);
  EXPECT_LT(w.steps, 16);
  world.Advance(0.1f);
  EXPECT_EQ(w.steps, 16);
  for (size_t i = 1; i < w.stamps.size(); ++i) EXPECT_GE(w.stamps[i] - w.stamps[i - 1], 0.05 - 1e-9);
}

TEST_F(RoutineTest, NextFrameRunsEvenAtTimeScaleZero) {
  world.time().timeScale = 0.f;
  w.StartRoutine("f", w.Forever());
  world.Frame(0.016f);
  world.Frame(0.016f);
  EXPECT_EQ(w.steps, 3);
}

TEST_F(RoutineTest, DeactivationEndsRoutines) {
  w.StartRoutine("f", w.Forever());
  world.Frame(0.016f);
  obj.SetActive(false);
  obj.SetActive(true);
  int before = w.steps;
  world.Advance(0.5f);
  EXPECT_EQ(w.steps, before);
  EXPECT_FALSE(w.IsRoutineRunning("f"));
}

TEST_F(RoutineTest, StoppedByNameOthersGoOn) {
  w.StartRoutine("a", w.Forever());
  w.StartRoutine("b", w.Tick(0.1f, 100));
  w.StopRoutine("a");
  EXPECT_FALSE(w.IsRoutineRunning("a"));
  EXPECT_TRUE(w.IsRoutineRunning("b"));
}

TEST_F(RoutineTest, ARoutineMayStopItself) {
  w.StartRoutine("self", w.StopsItself());
  world.Advance(0.2f);
  EXPECT_EQ(w.steps, 2);
}

TEST_F(RoutineTest, DestroyedOwnerEndsItsRoutines) {
  w.StartRoutine("f", w.Forever());
  world.Destroy(obj);
  world.Frame(0.016f);
  world.Advance(0.2f);  // must not resume into a freed component
  EXPECT_EQ(world.objectCount(), 0u);
}

}  // namespace
}  // namespace sr
