// The Bullet world behind Rigidbody and the colliders: its life, and each step (keeping bodies and
// transforms in agreement, then contacts). Bodies are built in bodies.cpp, contacts are found in
// contacts.cpp, taps are picked in picking.cpp.
//
// Traps this file works around (see the platform notes):
//  - Bullet has no begin events. Trigger pairs are watched from the broadphase (pair added /
//    removed) and confirmed at the final poses of each step with contactPairTest (skipped when
//    the shapes' boxes are apart or a point of one sits clearly in a trigger box); solid pairs
//    report the first point of a manifold (gContactStartedCallback, routed by user pointer).
//  - A static trigger never meets a kinematic body with Bullet's default filters: our own
//    filter decides every pair from kind bits and layers kept in the broadphase group.
//  - Kinematic bodies get no CCD: a kinematic that moves further than its own depth in a step
//    is swept from its old to its new pose so that it still meets what it passed.
//
// Transforms moved by code are polled once per step (a version per transform). A kinematic
// body moved up to kMaxSweepPerStep is swept and pushes what it meets; what contact callbacks
// move (the recentring of the course), and longer jumps, are teleports: no sweep, no velocity.
// A dynamic body moved by code keeps its velocity; a static collider moved by code outside a
// callback becomes kinematic. Bodies are built lazily, at the next step or pick after their
// components are enabled, and leave the world at once when disabled, deactivated or deleted.
#include <chrono>
#include <cstring>

#include "platform/core/block_pool.h"
#include "platform/physics/backend/bullet_physics.h"
#include "platform/services/log.h"

namespace sr {
namespace bullet {

BulletPhysics::BulletPhysics(World& w) : world_(w) {
  watch_.owner = this;
  core_.broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&watch_);
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    gContactStartedCallback = ContactStarted;
    gContactEndedCallback = ContactEnded;
  }
  // Objects that were given bodies before physics was installed.
  for (auto& o : w.objects()) MarkDirty(*o);
}

BulletPhysics::~BulletPhysics() {
  // The World frees its objects before its physics: touch only components still alive.
  dying_ = true;
  for (auto& [obj, list] : byObject_)
    for (auto& p : list) {
      core_.world.removeRigidBody(p->body.get());
      if (Component* rb = p->rbRef.get())
        if (BodyLink* link = BodyLink::Of(*static_cast<Rigidbody*>(rb))) link->proxy = nullptr;
    }
  byObject_.clear();
  auto& live = LiveManifolds();
  for (auto it = live.begin(); it != live.end();) it = it->second == this ? live.erase(it) : std::next(it);
}

PhysicsCounters BulletPhysics::Counters() const {
  timed_ = true;
  PhysicsCounters c;
  c.bodies = core_.world.getNumCollisionObjects();
  for (Proxy* p : all_)
    if (p->mode == Mode::Dynamic && p->body->isActive()) ++c.awake;
  c.triggerPairs = int(triggerPairs_.size());
  c.manifolds = core_.dispatcher.getNumManifolds();
  c.lastStepMicros = lastStepMicros_;
  c.lastSimulateMicros = lastSimulateMicros_;
  uint64_t h = 1469598103934665603ull;
  const btCollisionObjectArray& list = core_.world.getCollisionObjectArray();
  for (int i = 0; i < list.size(); ++i) {
    auto* p = static_cast<const Proxy*>(list[i]->getUserPointer());
    uint64_t id = p ? p->id : 0;
    h = Fnv(h, &id, sizeof id);
  }
  c.listOrder = h;
  return c;
}

void BulletPhysics::SetGravity(Vec3 g) {
  gravity_ = g;
  core_.world.setGravity(ToBt(g));
  // Bullet gives the new gravity to awake bodies only; sleepers would keep the old one.
  for (Proxy* p : all_) {
    if (p->mode != Mode::Dynamic || (p->rb && !p->rb->useGravity)) continue;
    p->body->setGravity(ToBt(g));
    p->body->activate(true);
  }
}

// ------------------------------------------------------------------ stepping

void BulletPhysics::Teleport(Proxy& p, const btTransform& to) {
  btRigidBody& body = *p.body;
  p.pose = to;
  body.setWorldTransform(to);
  body.setInterpolationWorldTransform(to);
  if (p.mode == Mode::Kinematic) {
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  }
  if (p.mode == Mode::Dynamic) body.activate(true);
  core_.world.updateSingleAabb(&body);
  PadTrigger(p);
}

