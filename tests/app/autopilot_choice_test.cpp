// How the autopilot chooses: the nearest pane or glowing prop ahead, on screen and within
// reach, tapped through its screen point; a tap that changed nothing is tried again, a few times.
// It taps only while the course is being played, and never through the interface.
#include <gtest/gtest.h>

#include <map>

#include "app/app.h"
#include "platform/core/world.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace sr {
namespace {

// Runs small hand-built worlds and judges the autopilot by the screen points it taps. SetUp places
// one camera, hooks onTapPoint so that points collect in taps, then installs the autopilot. Tests
// that count taps frame by frame clear the list after each frame, and Aimed maps a point back to
// the object it was meant for.
class AutopilotChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllComponents();
    GameObject& camObj = world.CreateObject("camera");
    cam = &camObj.AddComponent<Camera>();
    camObj.transform().SetPosition(Vec3(0.f, 1.5f, 0.f));
    world.onTapPoint = [this](World&, Vec2 p) { taps.push_back(p); };
    InstallAutopilot(world);
  }
  GameObject& Pane(const char* name, Vec3 at) {
    GameObject& o = world.CreateObject(name);
    o.transform().SetPosition(at);
    auto& m = o.AddComponent<MeshRenderer>();
    m.shape = "pane";
    m.glass = true;
    return o;
  }
  // Projects the position of each object with a MeshRenderer and keeps the closest to p. It must
  // lie in front of the camera and less than 0.02 from p; otherwise the result is null, which the
  // count below would hold as a key of its own.
  GameObject* Aimed(Vec2 p) {
    float aspect = world.input().screenSize.x / world.input().screenSize.y;
    GameObject* best = nullptr;
    float bestD = 0.02f;
    for (auto& o : world.objects()) {
      if (!o->GetComponent<MeshRenderer>()) continue;
      Vec3 s = cam->WorldToScreen(o->transform().position(), aspect);
      float d = glm::length(Vec2(s) - p);
      if (s.z > 0.f && d < bestD) {
        bestD = d;
        best = o.get();
      }
    }
    return best;
  }
  World world;
  Camera* cam = nullptr;
  std::vector<Vec2> taps;
};

TEST_F(AutopilotChoice, NearestAheadOnScreenAndInReachOnly) {
  GameObject& near = Pane("near", Vec3(-0.8f, 1.5f, 6.f));
  GameObject& next = Pane("next", Vec3(0.f, 1.5f, 10.f));
  Pane("behind", Vec3(0.f, 1.5f, -4.f));
  Pane("aside", Vec3(30.f, 1.5f, 8.f));
  Pane("far", Vec3(0.f, 1.5f, 40.f));
  GameObject& wall = world.CreateObject("wall");  // architecture: too large to be a prop
  wall.transform().SetLocalScale(Vec3(8.f, 4.f, 0.2f));
  // The wall at z 5 and the crate at z 3 both stand closer than the pane at z 6, so a first tap on
  // near shows that distance alone does not decide.
  wall.transform().SetPosition(Vec3(0.f, 1.5f, 5.f));
  wall.AddComponent<MeshRenderer>().shape = "box";
  GameObject& crate = world.CreateObject("crate");  // a plain prop: after the panes and glows
  crate.transform().SetPosition(Vec3(0.6f, 1.f, 3.f));
  crate.AddComponent<MeshRenderer>().shape = "box";

  std::map<GameObject*, int> count;
  for (int f = 0; f < 180; ++f) {
    // Read before the frame, so the checks below look at the first tap alone.
    bool first = count.empty();
    world.Frame(1.f / 60.f);
    for (Vec2 p : taps) ++count[Aimed(p)];
    if (first && !taps.empty()) {
      ASSERT_EQ(taps.size(), 1u);
      EXPECT_EQ(Aimed(taps[0]), &near);
      EXPECT_EQ(world.time().fixedStepCount, 1u) << "on the first physics step";
    }
    taps.clear();
  }
  EXPECT_EQ(count.size(), 3u) << "only the two panes in reach and the crate";
  EXPECT_EQ(count[&near], 3) << "tried again while it still looks the same, three times in all";
  EXPECT_EQ(count[&next], 3);
  EXPECT_EQ(count[&crate], 3);
}

TEST_F(AutopilotChoice, SomethingThatMovedIsNotTappedAgain) {
  GameObject& pushed = Pane("pushed", Vec3(0.f, 1.5f, 8.f));
  int tapsOnIt = 0;
  for (int f = 0; f < 120; ++f) {
    world.Frame(1.f / 60.f);
    tapsOnIt += int(taps.size());
    // Moved right after the tap; the rest of the 120 frames, two seconds in all, give a second tap
    // time to show.
    if (!taps.empty()) pushed.transform().Translate(Vec3(0.5f, 0.f, 0.f));
    taps.clear();
  }
  EXPECT_EQ(tapsOnIt, 1);
}

TEST_F(AutopilotChoice, HiddenAndBrokenThingsAreLeftAlone) {
  GameObject& shattered = Pane("shattered", Vec3(0.f, 1.5f, 8.f));
  shattered.GetComponent<MeshRenderer>()->SetEnabled(false);
  GameObject& shard = world.CreateObject("shard");
  shard.transform().SetPosition(Vec3(0.2f, 1.4f, 7.f));
  auto& m = shard.AddComponent<MeshRenderer>();
  // Glass like a pane, but with a mesh of its own instead of a shape name.
  m.mesh = std::make_shared<Mesh>();
  m.glass = true;
  world.Advance(1.f);
  EXPECT_TRUE(taps.empty());
}

TEST_F(AutopilotChoice, AFrozenWorldGetsNoTaps) {
  Pane("ahead", Vec3(0.f, 1.5f, 8.f));
  // Steps run by hand come whatever the world's state: the autopilot holds its taps itself.
  world.time().timeScale = 0.f;
  for (int i = 0; i < 30; ++i) world.Step();
  EXPECT_TRUE(taps.empty()) << "time scale 0";
  world.time().timeScale = 1.f;
  world.Pause("dialog");
  for (int i = 0; i < 30; ++i) world.Step();
  EXPECT_TRUE(taps.empty()) << "paused";
  world.Resume("dialog");
  world.Step();
  EXPECT_EQ(taps.size(), 1u) << "played again";
}

TEST_F(AutopilotChoice, NoTapThroughATableOverTheCourse) {
  // The pause table fades in while the course still runs: its buttons sit over the glass, and
  // a tap meant for the glass would press them.
  world.input().screenSize = Vec2(1280.f, 720.f);
  GameObject& canvas = world.CreateObject("canvas");
  canvas.AddComponent<Canvas>();
  GameObject& table = world.CreateObject("table", &canvas);
  auto& rt = table.AddComponent<RectTransform>();
  rt.anchorMin = Vec3(0.f, 0.f, 0.f);
  rt.anchorMax = Vec3(1.f, 1.f, 0.f);
  table.AddComponent<Image>();
  GameObject& pane = Pane("ahead", Vec3(0.f, 1.5f, 8.f));
  world.Advance(1.f);
  EXPECT_TRUE(taps.empty());
  table.SetActive(false);
  world.Advance(0.1f);
  ASSERT_EQ(taps.size(), 1u) << "tried once the table has gone: nothing was counted while it was up";
  EXPECT_EQ(Aimed(taps[0]), &pane);
}

}  // namespace
}  // namespace sr
