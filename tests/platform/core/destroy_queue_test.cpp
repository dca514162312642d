// What waits in the destroy queue between the step that destroyed it and the end of the frame:
// it takes part in no further step, so frames of one, two or three steps run the same steps.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/world.h"

namespace sr {
namespace {

// Notes each fixed step it runs in, from FixedUpdate and from a routine on the step clock.
class StepLog : public Component {
 public:
  std::vector<uint64_t>* fixed = nullptr;
  std::vector<uint64_t>* timed = nullptr;
  Routine EveryStep() {
    for (;;) {
      timed->push_back(world().time().fixedStepCount);
      co_await WaitSeconds{world().time().fixedDeltaTime};
    }
  }

 protected:
  void FixedUpdate() override { fixed->push_back(world().time().fixedStepCount); }
};

// Destroys an object or a component in the step it is told to, as a room switch does.
class Killer : public Component {
 public:
  uint64_t step = 0;
  GameObject* object = nullptr;
  Component* component = nullptr;

 protected:
  void FixedUpdate() override {
    if (world().time().fixedStepCount != step) return;
    if (object) world().Destroy(*object);
    if (component) world().Destroy(*component);
  }
};

enum class Target { Object, Parent, Component };

struct Logs {
  std::vector<uint64_t> fixed, timed;
};

Logs RunSplit(Target target, int stepsPerFrame) {
  World world;
  Logs logs;
  // The killer comes first: the step it acts in is still run to its end by everything in it.
  Killer& killer = world.CreateObject("Killer").AddComponent<Killer>();
  GameObject& parent = world.CreateObject("Room");
  GameObject& child = world.CreateObject("Prop", &parent);
  StepLog& log = child.AddComponent<StepLog>();
  log.fixed = &logs.fixed;
  log.timed = &logs.timed;
  log.StartRoutine("steps", log.EveryStep());
  killer.step = 4;
  if (target == Target::Object) killer.object = &child;
  if (target == Target::Parent) killer.object = &parent;
  if (target == Target::Component) killer.component = &log;
  while (world.time().fixedStepCount < 12) {
    for (int i = 0; i < stepsPerFrame; ++i) world.Step();
    world.Frame(0.f);
  }
  return logs;
}

TEST(DestroyQueue, WhatWaitsToBeDestroyedRunsNoFurtherStepWhateverTheFrameHolds) {
  for (Target target : {Target::Object, Target::Parent, Target::Component}) {
    Logs one = RunSplit(target, 1);
    EXPECT_EQ(one.fixed, (std::vector<uint64_t>{0, 1, 2, 3, 4})) << "target " << int(target);
    ASSERT_FALSE(one.timed.empty());
    EXPECT_LE(one.timed.back(), 4u) << "target " << int(target);
    for (int split : {2, 3}) {
      Logs other = RunSplit(target, split);
      EXPECT_EQ(other.fixed, one.fixed) << "target " << int(target) << ", " << split << " steps a frame";
      EXPECT_EQ(other.timed, one.timed) << "target " << int(target) << ", " << split << " steps a frame";
    }
  }
}

}  // namespace
}  // namespace sr
