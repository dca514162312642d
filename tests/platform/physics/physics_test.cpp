// Bodies, triggers, collisions, gravity, picking and teleports of the Bullet-backed physics.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/boot.h"
#include "platform/camera/camera.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/backend/kept_map.h"
#include "platform/physics/backend/physics_probe.h"
#include "platform/physics/rigidbody.h"

namespace sr {
void RegisterPhysicsComponents();
namespace {

// Notes every contact and tap its object gets, with the fixed step it came in.
class Probe : public Component {
 public:
  static const char* KindName() { return "TestProbe"; }
  struct Hit {
    uint64_t step;
    std::string other;
  };
  std::vector<Hit> triggers, collisions;
  int taps = 0;
  std::function<void(Probe&, GameObject&)> onTrigger;

 protected:
  void OnTriggerEnter(GameObject& other) override {
    triggers.push_back({world().time().fixedStepCount, other.tag()});
    if (onTrigger) onTrigger(*this, other);
  }
  void OnCollisionEnter(GameObject& other) override {
    collisions.push_back({world().time().fixedStepCount, other.tag()});
  }
  void OnTap() override { ++taps; }
};

// Moves its object along a world direction in every fixed step, as the camera travel does.
class Mover : public Component {
 public:
  Vec3 perStep{0.f};

 protected:
  void FixedUpdate() override { transform().SetPosition(transform().position() + perStep); }
};

struct PhysicsTest : ::testing::Test {
  World world;
  PhysicsTest() {
    RegisterKinds();
    InstallPhysics(world);
  }
  static void RegisterKinds() {
    RegisterPhysicsComponents();
    Registry::Get().RegisterPlain<Probe>();
    Registry::Get().Register<Camera>();
  }

