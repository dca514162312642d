// Our Bullet world passes sleeping bodies by where Bullet's own would damp and predict them:
// the two, side by side, must step the same bodies to the same bits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/physics/backend/bullet_physics.h"

namespace sr {
namespace {

// One world with its own broadphase, dispatcher and solver, as Bullet's examples build them.
template <class W>
struct Side {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  W world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  Side() { world.setGravity(btVector3(0, -9.81f, 0)); }
  ~Side() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  btRigidBody& Add(btVector3 half, btVector3 at, float mass, float damping = 0.f) {
    shapes.push_back(std::make_unique<btBoxShape>(half));
    btVector3 inertia(0, 0, 0);
    if (mass > 0.f) shapes.back()->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes.back().get(), inertia);
    info.m_startWorldTransform.setOrigin(at);
    info.m_linearDamping = damping;
    info.m_angularDamping = damping;
    info.m_additionalDamping = damping > 0.f;
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
    return *bodies.back();
  }
};

bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

void ExpectSame(const btRigidBody& a, const btRigidBody& b, int step, size_t index) {
  const btTransform& ta = a.getWorldTransform();
  const btTransform& tb = b.getWorldTransform();
  for (int r = 0; r < 3; ++r)
    EXPECT_TRUE(SameBits(&ta.getBasis()[r], &tb.getBasis()[r], 3 * sizeof(float)))
        << "step " << step << " body " << index;
  EXPECT_TRUE(SameBits(&ta.getOrigin(), &tb.getOrigin(), 3 * sizeof(float))) << "step " << step << " body " << index;
  EXPECT_TRUE(SameBits(&a.getLinearVelocity(), &b.getLinearVelocity(), 3 * sizeof(float)))
      << "step " << step << " body " << index;
  EXPECT_TRUE(SameBits(&a.getAngularVelocity(), &b.getAngularVelocity(), 3 * sizeof(float)))
      << "step " << step << " body " << index;
  EXPECT_EQ(a.getActivationState(), b.getActivationState()) << "step " << step << " body " << index;
}

TEST(DynamicsWorld, StepsSleepingBodiesAsBulletsOwnWorldDoesToTheBit) {
  Side<btDiscreteDynamicsWorld> plain;
  Side<bullet::DynamicsWorld> ours;
  // A floor, a row of boxes (some damped, some not) that settle and fall asleep on it, and a
  // pair stacked so that waking one wakes the other through their island.
  auto build = [](auto& side) {
    side.Add(btVector3(20, 0.5f, 20), btVector3(0, -0.5f, 0), 0.f);
    for (int i = 0; i < 6; ++i)
      side.Add(btVector3(0.5f, 0.5f, 0.5f), btVector3(-6.f + 2.f * float(i), 0.6f + 0.1f * float(i), 0.f), 1.f,
               i % 2 ? 0.3f : 0.f);
    side.Add(btVector3(0.5f, 0.5f, 0.5f), btVector3(6.f, 1.6f, 3.f), 1.f);
  };
  build(plain);
  build(ours);
  int asleep = 0;
  for (int step = 0; step < 600; ++step) {
    // What play does to bodies between steps, to both worlds alike.
    auto poke = [step](auto& side) {
      if (step == 250) side.Add(btVector3(0.3f, 0.3f, 0.3f), btVector3(-6.f, 4.f, 0.f), 0.5f);  // falls on a sleeper
      if (step == 320) side.bodies[3]->setLinearVelocity(btVector3(0.f, 2.f, 0.f));             // set, not woken
      if (step == 360) {
        side.bodies[4]->setLinearVelocity(btVector3(1.f, 0.f, 0.f));
        side.bodies[4]->activate(true);
      }
      if (step == 420) side.bodies[7]->activate(true);  // the lower one of the stack's island
    };
    poke(plain);
    poke(ours);
    plain.world.stepSimulation(0.02f, 1, 0.02f);
    ours.world.stepSimulation(0.02f, 1, 0.02f);
    ASSERT_EQ(plain.bodies.size(), ours.bodies.size());
    for (size_t i = 0; i < plain.bodies.size(); ++i) ExpectSame(*plain.bodies[i], *ours.bodies[i], step, i);
    if (step == 240)
      for (auto& b : ours.bodies) asleep += b->getActivationState() == ISLAND_SLEEPING;
    if (HasFailure()) return;
  }
  // The case the world is for: bodies were asleep before they were woken.
  EXPECT_GE(asleep, 6);
}

}  // namespace
}  // namespace sr
