// The bare benchmark world: the same Bullet set-up as a World's, with nothing around it.
#include "platform/physics/backend/bullet_physics.h"

namespace sr {

using namespace bullet;

// Runs a set of rigid bodies straight on the Bullet core, addressed by the order they were added
// in. Adding a body builds its shape, motion state and body, enters it in the world and stores all
// three at the same index. Stepping then advances the core, and positions, the awake count and a
// hash can be read back to compare runs.
struct BareWorld::Impl {
  // Members are destroyed in reverse order: bodies go before the motion states and shapes they
  // point to, and the core goes last.
  BulletCore core;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btDefaultMotionState>> states;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
};

BareWorld::BareWorld(Vec3 gravity) : impl_(std::make_unique<Impl>()) { impl_->core.world.setGravity(ToBt(gravity)); }

BareWorld::~BareWorld() {
  // The world holds plain pointers to the bodies, so they must leave it before their owners free
  // them.
  for (auto& b : impl_->bodies) impl_->core.world.removeRigidBody(b.get());
}

void BareWorld::Add(const BareBody& desc) {
  float minExtent = 0.f;
  std::unique_ptr<btCollisionShape> shape =
      desc.hull.empty() ? MakeBox(desc.boxSize, Vec3(1.f), minExtent) : MakeHull(desc.hull, Vec3(1.f), minExtent);
  btTransform t;
  t.setIdentity();
  t.setOrigin(ToBt(desc.position));
  t.setRotation(ToBt(desc.rotation));
  // Anything not dynamic is built with mass 0 and no inertia, which Bullet treats as immovable,
  // even if the description gives a mass.
  bool dynamic = desc.mass > 0.f && !desc.kinematic && !desc.trigger;
  btVector3 inertia(0, 0, 0);
  if (dynamic) shape->calculateLocalInertia(desc.mass, inertia);
  auto state = std::make_unique<btDefaultMotionState>(t);
  btRigidBody::btRigidBodyConstructionInfo info(dynamic ? desc.mass : 0.f, state.get(), shape.get(), inertia);
  auto body = std::make_unique<btRigidBody>(info);
  if (dynamic) {
    ConfigureDynamic(*body, minExtent, false, 0.f, desc.angularDrag);
    body->setLinearVelocity(ToBt(desc.velocity));
  }
  int kind = dynamic ? kDynamic : kStatic;
  if (desc.kinematic) {
    kind = kKinematic;
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setActivationState(DISABLE_DEACTIVATION);
  }
  // Tested last, so a body that is both kinematic and trigger gets the trigger kind but keeps its
  // kinematic flags.
  if (desc.trigger) {
    kind = kStatic | kTrigger;
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
  int group = GroupOf(kind, desc.layer);
  impl_->core.world.addRigidBody(body.get(), group, -1);
  impl_->shapes.push_back(std::move(shape));
  impl_->states.push_back(std::move(state));
  impl_->bodies.push_back(std::move(body));
}

void BareWorld::SetLayerCollision(int a, int b, bool collide) {
  // Both layers' masks change together, so the answer is the same whichever layer is looked up
  // first.
  auto& m = impl_->core.filter.layerMask;
  if (collide) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
}

void BareWorld::Step(float dt) { impl_->core.Step(dt); }

void BareWorld::Move(size_t index, Vec3 position) {
  if (index >= impl_->bodies.size()) return;
  btTransform t = impl_->bodies[index]->getWorldTransform();
  t.setOrigin(ToBt(position));
  // Bullet reads a kinematic body's motion state when it steps, so the move shows in Position only
  // after the next Step. The rotation is kept.
  impl_->states[index]->setWorldTransform(t);
}

int BareWorld::AwakeCount() const {
  // Counted as our counters count them: dynamic bodies only, kinematic ones (always awake) left
  // out, so that the two figures can be compared step by step.
  int n = 0;
  for (auto& b : impl_->bodies)
    if (!b->isStaticOrKinematicObject() && b->isActive()) ++n;
  return n;
}

Vec3 BareWorld::Position(size_t index) const {
  return index < impl_->bodies.size() ? ToGlm(impl_->bodies[index]->getWorldTransform().getOrigin()) : Vec3(0.f);
}

uint64_t BareWorld::StateHash() const {
  uint64_t h = 1469598103934665603ull;
  for (auto& b : impl_->bodies) {
    btVector3 o = b->getWorldTransform().getOrigin();
    float v[3] = {o.x(), o.y(), o.z()};
    // Hashes the raw bits of positions in the order added, so the smallest drift changes the
    // result; rotations and velocities don't count.
    h = Fnv(h, v, sizeof v);
  }
  return h;
}

}  // namespace sr