  GameObject& Box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false, GameObject* parent = nullptr) {
    GameObject& o = world.CreateObject(name, parent);
    o.SetTag(name);
    o.transform().SetPosition(pos);
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return o;
  }
  Rigidbody& Body(GameObject& o, bool kinematic, float mass = 1.f) {
    auto& rb = o.AddComponent<Rigidbody>();
    rb.isKinematic = kinematic;
    rb.mass = mass;
    return rb;
  }
  Probe& ProbeOn(GameObject& o) { return o.AddComponent<Probe>(); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Step();
  }
  PhysicsBackend& physics() { return *world.physics(); }
};

// ------------------------------------------------------------------ trigger entry

struct RigCase {
  const char* name;
  float speed;        // units per step
  bool rigIsTrigger;  // else a solid kinematic box entering trigger volumes
  float gateDepth;    // thickness of each trigger along the path
};

class RigThroughGates : public PhysicsTest, public ::testing::WithParamInterface<RigCase> {};

// The rig (0.2 deep) flies through three gates and back: each gate reports one entry per pass,
// in the step in which the rig first reaches it, however far the rig moves per step.
TEST_P(RigThroughGates, EntersEveryGateOncePerPassOnTheStepItReachesIt) {
  const RigCase& c = GetParam();
  GameObject& rig = Box("Camera", Vec3(0.f, 0.f, -1.f), Vec3(0.2f), c.rigIsTrigger);
  Body(rig, true);
  Probe& rigProbe = ProbeOn(rig);
  auto& mover = rig.AddComponent<Mover>();
  std::vector<float> gateZ = {1.03f, 3.01f, 5.07f};
  std::vector<Probe*> gates;
  for (size_t i = 0; i < gateZ.size(); ++i)
    gates.push_back(&ProbeOn(Box("Gate", Vec3(0.f, 0.f, gateZ[i]), Vec3(2.f, 2.f, c.gateDepth), true)));

  // Step of the first pose overlapping gate g, for a rig at z0 moving v per step.
  auto firstOverlap = [&](float z0, float v, float gz) {
    for (int k = 0; k < 1000; ++k) {
      float z = z0 + float(k + 1) * v;
      float prev = z - v;
      float lo = std::min(prev, z) - 0.1f, hi = std::max(prev, z) + 0.1f;
      if (hi > gz - c.gateDepth / 2 && lo < gz + c.gateDepth / 2) return k;
    }
    return -1;
  };
  mover.perStep = Vec3(0.f, 0.f, c.speed);
  int forwardSteps = int(std::ceil(7.f / c.speed));
  Steps(forwardSteps);
  for (size_t g = 0; g < gates.size(); ++g) {
    ASSERT_EQ(gates[g]->triggers.size(), 1u) << "gate " << g;
    EXPECT_EQ(gates[g]->triggers[0].other, "Camera");
    EXPECT_EQ(int(gates[g]->triggers[0].step), firstOverlap(-1.f, c.speed, gateZ[g])) << "gate " << g;
  }
  EXPECT_EQ(rigProbe.triggers.size(), 3u);

  // And back again: a second entry each.
  mover.perStep = Vec3(0.f, 0.f, -c.speed);
  Steps(forwardSteps + 2);
  for (size_t g = 0; g < gates.size(); ++g) EXPECT_EQ(gates[g]->triggers.size(), 2u) << "gate " << g;
}

INSTANTIATE_TEST_SUITE_P(Speeds, RigThroughGates,
                         ::testing::Values(RigCase{"SlowTriggerRig", 0.05f, true, 0.3f},
                                           RigCase{"SlowSolidRig", 0.05f, false, 0.3f},
                                           RigCase{"FasterThanItsDepth", 0.5f, true, 0.05f},
                                           RigCase{"FastSolidRigThinGates", 0.7f, false, 0.02f},
                                           RigCase{"MuchFaster", 2.3f, true, 0.1f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PhysicsTest, RigTriggerMeetsThinObstacleItPassesInOneStep) {
  GameObject& rig = Box("Camera", Vec3(0.f, 0.f, 0.f), Vec3(0.2f), true);
  Body(rig, true);
  Probe& probe = ProbeOn(rig);
  rig.AddComponent<Mover>().perStep = Vec3(0.f, 0.f, 0.6f);
  GameObject& pane = Box("Badly", Vec3(0.f, 0.f, 0.95f), Vec3(1.f, 1.f, 0.05f));
  Probe& paneProbe = ProbeOn(pane);
  Steps(4);
  ASSERT_EQ(probe.triggers.size(), 1u);
  EXPECT_EQ(probe.triggers[0].other, "Badly");
  EXPECT_EQ(probe.triggers[0].step, 1u);  // the move from 0.6 to 1.2 passes the pane
  ASSERT_EQ(paneProbe.triggers.size(), 1u);
  EXPECT_EQ(paneProbe.triggers[0].other, "Camera");
}

TEST_F(PhysicsTest, DynamicBodyEntersTriggerOnceOnTheStepItsPoseFirstOverlaps) {
  Box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
  GameObject& zone = Box("Zone", Vec3(0.f, 1.f, 0.f), Vec3(2.f, 0.1f, 2.f), true);
  Probe& zoneProbe = ProbeOn(zone);
  GameObject& ball = Box("Ball", Vec3(0.f, 2.3f, 0.f), Vec3(0.2f));
  Body(ball, false);
  Probe& ballProbe = ProbeOn(ball);
  int first = -1;
  for (int k = 0; k < 150; ++k) {
    world.Step();
    float y = ball.transform().position().y;
    if (first < 0 && y - 0.1f < 1.05f && y + 0.1f > 0.95f) first = k;
  }
  ASSERT_GE(first, 0);
  ASSERT_EQ(zoneProbe.triggers.size(), 1u);
  EXPECT_EQ(int(zoneProbe.triggers[0].step), first);
  EXPECT_EQ(zoneProbe.triggers[0].other, "Ball");
  EXPECT_EQ(ballProbe.triggers.size(), 1u);
  // It came to rest on the floor, below the zone, and met the floor once.
  EXPECT_NEAR(ball.transform().position().y, 0.1f, 0.02f);
  ASSERT_EQ(ballProbe.collisions.size(), 1u);
  EXPECT_EQ(ballProbe.collisions[0].other, "Floor");
}

// A body held still (kinematic, so it is looked at every step) against a trigger box turned
// 45 degrees: boxes apart, in the corner of the trigger's bounding box but outside the trigger
// itself, across one of its faces, and deep inside. It enters when it overlaps, and again after
// it has been away and come back.
struct RestingCase {
  const char* name;
  Vec3 at;
  bool hull;  // a shard-like convex hull, else a small box
  bool overlaps;
};

class RestingAgainstTrigger : public PhysicsTest, public ::testing::WithParamInterface<RestingCase> {};

TEST_P(RestingAgainstTrigger, EntersExactlyWhenItOverlaps) {
  const RestingCase& c = GetParam();
  GameObject& zone = Box("Zone", Vec3(0.f), Vec3(2.f, 2.f, 2.f), true);
  zone.transform().SetRotation(QuatFromEuler(Vec3(0.f, 45.f, 0.f)));
  Probe& probe = ProbeOn(zone);
  GameObject& body = world.CreateObject("Body");
  body.SetTag("Body");
  body.transform().SetPosition(c.at);
  if (c.hull) {
    std::vector<Vec3> pts;
    for (int i = 0; i < 8; ++i)
      pts.push_back(Vec3(i & 1 ? 0.1f : -0.07f, i & 2 ? 0.025f : -0.025f, i & 4 ? 0.08f : -0.08f));
    body.AddComponent<ConvexCollider>().points = pts;
  } else {
    body.AddComponent<BoxCollider>().size = Vec3(0.2f);
  }
  Body(body, true);
  Steps(3);
  EXPECT_EQ(probe.triggers.size(), c.overlaps ? 1u : 0u);
  body.transform().SetPosition(c.at + Vec3(0.f, 50.f, 0.f));  // a jump: no sweep on the way
  Steps(2);
  body.transform().SetPosition(c.at);
  Steps(2);
  EXPECT_EQ(probe.triggers.size(), c.overlaps ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Physics, RestingAgainstTrigger,
                         ::testing::Values(RestingCase{"BoxApart", Vec3(0.f, 0.f, 1.75f), false, false},
                                           RestingCase{"BoxInTheBoundingCorner", Vec3(1.15f, 0.f, 1.15f), false, false},
                                           RestingCase{"HullInTheBoundingCorner", Vec3(1.15f, 0.f, 1.15f), true, false},
                                           RestingCase{"BoxAcrossAFace", Vec3(0.f, 0.f, 1.45f), false, true},
                                           RestingCase{"HullAcrossTheTop", Vec3(0.3f, 1.02f, 0.f), true, true},
                                           RestingCase{"HullDeepInside", Vec3(0.2f, -0.3f, 0.1f), true, true},
                                           RestingCase{"BoxDeepInside", Vec3(0.f), false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// ------------------------------------------------------------------ collisions

TEST_F(PhysicsTest, CollisionBeganReachesBothObjectsWithTheOtherTagOnce) {
  GameObject& floor = Box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
  Probe& floorProbe = ProbeOn(floor);
  GameObject& box = Box("Crate", Vec3(0.f, 1.f, 0.f), Vec3(0.5f));
  Body(box, false);
  Probe& boxProbe = ProbeOn(box);
  Steps(150);  // falls, lands, rests
  ASSERT_EQ(boxProbe.collisions.size(), 1u);
  EXPECT_EQ(boxProbe.collisions[0].other, "Floor");
  ASSERT_EQ(floorProbe.collisions.size(), 1u);
  EXPECT_EQ(floorProbe.collisions[0].other, "Crate");
  EXPECT_TRUE(boxProbe.triggers.empty());
  EXPECT_NEAR(box.transform().position().y, 0.25f, 0.02f);
}

TEST_F(PhysicsTest, BoxCentreAndObjectScaleShapeTheBody) {
  Box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
  // A box standing on its object's origin, scaled up twice: the object comes to rest at the
  // floor and the box above it.
  GameObject& post = Box("Post", Vec3(0.f, 2.f, 0.f), Vec3(0.5f));
  post.GetComponent<BoxCollider>()->center = Vec3(0.f, 0.25f, 0.f);
  post.transform().SetLocalScale(Vec3(2.f));
  Body(post, false);
  Steps(150);
  EXPECT_NEAR(post.transform().position().y, 0.f, 0.02f);
  SetPickRayProvider(world, [](World&, Vec2, Vec3& o, Vec3& d, float& len) {
    o = Vec3(0.f, 0.9f, -5.f);  // near the top of the scaled box
    d = Vec3(0.f, 0.f, 1.f);
    len = 10.f;
    return true;
  });
  EXPECT_EQ(physics().Pick(world, Vec2(0.5f)), &post);
}

// A tapped object's components learn where the tap's ray met it, and only that object does.
TEST_F(PhysicsTest, ThePickKeepsWhereItsRayHitTheObjectItReturned) {
  GameObject& pane = Box("Pane", Vec3(0.f, 1.f, 5.f), Vec3(2.f, 2.f, 0.1f));
  GameObject& other = Box("Other", Vec3(10.f, 1.f, 5.f), Vec3(1.f));
  Vec3 aim(0.4f, 1.5f, 0.f);
  SetPickRayProvider(world, [&](World&, Vec2, Vec3& o, Vec3& d, float& len) {
    o = aim;
    d = Vec3(0.f, 0.f, 1.f);
    len = 20.f;
    return true;
  });
  ASSERT_EQ(physics().Pick(world, Vec2(0.5f)), &pane);
  Vec3 hit;
  ASSERT_TRUE(LastPickPoint(world, pane, hit));
  EXPECT_NEAR(hit.x, 0.4f, 1e-4f);
  EXPECT_NEAR(hit.y, 1.5f, 1e-4f);
  EXPECT_NEAR(hit.z, 4.95f, 1e-3f) << "on the face towards the ray";
  EXPECT_FALSE(LastPickPoint(world, other, hit));
  aim = Vec3(0.f, 10.f, 0.f);  // over everything
  EXPECT_EQ(physics().Pick(world, Vec2(0.5f)), nullptr);
  EXPECT_FALSE(LastPickPoint(world, pane, hit)) << "a miss forgets the last hit";
}

TEST_F(PhysicsTest, ShrinkingBoxStaysABodyOfItsNewSize) {
  Box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
  GameObject& box = Box("Shrinker", Vec3(0.f, 0.5f, 0.f), Vec3(1.f));
  auto& rb = Body(box, false);
  Steps(10);
  for (float s = 1.f; s > 0.2f; s -= 0.02f) {
    box.transform().SetLocalScale(Vec3(s));
    world.Step();
    ASSERT_TRUE(HasBody(rb));
  }
  Steps(60);
  float s = box.transform().localScale().x;
  EXPECT_NEAR(box.transform().position().y, s * 0.5f, 0.02f);
}

TEST_F(PhysicsTest, FastSmallBodyDoesNotPassThroughAThinPane) {
  Box("Pane", Vec3(0.f, 0.f, 2.f), Vec3(2.f, 2.f, 0.05f));
  GameObject& shot = Box("Shot", Vec3(0.f, 0.f, 0.f), Vec3(0.2f));
  auto& rb = Body(shot, false);
  rb.useGravity = false;
  Probe& probe = ProbeOn(shot);
  rb.SetVelocity(Vec3(0.f, 0.f, 25.f));  // 0.5 per step, more than its own depth
  Steps(20);
  EXPECT_LT(shot.transform().position().z, 2.f);
  ASSERT_FALSE(probe.collisions.empty());
  EXPECT_EQ(probe.collisions[0].other, "Pane");
}

TEST_F(PhysicsTest, WhatAFastBodyIsAboutToHitMayLeaveBeforeTheNextStep) {
  // Continuous collision leaves contacts ahead of a fast body that Bullet releases a step
  // later; the body they name is gone by then (a pane switched off, a crate deleted).
  std::vector<GameObject*> targets;
  for (int i = 0; i < 4; ++i) targets.push_back(&Box("Target", Vec3(float(i) * 2.f, 0.f, 0.62f), Vec3(1.f, 1.f, 0.2f)));
  std::vector<Rigidbody*> shots;
  for (int i = 0; i < 4; ++i) {
    auto& rb = Body(Box("Shot", Vec3(float(i) * 2.f, 0.f, 0.f), Vec3(0.1f)), false);
    rb.useGravity = false;
    rb.SetVelocity(Vec3(0.f, 0.f, 25.f));
    shots.push_back(&rb);
  }
  world.Step();
  targets[0]->GetComponent<BoxCollider>()->SetEnabled(false);
  targets[1]->SetActive(false);
  world.Destroy(*targets[2]);
  world.Frame(0.f);
  shots[3]->gameObject().SetActive(false);
  Steps(5);
  EXPECT_GT(shots[0]->gameObject().transform().position().z, 1.f);  // nothing left in its way
}

TEST_F(PhysicsTest, LayerPairsThatDoNotCollidePassThroughEachOther) {
  Box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
  SetLayerCollision(world, 8, 8, false);
  GameObject& low = Box("Low", Vec3(0.f, 0.25f, 0.f), Vec3(0.5f));
  GameObject& high = Box("High", Vec3(0.f, 1.0f, 0.f), Vec3(0.5f));
  low.SetLayer(8);
  high.SetLayer(8);
  Body(low, false);
  Body(high, false);
  Steps(100);
  // Both rest on the floor, one inside the other.
  EXPECT_NEAR(low.transform().position().y, 0.25f, 0.02f);
  EXPECT_NEAR(high.transform().position().y, 0.25f, 0.02f);
}

// ------------------------------------------------------------------ bodies

TEST_F(PhysicsTest, SwitchingKinematicAndBackKeepsTheBodyWhereItIs) {
  GameObject& box = Box("Crate", Vec3(0.f, 10.f, 0.f), Vec3(0.5f));
  auto& rb = Body(box, false);
  Steps(20);
  Vec3 fallen = box.transform().position();
  EXPECT_LT(fallen.y, 9.5f);

  rb.SetKinematic(true);
  Steps(10);
  EXPECT_EQ(box.transform().position(), fallen);
  EXPECT_EQ(rb.velocity(), Vec3(0.f));

  rb.SetKinematic(false);
  world.Step();
  Vec3 after = box.transform().position();
  // From rest again: one step of gravity, no jump.
  EXPECT_NEAR(after.y, fallen.y - 9.81f * 0.02f * 0.02f, 1e-3f);
  EXPECT_NEAR(after.x, fallen.x, 1e-5f);
}

TEST_F(PhysicsTest, ARestingContactIsNotNewAfterItsBodiesAreRebuilt) {
  GameObject& floor = Box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
  GameObject& crate = Box("Crate", Vec3(0.f, 0.3f, 0.f), Vec3(0.5f));
  auto& rb = Body(crate, false);
  Probe& probe = ProbeOn(crate);
  Steps(60);
  ASSERT_EQ(probe.collisions.size(), 1u);
  // Kinematic and back before the next step: the same contact.
  rb.SetKinematic(true);
  rb.SetKinematic(false);
  Steps(10);
  EXPECT_EQ(probe.collisions.size(), 1u);
  // The floor nudged by code becomes a moving (kinematic) floor: still the same contact.
  floor.transform().SetPosition(Vec3(0.f, -0.501f, 0.f));
  Steps(10);
  EXPECT_EQ(probe.collisions.size(), 1u);
  EXPECT_NEAR(crate.transform().position().y, 0.25f, 0.02f);
  // Thrown up, it lands anew: a new contact.
  rb.SetVelocity(Vec3(0.f, 3.f, 0.f));
  Steps(60);
  EXPECT_EQ(probe.collisions.size(), 2u);
}

TEST_F(PhysicsTest, ConstraintsFreezeAxesUntilCleared) {
  GameObject& box = Box("Crate", Vec3(0.f, 5.f, 0.f), Vec3(0.5f));
  auto& rb = Body(box, false);
  rb.SetConstraints(FreezePositionY | FreezeRotation);
  Steps(2);  // the body exists
  rb.SetVelocity(Vec3(1.f, 3.f, 0.f));
  rb.SetAngularVelocity(Vec3(0.f, 0.f, 4.f));
  Steps(25);
  Vec3 p = box.transform().position();
  EXPECT_NEAR(p.y, 5.f, 1e-4f);
  EXPECT_NEAR(p.x, 0.5f, 0.02f);
  EXPECT_NEAR(glm::angle(box.transform().rotation()), 0.f, 1e-4f);
  EXPECT_EQ(rb.angularVelocity(), Vec3(0.f));

  rb.ClearConstraints();
  rb.SetAngularVelocity(Vec3(0.f, 0.f, 4.f));
  Steps(10);
  EXPECT_LT(box.transform().position().y, 4.9f);
  EXPECT_GT(glm::angle(box.transform().rotation()), 0.5f);
}

TEST_F(PhysicsTest, VelocitySetBeforeTheBodyExistsIsKept) {
  GameObject& shard = world.CreateObject("Shard");
  shard.SetActive(false);
  auto& hull = shard.AddComponent<ConvexCollider>();
  hull.points = {{-0.1f, -0.02f, -0.1f}, {0.1f, -0.02f, -0.1f}, {0.f, -0.02f, 0.1f}, {0.f, 0.02f, 0.f}};
  auto& rb = shard.AddComponent<Rigidbody>();
  rb.useGravity = false;
  shard.SetActive(true);
  rb.SetVelocity(Vec3(2.f, 0.f, 0.f));
  EXPECT_EQ(rb.velocity(), Vec3(2.f, 0.f, 0.f));
  Steps(50);
  EXPECT_NEAR(shard.transform().position().x, 2.f, 0.01f);
  EXPECT_NEAR(rb.velocity().x, 2.f, 1e-3f);
}

// Motion given before the body is built is what the body starts with, whichever way it is given.
struct EarlyMotionCase {
  const char* name;
  std::function<void(Rigidbody&)> give;
  Vec3 velocity;  // after the first step, gravity off, mass 2
  Vec3 angular;
};

TEST_F(PhysicsTest, MotionGivenBeforeTheBodyIsBuiltAppliesWhenItIs) {
  const float dt = world.time().fixedDeltaTime;
  const EarlyMotionCase cases[] = {
      {"velocity", [](Rigidbody& rb) { rb.SetVelocity(Vec3(1.f, 0.f, 0.f)); }, Vec3(1.f, 0.f, 0.f), Vec3(0.f)},
      {"spin", [](Rigidbody& rb) { rb.SetAngularVelocity(Vec3(0.f, 2.f, 0.f)); }, Vec3(0.f), Vec3(0.f, 2.f, 0.f)},
      {"impulses add up",
       [](Rigidbody& rb) {
         rb.AddForce(Vec3(0.f, 0.f, 1.f), true);
         rb.AddForce(Vec3(0.f, 0.f, 2.f), true);
       },
       Vec3(0.f, 0.f, 1.5f), Vec3(0.f)},
      // A force acts for the one step after it is given.
      {"force", [](Rigidbody& rb) { rb.AddForce(Vec3(4.f, 0.f, 0.f)); }, Vec3(2.f * dt, 0.f, 0.f), Vec3(0.f)},
  };
  for (const auto& c : cases) {
    GameObject& o = Box(std::string("Early ") + c.name, Vec3(0.f, 50.f, 0.f), Vec3(0.5f));
    auto& rb = Body(o, false, 2.f);
    rb.useGravity = false;
    c.give(rb);
    ASSERT_FALSE(HasBody(rb)) << c.name;
    world.Step();
    ASSERT_TRUE(HasBody(rb)) << c.name;
    Vec3 v = rb.velocity(), w = rb.angularVelocity();
    EXPECT_NEAR(glm::length(v - c.velocity), 0.f, 1e-4f) << c.name << ": " << v.x << " " << v.y << " " << v.z;
    EXPECT_NEAR(glm::length(w - c.angular), 0.f, 1e-2f) << c.name;  // angular drag takes a little
    world.Destroy(o);
    world.Frame(0.f);
  }
}

// Each of the three physics components coming, going or dying rebuilds its object's bodies, and
// a body rebuilt that way carries on with its motion.
enum class After { Rests, FallsThrough, StaysPut };
struct ComponentChangeCase {
  const char* name;
  std::function<void(GameObject&)> change;
  bool bodyAfter;  // the Rigidbody still has a body
  After after;     // on the floor, through it (no solid shape left), or where it was (static)
};

TEST_F(PhysicsTest, PhysicsComponentsComingGoingOrDyingRebuildTheirObject) {
  const ComponentChangeCase cases[] = {
      {"box switched off", [](GameObject& o) { o.GetComponent<BoxCollider>()->SetEnabled(false); }, true,
       After::FallsThrough},
      {"box switched off and on",
       [](GameObject& o) {
         o.GetComponent<BoxCollider>()->SetEnabled(false);
         o.GetComponent<BoxCollider>()->SetEnabled(true);
       },
       true, After::Rests},
      {"box destroyed", [](GameObject& o) { o.world()->Destroy(*o.GetComponent<BoxCollider>()); }, true,
       After::FallsThrough},
      {"trigger hull switched off", [](GameObject& o) { o.GetComponent<ConvexCollider>()->SetEnabled(false); }, true,
       After::Rests},
      {"trigger hull destroyed", [](GameObject& o) { o.world()->Destroy(*o.GetComponent<ConvexCollider>()); }, true,
       After::Rests},
      {"body switched off", [](GameObject& o) { o.GetComponent<Rigidbody>()->SetEnabled(false); }, false,
       After::StaysPut},
      {"body destroyed", [](GameObject& o) { o.world()->Destroy(*o.GetComponent<Rigidbody>()); }, false,
       After::StaysPut},
  };
  Box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
  for (const auto& c : cases) {
    GameObject& o = Box(c.name, Vec3(0.f, 2.f, 0.f), Vec3(0.5f));
    // A trigger hull beside the box: never the body's shape.
    auto& hull = o.AddComponent<ConvexCollider>();
    hull.points = {{-0.1f, -0.1f, -0.1f}, {0.1f, -0.1f, -0.1f}, {0.f, -0.1f, 0.1f}, {0.f, 0.1f, 0.f}};
    hull.isTrigger = true;
    auto& rb = Body(o, false);
    Steps(2);
    ASSERT_TRUE(HasBody(rb)) << c.name;
    rb.SetVelocity(Vec3(1.f, 0.f, 0.f));
    c.change(o);
    world.Frame(0.f);  // destruction waits for the end of a frame
    float at = o.transform().position().y;
    Steps(1);
    Rigidbody* left = o.GetComponent<Rigidbody>();
    bool built = left && left->isActiveAndEnabled() && HasBody(*left);
    EXPECT_EQ(built, c.bodyAfter) << c.name;
    if (built) {
      EXPECT_NEAR(left->velocity().x, 1.f, 1e-3f) << c.name << ": the rebuilt body carries on";
    }
    Steps(60);
    float y = o.transform().position().y;
    switch (c.after) {
      case After::Rests: EXPECT_NEAR(y, 0.25f, 0.03f) << c.name; break;
      case After::FallsThrough: EXPECT_LT(y, -1.f) << c.name; break;
      case After::StaysPut: EXPECT_EQ(y, at) << c.name; break;
    }
    world.Destroy(o);
    world.Frame(0.f);
  }
}

// Bodies given to objects before the world had physics are built when it gets it, with the
// motion given to them meanwhile.
TEST(PhysicsInstall, MotionGivenBeforePhysicsIsInstalledIsKept) {
  PhysicsTest::RegisterKinds();
  World w;
  GameObject& o = w.CreateObject("Early");
  o.AddComponent<BoxCollider>().size = Vec3(0.5f);
  auto& rb = o.AddComponent<Rigidbody>();
  rb.useGravity = false;
  rb.SetVelocity(Vec3(0.f, 0.f, 3.f));
  EXPECT_EQ(rb.velocity(), Vec3(0.f, 0.f, 3.f));
  InstallPhysics(w);
  w.Step();
  EXPECT_TRUE(HasBody(rb));
  EXPECT_NEAR(rb.velocity().z, 3.f, 1e-4f);
  EXPECT_GT(o.transform().position().z, 0.f);
}

TEST_F(PhysicsTest, BodiesSleepAtRestAndWakeOnVelocityOrContact) {
  Box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
  GameObject& box = Box("Crate", Vec3(0.f, 0.25f, 0.f), Vec3(0.5f));
  auto& rb = Body(box, false);
  Steps(200);
  EXPECT_TRUE(rb.IsSleeping());
  rb.SetVelocity(Vec3(0.f, 2.f, 0.f));
  EXPECT_FALSE(rb.IsSleeping());
  Steps(200);
  ASSERT_TRUE(rb.IsSleeping());

  GameObject& drop = Box("Drop", Vec3(0.f, 2.f, 0.f), Vec3(0.5f));
  Body(drop, false, 5.f);
  Steps(40);
  EXPECT_FALSE(rb.IsSleeping());
}

TEST_F(PhysicsTest, GravityCanBeReadAndChangedAtAnyTime) {
  Box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
  GameObject& box = Box("Crate", Vec3(0.f, 0.25f, 0.f), Vec3(0.5f));
  auto& rb = Body(box, false);
  Steps(200);
  ASSERT_TRUE(rb.IsSleeping());
  EXPECT_EQ(physics().gravity(), Vec3(0.f, -9.81f, 0.f));

  // Upside-down gravity: even a sleeping body falls up.
  physics().SetGravity(Vec3(0.f, 9.81f, 0.f));
  EXPECT_EQ(physics().gravity(), Vec3(0.f, 9.81f, 0.f));
  Steps(50);
  EXPECT_GT(box.transform().position().y, 3.f);

  physics().SetGravity(Vec3(0.f));
  Vec3 v = rb.velocity();
  Steps(10);
  EXPECT_NEAR(rb.velocity().y, v.y, 1e-3f);
}

// ------------------------------------------------------------------ transforms

TEST_F(PhysicsTest, MovingAParentTeleportsTheBodiesUnderItWithoutVelocityOrContacts) {
  GameObject& room = world.CreateObject("Room");
  GameObject& pusher = Box("Pusher", Vec3(0.f, 0.f, 0.f), Vec3(1.f), false, &room);
  Body(pusher, true);
  GameObject& crate = Box("Crate", Vec3(3.f, 0.f, 1.2f), Vec3(0.5f), false, &room);
  auto& crateBody = Body(crate, false);
  crateBody.useGravity = false;
  // Gates the room passes over on its way back.
  std::vector<Probe*> gates;
  for (int i = 1; i <= 4; ++i)
    gates.push_back(&ProbeOn(Box("Gate", Vec3(0.f, 0.f, -5.f * float(i)), Vec3(3.f, 3.f, 0.1f), true)));
  Probe& crateProbe = ProbeOn(crate);
  Steps(3);

  room.transform().SetPosition(Vec3(0.f, 0.f, -30.f));
  Steps(5);
  EXPECT_NEAR(pusher.transform().position().z, -30.f, 1e-4f);
  EXPECT_NEAR(crate.transform().position().z, -28.8f, 1e-4f);
  EXPECT_NEAR(glm::length(crateBody.velocity()), 0.f, 1e-4f);
  for (Probe* g : gates) EXPECT_TRUE(g->triggers.empty());
  EXPECT_TRUE(crateProbe.collisions.empty());

  // A short move of the parent is a kinematic push, and it does reach a crate of its own.
  GameObject& free = Box("Free", Vec3(0.f, 0.f, -28.7f), Vec3(0.5f));
  auto& freeBody = Body(free, false);
  freeBody.useGravity = false;
  Probe& freeProbe = ProbeOn(free);
  room.AddComponent<Mover>().perStep = Vec3(0.f, 0.f, 0.05f);
  Steps(20);
  ASSERT_FALSE(freeProbe.collisions.empty());
  EXPECT_EQ(freeProbe.collisions[0].other, "Pusher");
  EXPECT_GT(freeBody.velocity().z, 0.f);
}

TEST_F(PhysicsTest, RecentringInsideATriggerCallbackEntersNothingOnTheWay) {
  // The rig reaches a recentring gate, which moves the room and the rig back by 100 units.
  GameObject& room = world.CreateObject("Rooms");
  GameObject& rig = Box("Camera", Vec3(0.f, 0.f, 0.f), Vec3(0.2f), true);
  Body(rig, true);
  rig.AddComponent<Mover>().perStep = Vec3(0.f, 0.f, 0.3f);
  GameObject& recentre = Box("Recentre", Vec3(0.f, 0.f, 2.f), Vec3(2.f, 2.f, 0.2f), true, &room);
  std::vector<Probe*> gates;
  for (int i = 0; i < 5; ++i)
    gates.push_back(&ProbeOn(Box("Gate", Vec3(0.f, 0.f, 2.f - 20.f * float(i + 1)), Vec3(2.f, 2.f, 0.2f), true)));
  GameObject& ahead = Box("Ahead", Vec3(0.f, 0.f, 6.f), Vec3(2.f, 2.f, 0.2f), true, &room);
  Probe& aheadProbe = ProbeOn(ahead);
  int fired = 0;
  ProbeOn(recentre).onTrigger = [&](Probe& self, GameObject&) {
    ++fired;
    room.transform().SetPosition(room.transform().position() - Vec3(0.f, 0.f, 100.f));
    rig.transform().SetPosition(rig.transform().position() - Vec3(0.f, 0.f, 100.f));
    self.world().Destroy(self.gameObject());
  };
  Steps(30);
  EXPECT_EQ(fired, 1);
  for (Probe* g : gates) EXPECT_TRUE(g->triggers.empty());
  // The room ahead came along: the rig still meets it, once.
  EXPECT_EQ(aheadProbe.triggers.size(), 1u);
  EXPECT_NEAR(rig.transform().position().z, 30 * 0.3f - 100.f, 1e-3f);
}

TEST_F(PhysicsTest, DynamicBodyWritesItsWorldPoseUnderAParent) {
  GameObject& parent = world.CreateObject("Pane");
  parent.transform().SetPosition(Vec3(5.f, 0.f, 0.f));
  parent.transform().SetLocalRotation(QuatFromEuler(Vec3(0.f, 90.f, 0.f)));
  GameObject& shard = Box("Shard", Vec3(5.f, 3.f, 0.f), Vec3(0.2f), false, &parent);
  Body(shard, false);
  Steps(25);  // half a second of free fall
  Vec3 p = shard.transform().position();
  EXPECT_NEAR(p.x, 5.f, 1e-3f);
  EXPECT_NEAR(p.y, 3.f - 0.5f * 9.81f * 0.5f * 0.5f, 0.05f);
}

// Siblings under one turned, scaled parent, and a falling body under a falling body: each
// writes the world pose Bullet gave it, whatever was written before it in the same step.
TEST_F(PhysicsTest, BodiesUnderSharedAndMovingParentsWriteTheirWorldPoses) {
  GameObject& pane = world.CreateObject("Pane");
  pane.transform().SetPosition(Vec3(5.f, 0.f, 0.f));
  pane.transform().SetLocalRotation(QuatFromEuler(Vec3(0.f, 90.f, 0.f)));
  pane.transform().SetLocalScale(Vec3(2.f));
  std::vector<GameObject*> shards;
  for (int i = 0; i < 3; ++i) {
    shards.push_back(&Box("Shard", Vec3(5.f + float(i), 3.f, 0.f), Vec3(0.2f), false, &pane));
    Body(*shards.back(), false);
  }
  GameObject& outer = Box("Outer", Vec3(-5.f, 3.f, 0.f), Vec3(0.2f));
  Body(outer, false);
  GameObject& inner = Box("Inner", Vec3(-5.f, 3.f, 2.f), Vec3(0.2f), false, &outer);
  Body(inner, false);
  Steps(25);  // half a second of free fall
  float y = 3.f - 0.5f * 9.81f * 0.5f * 0.5f;
  for (int i = 0; i < 3; ++i) {
    Vec3 p = shards[size_t(i)]->transform().position();
    EXPECT_NEAR(p.x, 5.f + float(i), 1e-3f) << i;
    EXPECT_NEAR(p.y, y, 0.05f) << i;
  }
  EXPECT_NEAR(outer.transform().position().y, y, 0.05f);
  Vec3 q = inner.transform().position();
  EXPECT_NEAR(q.y, outer.transform().position().y, 1e-3f);
  EXPECT_NEAR(q.z, 2.f, 1e-3f);
}

// ------------------------------------------------------------------ leaving the world

TEST_F(PhysicsTest, DisabledOrDeactivatedCollidersTakePartInNothing) {
  GameObject& floor = Box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
  GameObject& box = Box("Crate", Vec3(0.f, 1.f, 0.f), Vec3(0.5f));
  Body(box, false);
  floor.GetComponent<BoxCollider>()->SetEnabled(false);
  Steps(30);
  EXPECT_LT(box.transform().position().y, -0.5f);

  GameObject& shelf = Box("Shelf", Vec3(0.f, -3.f, 0.f), Vec3(10.f, 1.f, 10.f));
  Steps(1);
  shelf.SetActive(false);
  Steps(30);
  EXPECT_LT(box.transform().position().y, -4.f);
}

TEST_F(PhysicsTest, ContactCallbacksMayDestroyDeactivateOrSwitchOffColliders) {
  GameObject& rig = Box("Camera", Vec3(0.f, 0.f, 0.f), Vec3(0.2f), true);
  Body(rig, true);
  Probe& rigProbe = ProbeOn(rig);
  rig.AddComponent<Mover>().perStep = Vec3(0.f, 0.f, 0.25f);
  // Three gates the rig reaches in one step: the first destroys itself, the second
  // deactivates the third, so the third's contact of that step is not delivered.
  GameObject& a = Box("A", Vec3(0.f, 0.f, 1.f), Vec3(2.f, 2.f, 0.2f), true);
  GameObject& b = Box("B", Vec3(0.f, 0.f, 1.05f), Vec3(2.f, 2.f, 0.2f), true);
  GameObject& c = Box("C", Vec3(0.f, 0.f, 1.1f), Vec3(2.f, 2.f, 0.2f), true);
  ProbeOn(a).onTrigger = [](Probe& self, GameObject&) { self.world().Destroy(self.gameObject()); };
  ProbeOn(b).onTrigger = [&](Probe&, GameObject&) { c.SetActive(false); };
  Probe& cProbe = ProbeOn(c);
  // A fourth switches the rig's collider off: nothing more reaches the rig.
  GameObject& d = Box("D", Vec3(0.f, 0.f, 2.5f), Vec3(2.f, 2.f, 0.2f), true);
  ProbeOn(d).onTrigger = [&](Probe&, GameObject&) { rig.GetComponent<BoxCollider>()->SetEnabled(false); };
  Box("E", Vec3(0.f, 0.f, 3.5f), Vec3(2.f, 2.f, 0.2f), true);
  Steps(20);
  world.Frame(0.f);  // deletion waits for the end of a frame
  EXPECT_TRUE(cProbe.triggers.empty());
  std::vector<std::string> seen;
  for (auto& h : rigProbe.triggers) seen.push_back(h.other);
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "D"}));
  EXPECT_EQ(world.Find("A"), nullptr);
}

TEST_F(PhysicsTest, TemplateCopiesEnterWithTheirBodies) {
  Box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
  Template t;
  t.objects.push_back(std::make_unique<GameObject>(nullptr, "Shards"));
  for (int i = 0; i < 3; ++i) {
    auto piece = std::make_unique<GameObject>(nullptr, "Shard");
    piece->transform().SetLocalPosition(Vec3(float(i) - 1.f, 0.f, 0.f));
    piece->transform().SetParent(&t.objects[0]->transform(), false);
    auto& hull = piece->AddComponent<ConvexCollider>();
    hull.points = {{-0.2f, -0.05f, -0.2f}, {0.2f, -0.05f, -0.2f}, {0.2f, -0.05f, 0.2f}, {-0.2f, -0.05f, 0.2f},
                   {-0.2f, 0.05f, -0.2f},  {0.2f, 0.05f, -0.2f},  {0.2f, 0.05f, 0.2f},  {-0.2f, 0.05f, 0.2f}};
    piece->AddComponent<Rigidbody>().mass = 0.1f;
    t.objects.push_back(std::move(piece));
  }
  GameObject* copy = world.Instantiate(t, Vec3(0.f, 2.f, 0.f), QuatIdentity());
  ASSERT_NE(copy, nullptr);
  Steps(100);
  for (GameObject* s : copy->transform().children()) {
    EXPECT_NEAR(s->transform().position().y, 0.05f, 0.02f);
    EXPECT_TRUE(HasBody(*s->GetComponent<Rigidbody>()));
  }
  EXPECT_EQ(GetPhysicsCounters(world).bodies, 4);
  world.Destroy(*copy);
  world.Frame(0.f);
  EXPECT_EQ(GetPhysicsCounters(world).bodies, 1);
}

TEST_F(PhysicsTest, CopiesMadeDuringPlayAppearWhereTheyArePutWithoutSweeping) {
  Probe& gate = ProbeOn(Box("Gate", Vec3(0.f, 0.f, 1.5f), Vec3(2.f, 2.f, 0.1f), true));
  Steps(2);
  Template t;
  t.objects.push_back(std::make_unique<GameObject>(nullptr, "Sled"));
  t.objects[0]->AddComponent<BoxCollider>().isTrigger = true;
  t.objects[0]->AddComponent<Rigidbody>().isKinematic = true;
  GameObject* copy = world.Instantiate(t);
  ASSERT_NE(copy, nullptr);
  copy->transform().SetPosition(Vec3(0.f, 0.f, 3.f));
  Steps(3);
  EXPECT_TRUE(gate.triggers.empty());
  // From there on it moves as any kinematic body does: swept.
  copy->AddComponent<Mover>().perStep = Vec3(0.f, 0.f, -2.f);
  Steps(1);
  EXPECT_EQ(gate.triggers.size(), 1u);
}

// ------------------------------------------------------------------ picking

struct PickCase {
  const char* name;
  bool trigger, ignoreLayer, disabled;  // which blockers stand in front of the target
};

class PickThrough : public PhysicsTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickThrough, TapsPassTriggersIgnoredLayersAndDisabledColliders) {
  const PickCase& c = GetParam();
  SetPickRayProvider(world, [](World&, Vec2, Vec3& o, Vec3& d, float& len) {
    o = Vec3(0.f, 0.f, -5.f);
    d = Vec3(0.f, 0.f, 1.f);
    len = 50.f;
    return true;
  });
  if (c.trigger) Box("Trigger", Vec3(0.f, 0.f, 0.f), Vec3(2.f), true);
  if (c.ignoreLayer) Box("Rig", Vec3(0.f, 0.f, 1.f), Vec3(0.5f)).SetLayer(kIgnoreTapLayer);
  if (c.disabled) Box("Broken", Vec3(0.f, 0.f, 2.f), Vec3(0.5f)).GetComponent<BoxCollider>()->SetEnabled(false);
  GameObject& target = Box("Pane", Vec3(0.f, 0.f, 3.f), Vec3(0.5f));
  Box("Behind", Vec3(0.f, 0.f, 4.f), Vec3(0.5f));
  Probe& probe = ProbeOn(target);
  EXPECT_EQ(physics().Pick(world, Vec2(0.5f)), &target);
  world.TapScreen(Vec2(0.5f));
  world.Frame(0.f);
  EXPECT_EQ(probe.taps, 1);
}

INSTANTIATE_TEST_SUITE_P(Blockers, PickThrough,
                         ::testing::Values(PickCase{"Nothing", false, false, false},
                                           PickCase{"Trigger", true, false, false},
                                           PickCase{"IgnoreLayer", false, true, false},
                                           PickCase{"DisabledCollider", false, false, true},
                                           PickCase{"All", true, true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PhysicsTest, PickingAimsThroughTheActiveCamera) {
  world.input().screenSize = Vec2(1280.f, 720.f);
  GameObject& cam = world.CreateObject("Camera");
  cam.transform().SetPosition(Vec3(0.f, 0.f, -5.f));
  cam.AddComponent<Camera>().farClip = 100.f;
  GameObject& ahead = Box("Ahead", Vec3(0.f, 0.f, 5.f), Vec3(1.f));
  // The camera draws world +x on the right of the screen, and picks the same way; a quarter of
  // the screen right of centre at 10 units is half the half-width: tan(30°) · aspect · 0.5 · 10.
  float x = std::tan(glm::radians(30.f)) * (1280.f / 720.f) * 0.5f * 10.f;
  GameObject& right = Box("Right", Vec3(x, 0.f, 5.f), Vec3(1.f));
  // Its mirror image must not be what a tap on the right finds.
  Box("Left", Vec3(-x, 0.f, 5.f), Vec3(1.f));
  GameObject& up = Box("Up", Vec3(0.f, std::tan(glm::radians(30.f)) * 0.5f * 10.f, 5.f), Vec3(1.f));
  EXPECT_EQ(physics().Pick(world, Vec2(0.5f, 0.5f)), &ahead);
  EXPECT_EQ(physics().Pick(world, Vec2(0.75f, 0.5f)), &right);
  EXPECT_EQ(physics().Pick(world, Vec2(0.5f, 0.25f)), &up);
  EXPECT_EQ(physics().Pick(world, Vec2(0.05f, 0.95f)), nullptr);
  cam.SetActive(false);
  EXPECT_EQ(physics().Pick(world, Vec2(0.5f, 0.5f)), nullptr);
}

// ------------------------------------------------------------------ scene values

TEST(PhysicsFields, SceneValuesThatCannotMakeABodyAreRefusedByField) {
  RegisterPhysicsComponents();
  struct Case {
    const char* kind;
    std::function<void(Component&)> set;
    const char* problem;  // empty: accepted
  };
  std::vector<Case> cases = {
      {"BoxCollider", [](Component&) {}, ""},
      {"BoxCollider", [](Component& c) { static_cast<BoxCollider&>(c).size = Vec3(1.f, 0.f, 1.f); }, "size: "},
      {"ConvexCollider",
       [](Component& c) {
         static_cast<ConvexCollider&>(c).points = {Vec3(0.f), Vec3(1.f)};
       },
       "points: "},
      {"Rigidbody", [](Component&) {}, ""},
      {"Rigidbody", [](Component& c) { static_cast<Rigidbody&>(c).mass = 0.f; }, "mass: "},
      {"Rigidbody", [](Component& c) { static_cast<Rigidbody&>(c).constraints = 1 << 9; }, "constraints: "},
  };
  for (const Case& c : cases) {
    const ComponentKind* kind = Registry::Get().Find(c.kind);
    ASSERT_NE(kind, nullptr) << c.kind;
    auto comp = kind->create();
    if (std::string(c.kind) == "ConvexCollider")
      static_cast<ConvexCollider&>(*comp).points = {Vec3(0.f), Vec3(1.f, 0.f, 0.f), Vec3(0.f, 1.f, 0.f),
                                                    Vec3(0.f, 0.f, 1.f)};
    c.set(*comp);
    std::vector<std::string> problems;
    for (auto& check : kind->checks) check(*comp, problems);
    if (std::string(c.problem).empty()) {
      EXPECT_TRUE(problems.empty()) << c.kind << ": " << (problems.empty() ? "" : problems[0]);
    } else {
      ASSERT_EQ(problems.size(), 1u) << c.kind << " " << c.problem;
      EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
    }
  }
}

// ------------------------------------------------------------------ determinism

uint64_t RunShardRoom(int seed) {
  World w;
  InstallPhysics(w);
  GameObject& floor = w.CreateObject("Floor");
  floor.transform().SetPosition(Vec3(0.f, -0.5f, 0.f));
  floor.AddComponent<BoxCollider>().size = Vec3(20.f, 1.f, 20.f);
  for (int i = 0; i < 60; ++i) {
    GameObject& s = w.CreateObject("Shard");
    s.transform().SetPosition(Vec3(float(i % 6) * 0.3f, 1.f + float(i / 6) * 0.25f, float((i * seed) % 5) * 0.2f));
    s.transform().SetLocalRotation(QuatFromEuler(Vec3(float(i * 37 % 90), float(i * 53 % 180), 0.f)));
    s.AddComponent<ConvexCollider>().points = {{-0.1f, -0.03f, -0.08f}, {0.1f, -0.03f, -0.08f}, {0.f, -0.03f, 0.1f},
                                               {-0.1f, 0.03f, -0.08f},  {0.1f, 0.03f, -0.08f},  {0.f, 0.03f, 0.1f}};
    s.AddComponent<Rigidbody>().mass = 0.05f;
  }
  for (int k = 0; k < 150; ++k) w.Step();
  return w.StateHash();
}

TEST(PhysicsDeterminism, SameInputsGiveTheSameHash) {
  uint64_t a = RunShardRoom(3), b = RunShardRoom(3), c = RunShardRoom(4);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

}  // namespace
}  // namespace sr

namespace sr {
namespace {

// Destroys its object in the fixed step it is told to, as a room switch does from a contact.
class DestroyAtStep : public Component {
 public:
  static const char* KindName() { return "TestDestroyAtStep"; }
  uint64_t step = 0;

 protected:
  void FixedUpdate() override {
    if (world().time().fixedStepCount == step) world().Destroy(gameObject());
  }
};

// A crate resting on a floor that is destroyed in step 10, run in frames of `stepsPerFrame`
// steps each (a frame's end carries out the destroy queue). The crate's height at the end of
// every frame, by the steps done so far.
std::map<uint64_t, float> CrateHeights(int stepsPerFrame) {
  PhysicsTest::RegisterKinds();
  Registry::Get().RegisterPlain<DestroyAtStep>();
  World world;
  InstallPhysics(world);
  GameObject& floor = world.CreateObject("Floor");
  floor.AddComponent<BoxCollider>().size = Vec3(10.f, 1.f, 10.f);
  floor.transform().SetPosition(Vec3(0.f, -0.5f, 0.f));
  floor.AddComponent<DestroyAtStep>().step = 10;
  GameObject& crate = world.CreateObject("Crate");
  crate.AddComponent<BoxCollider>().size = Vec3(0.5f);
  crate.transform().SetPosition(Vec3(0.f, 0.25f, 0.f));
  crate.AddComponent<Rigidbody>();
  std::map<uint64_t, float> heights;
  while (world.time().fixedStepCount < 30) {
    for (int i = 0; i < stepsPerFrame; ++i) world.Step();
    world.Frame(0.f);
    heights[world.time().fixedStepCount] = crate.transform().position().y;
  }
  return heights;
}

// An object destroyed during a step leaves the simulation from the next step, not at the end
// of the frame: a frame of two or three steps must not hold the crate up longer.
TEST(PhysicsDestroyQueue, BodiesLeaveAtTheNextStepWhateverTheFrameHolds) {
  std::map<uint64_t, float> one = CrateHeights(1), two = CrateHeights(2), three = CrateHeights(3);
  for (uint64_t s : {12u, 18u, 24u, 30u}) {
    EXPECT_EQ(one.at(s), two.at(s)) << "after step " << s;
    EXPECT_EQ(one.at(s), three.at(s)) << "after step " << s;
  }
  EXPECT_LT(one.at(30), 0.f) << "the crate falls once the floor is gone";
}

// Destroys the children of its object in every fixed step from `from` on, as the cull of a
// broken pane's pieces does.
class CullChildren : public Component {
 public:
  static const char* KindName() { return "TestCullChildren"; }
  uint64_t from = 0;

 protected:
  void FixedUpdate() override {
    if (world().time().fixedStepCount < from) return;
    for (GameObject* c : transform().children())
      if (!c->destroyed()) world().Destroy(*c);
  }
};

// A row of boxes pressed together on a floor, every other one a piece under a post that stands
// in a room. The room is destroyed right after the physics of step 10 (as a room switch does
// from a trigger callback); the post's cull would take its pieces one by one from step 11. Run
// in frames of `stepsPerFrame` steps; the world's hash and the order of Bullet's list at the end
// of every frame, by the steps done so far.
std::map<uint64_t, std::pair<uint64_t, uint64_t>> RowHashes(int stepsPerFrame) {
  PhysicsTest::RegisterKinds();
  Registry::Get().RegisterPlain<CullChildren>();
  World world;
  InstallPhysics(world);
  GameObject& floor = world.CreateObject("Floor");
  floor.AddComponent<BoxCollider>().size = Vec3(20.f, 1.f, 4.f);
  floor.transform().SetPosition(Vec3(0.f, -0.5f, 0.f));
  GameObject& room = world.CreateObject("Room");
  GameObject& post = world.CreateObject("Post", &room);
  post.AddComponent<BoxCollider>().size = Vec3(0.5f, 2.f, 0.5f);
  post.transform().SetPosition(Vec3(-4.5f, 1.f, 0.f));
  post.AddComponent<CullChildren>().from = 11;
  for (int i = 0; i < 16; ++i) {
    // Interleaved in Bullet's list, so the order the room's bodies leave in decides where the
    // others end up in it, and with that the order the solver meets their contacts.
    GameObject& box = world.CreateObject("Box", i % 2 ? nullptr : &post);
    box.AddComponent<BoxCollider>().size = Vec3(0.5f);
    if (i % 2)  // a leaning stack that falls over, meeting new pairs step after step
      box.transform().SetPosition(Vec3(1.f + 0.12f * float(i % 5), 0.3f + 0.52f * float(i / 2), 0.07f * float(i % 3)));
    else box.transform().SetPosition(Vec3(-4.f + 0.3f * float(i), 0.25f, 0.f));
    box.AddComponent<Rigidbody>();
  }
  world.onFixedStep = [&room](World& w) {
    if (w.time().fixedStepCount == 11) w.Destroy(room);
  };
  std::map<uint64_t, std::pair<uint64_t, uint64_t>> hashes;
  while (world.time().fixedStepCount < 36) {
    for (int i = 0; i < stepsPerFrame; ++i) world.Step();
    world.Frame(0.f);
    hashes[world.time().fixedStepCount] = {world.StateHash(), GetPhysicsCounters(world).listOrder};
  }
  return hashes;
}

// Bodies leave Bullet in the same order whether the frame that destroyed their room ended before
// the next step or not, and the bodies that stay move the same.
TEST(PhysicsDestroyQueue, TheSameBodiesLeaveInTheSameOrderWhateverTheFrameHolds) {
  auto one = RowHashes(1), two = RowHashes(2), three = RowHashes(3);
  for (uint64_t s : {12u, 18u, 24u, 30u, 36u}) {
    EXPECT_EQ(one.at(s).first, two.at(s).first) << "state after step " << s;
    EXPECT_EQ(one.at(s).first, three.at(s).first) << "state after step " << s;
    EXPECT_EQ(one.at(s).second, two.at(s).second) << "Bullet's list after step " << s;
    EXPECT_EQ(one.at(s).second, three.at(s).second) << "Bullet's list after step " << s;
  }
}

// ------------------------------------------------------------------ debris

// The step a body first sleeps in, or -1 within `limit` steps.
int StepsUntilAsleep(PhysicsTest& t, Rigidbody& rb, int limit) {
  for (int i = 1; i <= limit; ++i) {
    t.world.Step();
    if (rb.IsSleeping()) return i;
  }
  return -1;
}

// A shard lying on the floor sleeps a moment after it comes to rest; anything else keeps
// Bullet's two seconds, so a stack or a pushed crate is not frozen early.
TEST_F(PhysicsTest, DebrisLyingOnSomethingSleepsSoonerThanOtherBodies) {
  Box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
  GameObject& shard = Box("Shard", Vec3(-1.f, 0.03f, 0.f), Vec3(0.3f, 0.04f, 0.2f));
  auto& debris = Body(shard, false, 0.05f);
  debris.debris = true;
  GameObject& crate = Box("Crate", Vec3(1.f, 0.03f, 0.f), Vec3(0.3f, 0.04f, 0.2f));
  auto& plain = Body(crate, false, 0.05f);
  int debrisAt = StepsUntilAsleep(*this, debris, 300);
  EXPECT_GT(debrisAt, 0);
  EXPECT_LT(debrisAt, 30) << "about 0.15 s under the thresholds, not 2 s";
  int plainAt = debrisAt + StepsUntilAsleep(*this, plain, 300);
  EXPECT_GE(plainAt, 100) << "Bullet's own delay for bodies that are not debris";
  EXPECT_NEAR(shard.transform().position().y, 0.02f, 0.01f) << "rests on the floor, not in it";
}

// Touching nothing, slow debris is not put to sleep early: in weak gravity a shard drifts on.
TEST_F(PhysicsTest, DebrisDriftingFreeStaysAwake) {
  physics().SetGravity(Vec3(0.f));
  GameObject& shard = Box("Shard", Vec3(0.f, 2.f, 0.f), Vec3(0.3f, 0.04f, 0.2f));
  auto& rb = Body(shard, false, 0.05f);
  rb.debris = true;
  rb.SetVelocity(Vec3(0.3f, 0.f, 0.f));
  Steps(60);
  EXPECT_FALSE(rb.IsSleeping());
  EXPECT_NEAR(shard.transform().position().x, 0.3f * 60 * world.time().fixedDeltaTime, 0.02f);
}

// Debris on the floor is solved apart from the rest in fewer iterations; debris on a dynamic
// body stays with that body's group. Neither may sink, and a stack beside them still stands.
TEST_F(PhysicsTest, DebrisAndStacksSettleTogetherInOneWorld) {
  Box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(20.f, 1.f, 20.f));
  std::vector<GameObject*> stack;
  for (int i = 0; i < 3; ++i) {
    stack.push_back(&Box("Crate", Vec3(3.f, 0.25f + 0.5f * float(i), 0.f), Vec3(0.5f)));
    Body(*stack.back(), false, 2.f);
  }
  struct Piece {
    GameObject* obj;
    float restY;
  };
  std::vector<Piece> pieces;
  for (int i = 0; i < 8; ++i) {
    GameObject& s = Box("Shard", Vec3(-2.f + 0.5f * float(i), 0.3f, 1.f), Vec3(0.3f, 0.04f, 0.2f));
    Body(s, false, 0.05f).debris = true;
    pieces.push_back({&s, 0.02f});
  }
  // One on top of the stack: a debris body touching a dynamic one.
  GameObject& top = Box("Shard", Vec3(3.f, 1.6f, 0.f), Vec3(0.3f, 0.04f, 0.2f));
  Body(top, false, 0.05f).debris = true;
  pieces.push_back({&top, 1.52f});
  Steps(150);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(stack[size_t(i)]->transform().position().y, 0.25f + 0.5f * float(i), 0.02f);
  for (const Piece& p : pieces) {
    EXPECT_NEAR(p.obj->transform().position().y, p.restY, 0.015f);
    EXPECT_LT(glm::length(p.obj->GetComponent<Rigidbody>()->velocity()), 0.05f);
  }
}

// The backend's tables reuse the nodes of erased entries: a reused entry must read as new, keep
// the room of a list it held, and the table must walk in the same order as a plain map would
// after the same inserts and erases (contacts and trigger pairs are delivered in that order).
TEST(KeptMap, AReusedEntryReadsAsNewAndTheWalkFollowsAPlainMap) {
  struct Pair {
    bool fresh = true, touching = false;
  };
  bullet::KeptMap<uint64_t, Pair> pairs;
  pairs[7].touching = true;
  pairs[7].fresh = false;
  pairs.erase(pairs.find(7));
  const Pair& again = pairs[9];
  EXPECT_TRUE(again.fresh);
  EXPECT_FALSE(again.touching);

  bullet::KeptMap<int, std::vector<int>> lists;
  lists[1].assign(100, 3);
  lists.erase(1);
  std::vector<int>& reused = lists[2];
  EXPECT_TRUE(reused.empty());
  EXPECT_GE(reused.capacity(), 100u);
  EXPECT_EQ(lists.try_emplace(2, {5}).first->second, std::vector<int>{});

  bullet::KeptMap<uint64_t, uint64_t> kept;
  std::unordered_map<uint64_t, uint64_t> plain;
  uint64_t h = 12345;
  for (int i = 0; i < 5000; ++i) {
    h = h * 6364136223846793005ull + 1442695040888963407ull;
    uint64_t key = (h >> 33) % 300;
    if ((h >> 20) & 1) {
      kept[key] = uint64_t(i);
      plain[key] = uint64_t(i);
    } else {
      EXPECT_EQ(kept.erase(key), plain.erase(key));
    }
    if (i % 97 == 0) {
      for (auto it = kept.begin(); it != kept.end();) it = it->second % 3 == 0 ? kept.erase(it) : std::next(it);
      for (auto it = plain.begin(); it != plain.end();) it = it->second % 3 == 0 ? plain.erase(it) : std::next(it);
    }
  }
  std::vector<std::pair<uint64_t, uint64_t>> a(kept.begin(), kept.end()), b(plain.begin(), plain.end());
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace sr