void BulletPhysics::SyncOne(Proxy& p, bool teleportOnly) {
  const Transform& t = p.obj->transform();
  Vec3 scale = glm::max(LossyScale(t), Vec3(1e-4f));
  if (scale != p.scale) {
    Vec3 ratio = scale / p.builtScale;
    float lo = std::min({ratio.x, ratio.y, ratio.z}), hi = std::max({ratio.x, ratio.y, ratio.z});
    if (lo < 0.5f || hi > 2.f) {
      // Far from the size its margin was chosen for: build the shape again.
      Detach(*p.obj);
      return;
    }
    p.scale = scale;
    p.shape->setLocalScaling(ToBt(scale));
    if (p.mode == Mode::Dynamic) {
      btVector3 inertia;
      float mass = 1.f / std::max(p.body->getInvMass(), 1e-6f);
      p.shape->calculateLocalInertia(mass, inertia);
      p.body->setMassProps(mass, inertia);
      p.body->updateInertiaTensor();
    }
  }
  int layer = p.obj->layer();
  if (layer != p.layer) {
    p.layer = layer;
    p.body->getBroadphaseHandle()->m_collisionFilterGroup = p.Group();
  }
  btTransform to = BodyPose(p);
  const btTransform& from = p.body->getWorldTransform();
  btVector3 d = to.getOrigin() - from.getOrigin();
  btQuaternion qa = from.getRotation(), qb = to.getRotation();
  // Poses written back and read again through parents' matrices come back a few ulps off.
  float tolerance = 1e-5f * std::max(1.f, to.getOrigin().length());
  bool samePose = d.length() <= tolerance && std::abs(std::abs(qa.dot(qb)) - 1.f) < 1e-6f;
  if (samePose) {
    if (p.mode != Mode::Dynamic) {
      core_.world.updateSingleAabb(p.body.get());
      PadTrigger(p);
    }
    return;
  }
  if (p.mode == Mode::Static && !teleportOnly) {
    // Moved by code outside a contact callback: it moves on, so treat it as kinematic.
    ReAdd(p, Mode::Kinematic);
    Teleport(p, to);
    return;
  }
  if (p.mode == Mode::Kinematic && !teleportOnly && d.length() <= kMaxSweepPerStep) {
    // Bullet takes the new pose from the motion state and derives the velocity that pushes.
    if (p.collider && d.length() > p.minExtent * 0.5f) sweeps_.push_back({&p, from, to});
    p.pose = to;
    return;
  }
  Teleport(p, to);
}

void BulletPhysics::SyncTransforms(bool teleportOnly) {
  // Index loop: a shape rebuilt here removes its proxy from the list.
  for (size_t i = 0; i < all_.size(); ++i) {
    Watch& w = polled_[i];
    uint64_t v = w.transform->version();
    if (v == w.version) continue;
    w.version = v;
    Proxy* p = all_[i];
    p->version = v;
    SyncOne(*p, teleportOnly);
    if (i < all_.size() && all_[i] != p) --i;
  }
}

void BulletPhysics::WriteBack() {
  // The shards of a pane share a parent: its inverse is worked out once for all of them, by the
  // same sums SetPosition and SetRotation do. Writing a body with children of its own may move
  // the parent held, so the next one is worked out again.
  const Transform* held = nullptr;
  Mat4 toParent(1.f);
  Quat toParentRotation = QuatIdentity();
  for (Proxy* p : moved_) {
    p->queuedMove = false;
    if (p->mode != Mode::Dynamic) continue;
    Quat r = ToGlm(p->pose.getRotation());
    Vec3 pos = ToGlm(p->pose.getOrigin()) - r * (p->center * p->scale);
    Transform& t = p->obj->transform();
    if (const Transform* parent = t.parent()) {
      if (parent != held) {
        toParent = glm::inverse(parent->localToWorld());
        toParentRotation = glm::inverse(parent->rotation());
        held = parent;
      }
      t.SetLocalPosition(Vec3(toParent * Vec4(pos, 1.f)));
      t.SetLocalRotation(toParentRotation * r);
    } else {
      t.SetPosition(pos);
      t.SetRotation(r);
    }
    if (!t.children().empty()) held = nullptr;
    p->version = polled_[p->slot].version = t.version();
  }
  moved_.clear();
}

