// The camera's screen ray: it must run through what the view puts under a screen point, for
// any pose and aspect, and the main camera's ray must follow the world's screen and cameras.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/camera/camera.h"
#include "platform/core/world.h"

using namespace sr;

namespace {

// Distance from a point to the ray's line, over the distance along it (0: on the ray).
float Miss(Vec3 origin, Vec3 dir, Vec3 target) {
  Vec3 to = target - origin;
  return glm::length(glm::cross(dir, to)) / glm::length(to);
}

struct Pose {
  const char* name;
  Vec3 position;
  Vec3 euler;  // degrees
  float fieldOfView;
  float aspect;
};

TEST(CameraRay, RunsThroughWhatTheViewPutsUnderThePoint) {
  const std::vector<Pose> poses = {
      {"level", Vec3(0.f), Vec3(0.f), 60.f, 16.f / 9.f},
      {"moved", Vec3(3.f, -2.f, 40.f), Vec3(0.f), 60.f, 16.f / 9.f},
      {"turned", Vec3(1.f, 2.f, 3.f), Vec3(0.f, 90.f, 0.f), 45.f, 4.f / 3.f},
      {"pitched and rolled", Vec3(0.f, 5.f, 0.f), Vec3(30.f, -20.f, 15.f), 75.f, 1.f},
      {"portrait", Vec3(0.f), Vec3(0.f, 180.f, 0.f), 60.f, 9.f / 16.f},
  };
  const std::vector<Vec3> localTargets = {Vec3(0.f, 0.f, 10.f), Vec3(2.f, 1.f, 8.f), Vec3(-3.f, -1.5f, 20.f),
                                          Vec3(0.5f, -0.2f, 1.f)};
  for (const Pose& p : poses) {
    World world;
    GameObject& o = world.CreateObject("Camera");
    o.transform().SetPosition(p.position);
    o.transform().SetRotation(QuatFromEuler(p.euler));
    Camera& cam = o.AddComponent<Camera>();
    cam.fieldOfView = p.fieldOfView;
    for (Vec3 local : localTargets) {
      Vec3 target = o.transform().position() + o.transform().rotation() * local;
      Vec3 s = cam.WorldToScreen(target, p.aspect);
      ASSERT_GT(s.z, 0.f) << p.name;
      Vec3 origin, dir;
      cam.ScreenRay(Vec2(s.x, s.y), p.aspect, origin, dir);
      EXPECT_NEAR(glm::length(dir), 1.f, 1e-5f) << p.name;
      EXPECT_LT(Miss(origin, dir, target), 1e-3f) << p.name << " target " << local.x << "," << local.y;
    }
  }
}

// The world is laid out with +x to the right and +y up of a camera looking along +z: a ray
// through the right half of the screen bends towards +x, one through the top towards +y.
TEST(CameraRay, ScreenRightIsPlusXAndScreenTopIsPlusY) {
  World world;
  Camera& cam = world.CreateObject("Camera").AddComponent<Camera>();
  struct Case {
    Vec2 point;
    Vec3 sign;  // expected sign of each component of the direction (0: none)
  };
  const std::vector<Case> cases = {
      {Vec2(0.5f, 0.5f), Vec3(0.f, 0.f, 1.f)},  {Vec2(0.9f, 0.5f), Vec3(1.f, 0.f, 1.f)},
      {Vec2(0.1f, 0.5f), Vec3(-1.f, 0.f, 1.f)}, {Vec2(0.5f, 0.1f), Vec3(0.f, 1.f, 1.f)},
      {Vec2(0.5f, 0.9f), Vec3(0.f, -1.f, 1.f)}, {Vec2(1.f, 0.f), Vec3(1.f, 1.f, 1.f)},
  };
  for (const Case& c : cases) {
    Vec3 origin, dir;
    cam.ScreenRay(c.point, 16.f / 9.f, origin, dir);
    for (int k = 0; k < 3; ++k) {
      if (c.sign[k] == 0.f) EXPECT_NEAR(dir[k], 0.f, 1e-5f) << c.point.x << "," << c.point.y << " axis " << k;
      else EXPECT_GT(dir[k] * c.sign[k], 0.05f) << c.point.x << "," << c.point.y << " axis " << k;
    }
  }
}

TEST(MainCameraRay, FollowsTheFirstLiveCameraAndTheScreensAspect) {
  World world;
  Vec3 origin, dir;
  float length = -1.f;
  EXPECT_FALSE(MainCameraRay(world, Vec2(0.5f), origin, dir, length)) << "no camera";

  GameObject& off = world.CreateObject("Off");
  off.AddComponent<Camera>().SetEnabled(false);
  GameObject& hidden = world.CreateObject("Hidden");
  hidden.AddComponent<Camera>();
  hidden.SetActive(false);
  EXPECT_FALSE(MainCameraRay(world, Vec2(0.5f), origin, dir, length)) << "disabled and inactive cameras";

  GameObject& live = world.CreateObject("Live");
  live.transform().SetPosition(Vec3(1.f, 2.f, 3.f));
  Camera& cam = live.AddComponent<Camera>();
  cam.farClip = 77.f;
  world.input().screenSize = Vec2(1920.f, 1080.f);
  ASSERT_TRUE(MainCameraRay(world, Vec2(1.f, 0.5f), origin, dir, length));
  EXPECT_EQ(origin, Vec3(1.f, 2.f, 3.f));
  EXPECT_FLOAT_EQ(length, 77.f);
  Vec3 expect, unused;
  cam.ScreenRay(Vec2(1.f, 0.5f), 1920.f / 1080.f, unused, expect);
  EXPECT_LT(glm::length(dir - expect), 1e-6f);
  // The right edge of a wide screen lies further out than that of a square one.
  world.input().screenSize = Vec2(1000.f, 1000.f);
  Vec3 square;
  ASSERT_TRUE(MainCameraRay(world, Vec2(1.f, 0.5f), origin, square, length));
  EXPECT_GT(dir.x / dir.z, square.x / square.z * 1.5f);
  // No screen size yet (a world before its first frame): a square view rather than a NaN.
  world.input().screenSize = Vec2(0.f);
  ASSERT_TRUE(MainCameraRay(world, Vec2(1.f, 0.5f), origin, dir, length));
  EXPECT_TRUE(glm::all(glm::equal(dir, dir)));
  EXPECT_LT(glm::length(dir - square), 1e-6f);
}

}  // namespace
