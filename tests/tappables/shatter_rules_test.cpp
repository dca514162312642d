// The broken pane under a pane of any shape and turn: its pieces keep their true size.
#include "tap_fixture.h"
#include "tappables/Crash.h"
#include "tappables/ShardSet.h"

namespace sr::test {
namespace {

struct PaneShape {
  const char* name;
  Vec3 scale;         // the pane's own scale, sizing its mesh
  float turnDegrees;  // the pane's turn about its z at start
};

class ShardsUnderPane : public TapWorld, public ::testing::WithParamInterface<PaneShape> {};

TEST_P(ShardsUnderPane, PiecesHaveUnitWorldScale) {
  auto t = std::make_shared<Template>();
  t->objects.push_back(std::make_unique<GameObject>(nullptr, "pane_broken"));
  auto& set = t->objects[0]->AddComponent<ShardSet>();
  set.Size = Vec3(3.f, 2.f, 0.05f);
  set.Pieces = 6;
  GameObject& room = world.CreateObject("room");
  room.transform().SetLocalScale(Vec3(1.f, 1.f, 2.f));
  GameObject& pane = world.CreateObject("pane", &room);
  pane.transform().SetLocalScale(GetParam().scale);
  pane.transform().Rotate(Vec3(0.f, 0.f, GetParam().turnDegrees));
  // As the pane's shatter places it: at the pane, unturned, its child.
  GameObject* copy = world.Instantiate(*t, pane.transform().position(), QuatIdentity(), &pane);
  ASSERT_TRUE(copy);
  ASSERT_FALSE(copy->transform().children().empty());
  for (GameObject* shard : copy->transform().children()) {
    Mat4 m = shard->transform().localToWorld();
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(glm::length(Vec3(m[axis])), 1.f, 1e-4f) << shard->name() << " axis " << axis;
  }
}

INSTANTIATE_TEST_SUITE_P(Panes, ShardsUnderPane,
                         ::testing::Values(PaneShape{"squareUnturned", Vec3(2.4f, 2.4f, 1.f), 0.f},
                                           PaneShape{"wideUnturned", Vec3(3.f, 2.f, 0.05f), 0.f},
                                           PaneShape{"wideQuarter", Vec3(3.f, 2.f, 0.05f), 90.f},
                                           PaneShape{"wideHalf", Vec3(3.f, 2.f, 0.05f), 180.f},
                                           PaneShape{"tallQuarter", Vec3(1.f, 4.f, 1.f), 90.f}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sr::test