void BulletPhysics::Step(World&, float dt) {
  using Clock = std::chrono::steady_clock;
  // The clock is read only once a bench has asked for the counters: four reads a step are a
  // measurable share of a headless run.
  auto now = [this] { return timed_ ? Clock::now() : Clock::time_point(); };
  auto t0 = now();
  ++stepCount_;
  if (stepCount_ == 1 || world_.scenes().loadCount() != loadsAtLastStep_) ReserveForScene();
  RetireDestroyQueue();
  Flush(true);
  sweeps_.insert(sweeps_.end(), firstSweeps_.begin(), firstSweeps_.end());
  firstSweeps_.clear();
  SyncTransforms(false);
  Flush();  // shapes rebuilt by the sync (a scale far from the built one)
  auto t1 = now();
  core_.Step(dt);
  ++simulations_;
  SleepDebris();
  if (simulations_ % 64 == 0) {
    for (auto it = recentEnds_.begin(); it != recentEnds_.end();)
      it = simulations_ - it->second > kContactDebounceSteps ? recentEnds_.erase(it) : std::next(it);
  }
  auto t2 = now();
  RunSweeps();
  EvaluateTriggers();
  WriteBack();
  if (!contacts_.empty()) {
    Deliver();
    // What contact callbacks moved (the recentring of the course) jumps there: no sweep
    // through the course between, no velocity.
    Flush();
    SyncTransforms(true);
  }
  idsAtLastStep_ = maxIdSeen_;
  loadsAtLastStep_ = world_.scenes().loadCount();
  auto t3 = now();
  lastStepMicros_ = std::chrono::duration<double, std::micro>(t3 - t0).count();
  lastSimulateMicros_ = std::chrono::duration<double, std::micro>(t2 - t1).count();
}

namespace {
// Exactly +0 on every axis: damping leaves such a velocity as it is, to the bit.
bool AtRest(const btVector3& v) {
  uint32_t bits[3];
  std::memcpy(bits, &v[0], sizeof bits);
  return (bits[0] | bits[1] | bits[2]) == 0;
}
}  // namespace

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    if (body->getActivationState() == ISLAND_SLEEPING && AtRest(body->getLinearVelocity()) &&
        AtRest(body->getAngularVelocity()))
      continue;
    body->applyDamping(timeStep);
    body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
  }
}

void BulletSolver::Reserve(int bodies) {
  // A contact is up to four points, each with its two friction directions.
  m_tmpSolverBodyPool.reserve(bodies);
  m_tmpSolverContactConstraintPool.reserve(4 * bodies);
  m_tmpSolverContactFrictionConstraintPool.reserve(8 * bodies);
  m_orderTmpConstraintPool.reserve(4 * bodies);
  m_orderFrictionConstraintPool.reserve(8 * bodies);
  lightBodies_.reserve(bodies), fullBodies_.reserve(bodies);
  lightManifolds_.reserve(bodies), fullManifolds_.reserve(bodies);
}

btScalar BulletSolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                  int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                  const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                                  btDispatcher* dispatcher) {
  using Base = btSequentialImpulseConstraintSolver;
  // Bullet's companion id is free until the solver's set-up: it marks what must stay with the
  // rest (1) and plain debris (0).
  bool anyDebris = false;
  for (int i = 0; i < numBodies; ++i) {
    bool debris = bodies[i]->getUserIndex() == kDebrisIndex;
    anyDebris |= debris;
    bodies[i]->setCompanionId(debris ? 0 : 1);
  }
  auto reset = [&] {
    for (int i = 0; i < numBodies; ++i) bodies[i]->setCompanionId(-1);
  };
  if (!anyDebris) {
    reset();
    return Base::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer,
                            dispatcher);
  }
  auto dynamicBody = [](const btCollisionObject* o) { return !o->isStaticOrKinematicObject(); };
  // Only the group's own bodies are marked: a joint's or a manifold's static side is left as
  // Bullet expects it.
  for (int i = 0; i < numConstraints; ++i)
    for (btRigidBody* rb : {&constraints[i]->getRigidBodyA(), &constraints[i]->getRigidBodyB()})
      if (dynamicBody(rb)) rb->setCompanionId(1);
  for (int i = 0; i < numManifolds; ++i) {
    auto* a = const_cast<btCollisionObject*>(manifolds[i]->getBody0());
    auto* b = const_cast<btCollisionObject*>(manifolds[i]->getBody1());
    if (dynamicBody(a) && dynamicBody(b)) a->setCompanionId(1), b->setCompanionId(1);
  }
  lightBodies_.resize(0), fullBodies_.resize(0), lightManifolds_.resize(0), fullManifolds_.resize(0);
  for (int i = 0; i < numBodies; ++i)
    (bodies[i]->getCompanionId() == 0 ? lightBodies_ : fullBodies_).push_back(bodies[i]);
  for (int i = 0; i < numManifolds; ++i) {
    const btCollisionObject* a = manifolds[i]->getBody0();
    const btCollisionObject* d = dynamicBody(a) ? a : manifolds[i]->getBody1();
    (d->getCompanionId() == 0 ? lightManifolds_ : fullManifolds_).push_back(manifolds[i]);
  }
  reset();
  btScalar residual = 0.f;
  if (fullBodies_.size() > 0)
    residual =
        Base::solveGroup(&fullBodies_[0], fullBodies_.size(), fullManifolds_.size() ? &fullManifolds_[0] : nullptr,
                         fullManifolds_.size(), constraints, numConstraints, info, debugDrawer, dispatcher);
  // Every debris body of the group may touch a dynamic one: then nothing is light.
  if (lightBodies_.size() == 0) return residual;
  btContactSolverInfo light = info;
  light.m_numIterations = std::min(info.m_numIterations, kDebrisSolverIterations);
  Base::solveGroup(&lightBodies_[0], lightBodies_.size(), lightManifolds_.size() ? &lightManifolds_[0] : nullptr,
                   lightManifolds_.size(), nullptr, 0, light, debugDrawer, dispatcher);
  return residual;
}

