// The rope link keeps a hanging body on its rope under real physics and lays out the points.
#include "tap_fixture.h"
#include "tappables/RopeLink.h"

namespace sr::test {
namespace {

TEST(RopeLink, HoldsTheBodyWithinItsRopeAndSagsWhenSlack) {
  RegisterPlatformComponents();
  RegisterTappablesComponents();
  World world;
  InstallPhysics(world);
  world.physics()->SetGravity(Vec3(0.f, -9.81f, 0.f));
  GameObject& anchor = world.CreateObject("anchor");
  anchor.transform().SetPosition(Vec3(0.f, 5.f, 0.f));
  GameObject& weight = world.CreateObject("weight");
  weight.transform().SetPosition(Vec3(1.f, 4.f, 0.f));  // slack: 1.41 of a 2-unit rope
  weight.AddComponent<BoxCollider>().size = Vec3(0.3f);
  weight.AddComponent<Rigidbody>();
  auto& link = weight.AddComponent<RopeLink>();
  link.Anchor = &anchor;
  link.Length = 2.f;
  std::vector<GameObject*> points;
  for (int i = 0; i < 5; ++i) {
    points.push_back(&world.CreateObject("point"));
    link.Points.push_back(points.back());
  }
  world.Frame(1.f / 60.f);
  // Slack: the middle point hangs below the straight line.
  Vec3 mid = (anchor.transform().position() + weight.transform().position()) * 0.5f;
  EXPECT_LT(points[2]->transform().position().y, mid.y - 0.05f);

  float farthest = 0.f, lowest = 10.f;
  for (int i = 0; i < 300; ++i) {
    world.Frame(1.f / 60.f);
    Vec3 d = weight.transform().position() - anchor.transform().position();
    farthest = std::max(farthest, glm::length(d));
    lowest = std::min(lowest, weight.transform().position().y);
  }
  EXPECT_LT(farthest, 2.25f) << "held on its rope";
  EXPECT_GT(lowest, 2.7f) << "never falls past the rope's end";
  EXPECT_LT(lowest, 3.3f) << "it does swing down to hang";
  EXPECT_NEAR(glm::length(points.front()->transform().position() - anchor.transform().position()), 0.f, 1e-5f);
  EXPECT_NEAR(glm::length(points.back()->transform().position() - weight.transform().position()), 0.f, 1e-4f);
}

}  // namespace
}  // namespace sr::test
