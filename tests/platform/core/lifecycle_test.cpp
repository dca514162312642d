// The lifecycle order, hook gating, time scale and deferred deletion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace sr {
namespace {

// Runs a World through frames of chosen length and checks which component hooks ran, in which
// order and how often. Recorder writes one "label:hook" entry per call into the vector gLog points
// at and counts its fixed steps and frames. The fixture aims gLog at its own log before each test
// and clears the pointer afterwards. Spawner changes the scene from inside Update, while objects
// are being walked. The state hash test at the end builds its own World and records nothing.
std::vector<std::string>* gLog = nullptr;

class Recorder : public Component {
 public:
  static const char* KindName() { return "TestRecorder"; }
  static void Describe(Fields<Recorder>& f) { f.Add("label", &Recorder::label); }
  std::string label = "r";
  int fixed = 0, frames = 0;

 protected:
  void Note(const char* what) {
    if (gLog) gLog->push_back(label + ":" + what);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override {
    ++fixed;
    Note("FixedUpdate");
  }
  void Update() override {
    ++frames;
    Note("Update");
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnTap() override { Note("OnTap"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationQuit() override { Note("OnApplicationQuit"); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry::Get().Register<Recorder>();
    gLog = &log;
    // Set here so that the step counts in the tests can be worked out: a 0.04 s frame holds 0.04 /
    // 0.02 = 2 fixed steps.
    world.time().fixedDeltaTime = 0.02f;
  }
  // log and world are destroyed after this; with the pointer null, Note drops whatever a hook
  // would record from then on.
  void TearDown() override { gLog = nullptr; }
  std::vector<std::string> log;
  World world;
};

TEST_F(LifecycleTest, HooksRunInTheWrittenOrder) {
  auto& obj = world.CreateObject("a");
  obj.AddComponent<Recorder>();
  // Sent before the frame starts, yet OnTap is expected after Start and ahead of the first
  // FixedUpdate.
  world.Tap(obj);
  world.Frame(0.02f);  // exactly one fixed step
  std::vector<std::string> expected = {"r:Awake",       "r:OnEnable", "r:Start",     "r:OnTap",
                                       "r:FixedUpdate", "r:Update",   "r:LateUpdate"};
  EXPECT_EQ(log, expected);
}

TEST_F(LifecycleTest, BatchAwakesEverythingBeforeAnyOnEnable) {
  world.BeginBatch();
  // The label is set after AddComponent returns; the expected "a:Awake" can carry it because the
  // batch holds Awake back until EndBatch.
  world.CreateObject("a").AddComponent<Recorder>().label = "a";
  world.CreateObject("b").AddComponent<Recorder>().label = "b";
  EXPECT_TRUE(log.empty());
  world.EndBatch();
  std::vector<std::string> expected = {"a:Awake", "b:Awake", "a:OnEnable", "b:OnEnable"};
  EXPECT_EQ(log, expected);
}

TEST_F(LifecycleTest, InactiveObjectRunsNoHooksUntilActivated) {
  auto& parent = world.CreateObject("p");
  auto& child = world.CreateObject("c", &parent);
  parent.SetActive(false);
  auto& r = child.AddComponent<Recorder>();
  world.Advance(0.1f);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  parent.SetActive(true);
  world.Frame(0.02f);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "r:Awake");
  EXPECT_EQ(log[1], "r:OnEnable");
  EXPECT_EQ(log[2], "r:Start");
  EXPECT_EQ(r.fixed, 1);
}

TEST_F(LifecycleTest, DisabledComponentSkipsStepsButKeepsState) {
  auto& r = world.CreateObject("a").AddComponent<Recorder>();
  world.Frame(0.04f);
  EXPECT_EQ(r.fixed, 2);
  r.SetEnabled(false);
  world.Frame(0.04f);
  EXPECT_EQ(r.fixed, 2);
  EXPECT_EQ(r.frames, 1);
  r.SetEnabled(true);
  world.Frame(0.02f);
  EXPECT_EQ(r.fixed, 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "r:Start"), 1);
}

TEST_F(LifecycleTest, TimeScaleZeroStopsFixedStepsButNotFrames) {
  auto& r = world.CreateObject("a").AddComponent<Recorder>();
  world.time().timeScale = 0.f;
  world.Advance(1.f);
  EXPECT_EQ(r.fixed, 0);
  EXPECT_EQ(r.frames, 60);
  world.time().timeScale = 1.f;
  world.Advance(1.f);
  EXPECT_EQ(r.fixed, 50);  // no burst of catch-up steps for the frozen second
}

TEST_F(LifecycleTest, StallDoesNotSpiral) {
  auto& r = world.CreateObject("a").AddComponent<Recorder>();
  world.time().maxFixedSteps = 8;
  // 5 s would be 5 / 0.02 = 250 steps; the cap lets 8 run. The next short frame may add at most 2,
  // so the backlog has to be dropped: carried over, it would fill the cap again and reach 16.
  world.Frame(5.f);
  EXPECT_EQ(r.fixed, 8);
  world.Frame(0.02f);
  EXPECT_LE(r.fixed, 10);
}

TEST_F(LifecycleTest, FixedStepsFollowScaledTimeWithoutDrift) {
  auto& r = world.CreateObject("a").AddComponent<Recorder>();
  world.headlessFps = 60.f;
  world.Advance(60.f);
  // A 1/60 s frame is about 0.83 of a step, so the remainder has to carry from frame to frame: 60
  // / 0.02 = 3000, and one step lost or gained fails the test.
  EXPECT_EQ(r.fixed, 3000);
  EXPECT_EQ(world.time().fixedStepCount, 3000u);
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
  auto& parent = world.CreateObject("p");
  auto& child = world.CreateObject("c", &parent);
  child.AddComponent<Recorder>();
  Ref<GameObject> ref(&child);
  // The parent alone is named; the child holding the Recorder must go with it, which is why the
  // object count ends at 0.
  world.Destroy(parent);
  EXPECT_TRUE(ref);  // still there during the frame
  world.Frame(0.02f);
  EXPECT_FALSE(ref);
  EXPECT_EQ(world.objectCount(), 0u);
  auto it = std::find(log.begin(), log.end(), "r:OnDestroy");
  ASSERT_NE(it, log.end());
  EXPECT_EQ(*(it - 1), "r:OnDisable");
}

class Spawner : public Component {
 public:
  static const char* KindName() { return "TestSpawner"; }
  static void Describe(Fields<Spawner>&) {}
  int made = 0;

 protected:
  void Update() override {
    // Creating and destroying while the world walks its objects must be safe.
    if (made < 50) {
      ++made;
      world().CreateObject("spawned").AddComponent<Recorder>();
    }
    if (GameObject* victim = world().Find("victim")) world().Destroy(*victim);
  }
};

TEST_F(LifecycleTest, CreatingAndDestroyingDuringTheWalkIsSafe) {
  world.CreateObject("victim").AddComponent<Recorder>();
  auto& s = world.CreateObject("s").AddComponent<Spawner>();
  for (int i = 0; i < 60; ++i) world.Frame(1.f / 60.f);
  EXPECT_EQ(s.made, 50);
  EXPECT_EQ(world.Find("victim"), nullptr);
  // The 50 spawned objects plus the spawner itself; the victim is gone.
  EXPECT_EQ(world.objectCount(), 51u);
}

TEST_F(LifecycleTest, QuitReachesEveryLiveComponent) {
  world.CreateObject("a").AddComponent<Recorder>();
  world.Quit();
  // No frame is run in between, so Quit itself has to call the hook.
  EXPECT_EQ(log.back(), "r:OnApplicationQuit");
  EXPECT_TRUE(world.app().quitRequested);
}

}  // namespace
}  // namespace sr

namespace sr {
namespace {

// The state hash describes the scene being played: a long-lived manager kept across loads
// (and anything under it) may be added or moved without changing it; a scene object may not.
TEST(StateHash, LeavesOutObjectsKeptAcrossLoads) {
  World w;
  w.CreateObject("pane").transform().SetLocalPosition(Vec3(1.f, 2.f, 3.f));
  const uint64_t before = w.StateHash();
  GameObject& manager = w.CreateObject("AdsManager");
  w.DontDestroyOnLoad(manager);
  GameObject& child = w.CreateObject("part");
  child.transform().SetParent(&manager.transform());
  child.transform().SetLocalPosition(Vec3(5.f, 0.f, 0.f));
  EXPECT_EQ(w.StateHash(), before);
  // One coordinate moves from 3 to 4; without this check a hash that never changes would pass.
  w.Find("pane")->transform().SetLocalPosition(Vec3(1.f, 2.f, 4.f));
  EXPECT_NE(w.StateHash(), before);
}

}  // namespace
}  // namespace sr