// Bullet's sleep delay is one for the whole process; debris lying on something that has been
// slow for its own shorter delay is pushed past Bullet's, so it sleeps at the next step (a
// shard's island is the shard alone where shards do not meet each other).
void BulletPhysics::SleepDebris() {
  for (Proxy* p : all_) {
    if (!p->debris || p->touching == 0) continue;
    btRigidBody& b = *p->body;
    if (b.getActivationState() == ACTIVE_TAG && b.getDeactivationTime() >= kDebrisSleepDelay &&
        b.getDeactivationTime() <= kSleepDelay)
      b.setDeactivationTime(kSleepDelay + 1e-3f);
  }
}

uint64_t BulletPhysics::StateHash() const {
  std::vector<const Proxy*>& list = hashScratch_;
  list.assign(all_.begin(), all_.end());
  std::sort(list.begin(), list.end(), [](const Proxy* x, const Proxy* y) { return x->id < y->id; });
  uint64_t h = 1469598103934665603ull;
  for (const Proxy* p : list) {
    const btRigidBody& b = *p->body;
    float v[14];
    btTransform t = b.getWorldTransform();
    btQuaternion q = t.getRotation();
    v[0] = t.getOrigin().x(), v[1] = t.getOrigin().y(), v[2] = t.getOrigin().z();
    v[3] = q.x(), v[4] = q.y(), v[5] = q.z(), v[6] = q.w();
    v[7] = b.getLinearVelocity().x(), v[8] = b.getLinearVelocity().y(), v[9] = b.getLinearVelocity().z();
    v[10] = b.getAngularVelocity().x(), v[11] = b.getAngularVelocity().y(), v[12] = b.getAngularVelocity().z();
    v[13] = float(b.getActivationState());
    h = Fnv(h, &p->id, sizeof p->id);
    h = Fnv(h, v, sizeof v);
  }
  return h;
}

namespace {
// Bullet hands back only the pointer: each block starts with its size, padded to keep the
// alignment the kept blocks give.
constexpr std::size_t kBlockHeader = 16;

void* TakeForBullet(std::size_t bytes) {
  auto* block = static_cast<unsigned char*>(blocks::Take(bytes + kBlockHeader));
  std::memcpy(block, &bytes, sizeof bytes);
  return block + kBlockHeader;
}

void GiveFromBullet(void* memory) {
  if (!memory) return;
  auto* block = static_cast<unsigned char*>(memory) - kBlockHeader;
  std::size_t bytes = 0;
  std::memcpy(&bytes, block, sizeof bytes);
  blocks::Give(block, bytes + kBlockHeader);
}

// Also at start-up, before anything else can make a Bullet object.
const bool kBulletUsesKeptBlocks = (UseKeptBlocksForBullet(), true);
}  // namespace

void UseKeptBlocksForBullet() {
  static const bool set = (btAlignedAllocSetCustom(TakeForBullet, GiveFromBullet), true);
  (void)set;
  (void)kBulletUsesKeptBlocks;
}

}  // namespace bullet

void InstallPhysics(World& world) {
  auto backend = std::make_unique<bullet::BulletPhysics>(world);
  world.SetPhysics(std::move(backend));
}

void SetLayerCollision(World& world, int layerA, int layerB, bool collide) {
  if (auto* b = bullet::Backend(world)) b->SetLayerCollision(layerA, layerB, collide);
}

PhysicsCounters GetPhysicsCounters(World& world) {
  auto* b = bullet::Backend(world);
  return b ? b->Counters() : PhysicsCounters{};
}

}  // namespace sr
