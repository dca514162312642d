// The Bullet world behind Rigidbody and the colliders, shared by the files of this folder:
// the body of each collider (Proxy), the per-world backend and its tables.
#pragma once
#include "platform/backend_only.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/boot.h"
#include "platform/core/backend/world_access.h"
#include "platform/core/block_pool.h"
#include "platform/core/world.h"
#include "platform/physics/backend/kept_map.h"
#include "platform/physics/backend/physics_probe.h"
#include "platform/physics/rigidbody.h"

namespace sr {

namespace bullet {
struct Proxy;
}

// What the backend keeps for one Rigidbody: its body once built, and the motion set before
// then, which the body takes when it is built.
struct BodyLink {
  bullet::Proxy* proxy = nullptr;
  Vec3 velocity{0.f}, angular{0.f};
  bool hasVelocity = false, hasAngular = false;
  Vec3 force{0.f}, impulse{0.f};

  // One per shard of a burst, made as the pieces are launched: from the kept blocks.
  static void* operator new(std::size_t bytes) { return blocks::Take(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { blocks::Give(block, bytes); }

  static BodyLink* Of(const Rigidbody& rb) { return rb.link_.get(); }
  static BodyLink& Make(Rigidbody& rb) {
    if (!rb.link_) rb.link_ = std::make_unique<BodyLink>();
    return *rb.link_;
  }
  static bullet::Proxy* BodyOf(const Rigidbody& rb) { return rb.link_ ? rb.link_->proxy : nullptr; }
};

namespace bullet {

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 ToGlm(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat ToGlm(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// Kind bits in the low byte of a broadphase group; the layer sits above them.
enum : int { kStatic = 1, kKinematic = 2, kDynamic = 4, kTrigger = 8, kNoContact = 16 };
inline int GroupOf(int kindBits, int layer) { return kindBits | ((layer & 31) << 8); }
inline int LayerOfGroup(int group) { return (group >> 8) & 31; }

// Static trigger boxes are entered into the broadphase this much larger, so that a body moving
// into one becomes a candidate in the step it arrives, not the step after.
constexpr float kTriggerPad = 0.5f;
// Bullet's sleeping thresholds, in world units and radians per second, and how long a body
// (its whole island) must stay under them before it sleeps, in seconds. Bullet's defaults: a
// shorter delay makes resting shard piles much cheaper (see the step benchmark's notes).
constexpr float kSleepLinear = 0.8f, kSleepAngular = 1.0f;
constexpr float kSleepDelay = 2.0f;
// Debris (shards) lying on something sleeps after this much time under the thresholds rather
// than Bullet's delay: a shard that slow on the floor is as good as still to the eye. Debris
// touching nothing keeps the long delay, so a shard drifting in weak gravity does not stop in
// mid-air.
constexpr float kDebrisSleepDelay = 0.15f;
// Glass on a rough floor: debris grips (Bullet multiplies the two sides' friction, 0.5 each by
// default), so a shard slides a short way and settles instead of skating on.
constexpr float kDebrisFriction = 1.0f;
// How many steps of its motion the broadphase's box of a moving body reaches ahead: a flying
// shard's box is then refitted, and its neighbours looked up again, every few steps rather
// than every step.
constexpr float kBroadphasePrediction = 2.0f;
// Contact manifolds and pair algorithms kept ready in Bullet's pools (its default is 4096 of
// each, about 4.4 MB written through at start-up). A course's busiest second holds about fifty
// manifolds and the worst burst of ten panes up to about four hundred; past the pool Bullet takes
// more from the heap, so this bounds nothing but what is made before the first step.
constexpr int kManifoldPool = 1024, kAlgorithmPool = 1024;
inline btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
  return info;
}
// How near two boxes must come before the exact overlap test is run: far more than the
// narrowphase's own tolerance, far less than a shard.
constexpr float kOverlapSlack = 0.01f;
// How far inside the reach of a box a point must be for an overlap to count as sure, well above
// the narrowphase's rounding.
constexpr float kSureSlack = 1e-3f;
// Steps within which a solid contact that ended and began again counts as one contact.
constexpr uint64_t kContactDebounceSteps = 3;

// Which pairs meet: layers first, then the kinds, as a game engine's rules go: solids need a
// dynamic body; a trigger needs anything but two static objects.
struct PairFilter final : btOverlapFilterCallback {
  uint32_t layerMask[32];
  PairFilter() { std::fill(std::begin(layerMask), std::end(layerMask), 0xffffffffu); }
  bool Meets(int ga, int gb) const {
    if ((ga | gb) & kNoContact) return false;
    if (!(layerMask[LayerOfGroup(ga)] & (1u << LayerOfGroup(gb)))) return false;
    int ka = ga & 0xff, kb = gb & 0xff;
    if ((ka | kb) & kTrigger) return !((ka & kStatic) && (kb & kStatic));
    return ((ka | kb) & kDynamic) != 0;
  }
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    return Meets(a->m_collisionFilterGroup, b->m_collisionFilterGroup);
  }
};

// Trigger pairs are confirmed by the backend at the final poses; Bullet's own narrowphase for
// them would be wasted work.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

// Debris bodies carry this user index (Bullet's spare integer on a collision object).
constexpr int kDebrisIndex = 1;
// Solver iterations for debris that meets only static and kinematic things: a lone shard on
// the floor settles in a few, where a stack or a rope needs Bullet's ten.
constexpr int kDebrisSolverIterations = 4;

// Bullet's solver, with the debris of each group of islands solved apart in fewer iterations.
// A debris body that touches another dynamic body, or is held by a joint, stays with the rest.
class BulletSolver final : public btSequentialImpulseConstraintSolver {
 public:
  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                      btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                      btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override;
  // Room in the solver's lists for a step of that many bodies, so that a burst reaching a new
  // high does not grow them during play.
  void Reserve(int bodies);

 private:
  btAlignedObjectArray<btCollisionObject*> lightBodies_, fullBodies_;
  btAlignedObjectArray<btPersistentManifold*> lightManifolds_, fullManifolds_;
};

// Routes Bullet's heap through blocks kept by size (platform/core/block_pool.h): what its
// broadphase, pair cache and bodies give back during play serves their next requests, so a
// burst of shards or a pair cache that shrinks and grows again does not reach malloc. Set once,
// before the first Bullet object of the process is made (a block must go back to the allocator
// it came from).
void UseKeptBlocksForBullet();

// Bullet's world, less one waste. Each step Bullet damps and predicts the pose of every dynamic
// body, asleep or not, and a course keeps dozens of shards asleep on its floors. A body asleep
// with no velocity keeps none under damping, and the pose predicted for it is read by nothing
// before it wakes and is predicted afresh (waking in a step comes before its integration, and
// every change of mode or teleport sets the pose anew), so it is passed by.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void predictUnconstraintMotion(btScalar timeStep) override;
};

// The Bullet objects of one world, set up the same way for the game and for the bare
// benchmark world.
struct BulletCore {
  struct KeptBlocks {
    KeptBlocks() { UseKeptBlocksForBullet(); }
  } keptBlocks;       // first: before any member allocates
  PairFilter filter;  // it outlives the world that calls it
  btDefaultCollisionConfiguration config{PoolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  BulletSolver solver;
  DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  BulletCore() {
    gDeactivationTime = kSleepDelay;  // process-wide in Bullet
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.setNearCallback(NearCallback);
    // Static objects never move by themselves: their boxes are updated when we move them.
    world.setForceUpdateAllAabbs(false);
    // Poses are read right after the step, not a step behind.
    world.setLatencyMotionStateInterpolation(false);
    world.setGravity(btVector3(0.f, -9.81f, 0.f));
    broadphase.setVelocityPrediction(kBroadphasePrediction);
  }
  void Step(float dt) { world.stepSimulation(dt, 1, dt); }
};

// Motion thresholds of a dynamic body from its smallest extent: a body that moves less than
// its own depth per step cannot pass through anything without overlapping it first.
// Debris gets no continuous collision and no gyroscopic term (see Rigidbody::debris).
void ConfigureDynamic(btRigidBody& body, float minExtent, bool continuous, float drag, float angularDrag,
                      bool debris = false);
// Shapes with margins that keep thin boxes and hulls (panes, shards) their true thickness;
// minExtent is the shape's smallest extent in world units.
std::unique_ptr<btCollisionShape> MakeBox(Vec3 size, Vec3 scale, float& minExtent);
std::unique_ptr<btCollisionShape> MakeHull(const std::vector<Vec3>& points, Vec3 scale, float& minExtent);

inline Vec3 LossyScale(const Transform& t) {
  Vec3 s = t.localScale();
  for (Transform* p = t.parent(); p; p = p->parent()) s *= p->localScale();
  return glm::abs(s);
}

inline uint64_t Fnv(uint64_t h, const void* data, size_t n) {
  auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

enum class Mode { Static, Kinematic, Dynamic };

class BulletPhysics;

// One Bullet object: a collider of an object, or the bare body of a Rigidbody without one.
struct Proxy final : btMotionState {
  BulletPhysics* owner = nullptr;
  uint64_t id = 0;  // creation order: sorts contacts and hashes deterministically
  GameObject* obj = nullptr;
  Component* collider = nullptr;
  Ref<Component> colliderRef;
  Rigidbody* rb = nullptr;  // set when this is the body of that Rigidbody
  Ref<Component> rbRef;
  Mode mode = Mode::Static;
  bool trigger = false;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btRigidBody> body;
  btTransform pose = btTransform::getIdentity();  // what Bullet reads for kinematic bodies and writes for dynamic ones
  Vec3 center{0.f};
  Vec3 scale{1.f};
  Vec3 builtScale{1.f};
  float minExtent = 0.f;
  uint64_t version = 0;
  size_t slot = 0;
  bool queuedMove = false;
  bool debris = false;  // a dynamic body of Rigidbody::debris
  int touching = 0;     // solid manifolds with points it is in (seen starting, not yet ended)
  int layer = 0;

  void getWorldTransform(btTransform& t) const override { t = pose; }
  void setWorldTransform(const btTransform& t) override;
  // Bodies made during play (a burst's, or an object first switched on) take kept blocks.
  static void* operator new(std::size_t bytes) { return blocks::Take(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { blocks::Give(block, bytes); }

  int KindBits() const {
    int k = mode == Mode::Static ? kStatic : mode == Mode::Kinematic ? kKinematic : kDynamic;
    if (trigger) k |= kTrigger;
    if (!collider) k |= kNoContact;
    return k;
  }
  int Group() const { return GroupOf(KindBits(), layer); }
  bool Awake() const { return mode != Mode::Static && body->isActive(); }
};

struct TriggerPair {
  Proxy* a = nullptr;  // lower id
  Proxy* b = nullptr;
  bool paired = false;    // the broadphase has the pair
  bool touching = false;  // overlapping at the end of the last step
  bool swept = false;     // a kinematic sweep passed through it this step
  bool fresh = true;      // never looked at: a new trigger around a sleeping body still counts
};

// Bodies a scene may add during play beyond its own (the pieces of broken things alive at
// once), which the backend's lists keep room for.
constexpr size_t kBurstBodies = 512;

struct Contact {
  uint64_t key;
  bool trigger;
  Ref<GameObject> a, b;
  Ref<Component> colA, colB;
};

inline uint64_t PairKey(const Proxy* a, const Proxy* b) {
  uint64_t x = a->id, y = b->id;
  if (x > y) std::swap(x, y);
  return (x << 32) ^ y;
}

// Broadphase pair births and deaths, for trigger candidates.
struct PairWatch final : btOverlappingPairCallback {
  BulletPhysics* owner = nullptr;
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override;
  void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher*) override;
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}
};

void ContactStarted(btPersistentManifold* const& manifold);
void ContactEnded(btPersistentManifold* const& manifold);

// Solid manifolds with points, seen starting, and the backend they belong to. Bullet's ended
// callback is process-wide and also fires for the predictive manifolds of continuous
// collision, released a step later: their bodies may be gone by then, so a manifold not in
// this list is never looked into.
KeptMap<btPersistentManifold*, BulletPhysics*>& LiveManifolds();

struct PendingSweep {
  Proxy* p;
  btTransform from, to;
};

class BulletPhysics final : public PhysicsBackend {
 public:
  explicit BulletPhysics(World& w);
  ~BulletPhysics() override;

  // --- PhysicsBackend
  void Step(World& w, float dt) override;
  GameObject* Pick(World& w, Vec2 point) override;
  void OnObjectRemoved(GameObject& obj) override { Forget(obj); }
  void OnObjectActiveChanged(GameObject& obj) override {
    if (obj.activeInHierarchy()) MarkDirty(obj);
    else RemoveAll(obj, true);
  }
  void OnDestroyQueueFlush(World&) override { RetireDestroyQueue(); }
  uint64_t StateHash() const override;
  Vec3 gravity() const override { return gravity_; }
  void SetGravity(Vec3 g) override;

  // --- from the components
  // The pose at the first mark is kept: a kinematic body of a scene that moves before its
  // first step (the rig's first advance) is swept from there. Objects made during play (template
  // copies, placed by code right after) appear where they are put.
  void MarkDirty(GameObject& obj) {
    if (WorldAccess::Of(obj) != &world_ || obj.destroyed()) return;
    bool sceneStart = stepCount_ == 0 || world_.scenes().loadCount() != loadsAtLastStep_ || obj.id() <= idsAtLastStep_;
    Snapshot snap{obj.transform().position(), obj.transform().rotation(), sceneStart};
    if (dirtySet_.try_emplace(&obj, snap).second) dirty_.push_back(Ref<GameObject>(&obj));
    maxIdSeen_ = std::max(maxIdSeen_, obj.id());
  }
  // Leaves the world at once; built again at the next flush if the object still wants a body.
  void Detach(GameObject& obj) {
    RemoveAll(obj, true);
    if (obj.activeInHierarchy() && !obj.destroyed()) MarkDirty(obj);
  }
  void SetKinematic(Rigidbody& rb);
  void ApplyConstraints(Proxy& p);
  Proxy* BodyOf(const Rigidbody& rb) const { return BodyLink::BodyOf(rb); }
  void SetLayerCollision(int a, int b, bool on) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    auto set = [&](int x, int y) {
      if (on) core_.filter.layerMask[x] |= 1u << y;
      else core_.filter.layerMask[x] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
  }
  void SetPickRay(PickRayProvider p) { pickRay_ = std::move(p); }
  bool LastPick(const GameObject& obj, Vec3& point) const {
    if (lastPickId_ != obj.id()) return false;
    point = lastPickPoint_;
    return true;
  }
  PhysicsCounters Counters() const;

  // --- from Bullet's callbacks
  void OnBroadphasePair(Proxy* a, Proxy* b, bool added);
  // A contact that ends and starts again within a few steps is the same contact: manifolds
  // drop their last point now and then (a body waking, drifting, a body re-added when its
  // kind changes), and a game that fires on every begin must not fire on those.
  void OnContactStarted(btPersistentManifold* m, Proxy* a, Proxy* b);
  void OnContactEnded(Proxy* a, Proxy* b) {
    a->touching = std::max(0, a->touching - 1);
    b->touching = std::max(0, b->touching - 1);
    if (!dying_) recentEnds_[PairKey(a, b)] = simulations_;
  }
  void OnMoved(Proxy* p) {
    if (!p->queuedMove) {
      p->queuedMove = true;
      moved_.push_back(p);
    }
  }

 private:
  void Flush(bool firstSweeps = false);
  void Build(GameObject& obj);
  Proxy* MakeProxy(GameObject& obj, Component* collider, Rigidbody* rb, Mode mode);
  void AddToWorld(Proxy& p);
  void RemoveFromWorld(Proxy& p);
  void ReAdd(Proxy& p, Mode mode);
  void RemoveAll(GameObject& obj, bool keepVelocity);
  // At the first step of a scene: room for a body of every physics component the scene holds,
  // switched on or not, so that rooms and pieces coming alive later build theirs without the
  // allocator.
  void ReserveForScene();
  // Takes the bodies of objects waiting to be destroyed out of the world now, so a frame of
  // two steps does not keep them one step longer than a frame of one.
  void RetireDestroyQueue();
  void Forget(GameObject& obj) {
    RemoveAll(obj, false);
    if (dirtySet_.erase(&obj)) {
      dirty_.erase(
          std::remove_if(dirty_.begin(), dirty_.end(), [&](const Ref<GameObject>& r) { return r.raw() == &obj; }),
          dirty_.end());
    }
  }
  btTransform BodyPose(const Proxy& p) const {
    const Transform& t = p.obj->transform();
    Quat r = t.rotation();
    Vec3 pos = t.position() + r * (p.center * p.scale);
    btTransform x;
    x.setIdentity();
    x.setOrigin(ToBt(pos));
    x.setRotation(ToBt(r));
    return x;
  }
  void PadTrigger(Proxy& p) {
    if (!p.trigger || p.mode != Mode::Static) return;
    btVector3 lo, hi;
    p.shape->getAabb(p.body->getWorldTransform(), lo, hi);
    btVector3 pad(kTriggerPad, kTriggerPad, kTriggerPad);
    core_.broadphase.setAabb(p.body->getBroadphaseHandle(), lo - pad, hi + pad, &core_.dispatcher);
  }
  void Teleport(Proxy& p, const btTransform& to);
  void SyncTransforms(bool teleportOnly);
  void SyncOne(Proxy& p, bool teleportOnly);
  void RunSweeps();
  void EvaluateTriggers();
  void WriteBack();
  void SleepDebris();
  void Deliver();
  void AddContact(Proxy* a, Proxy* b, bool trigger);
  bool SolidTouching(Proxy& a, Proxy& b);
  // Whether the two shapes' boxes (margins included) at their present poses come within
  // kOverlapSlack of each other. Broadphase pairs are padded and stretched by velocity, so most
  // trigger candidates fail this and need no narrowphase; shapes whose boxes are apart cannot
  // overlap, so the answer is the same as contactPairTest's.
  static bool BoxesMeet(const Proxy& a, const Proxy& b);
  // A sure overlap without the narrowphase, for the common case of a body resting in or flying
  // through a trigger box: a point of the other shape's core (its centre or a corner) lies within
  // the two margins of the box's core, less kSureSlack, so the exact test would say the same.
  // False means "not sure", never "apart".
  static bool CorePointNearBox(const Proxy& box, const Proxy& other);
  bool DefaultPickRay(Vec2 point, Vec3& origin, Vec3& dir, float& length);

  World& world_;
  BulletCore core_;
  PairWatch watch_;
  Vec3 gravity_{0.f, -9.81f, 0.f};
  // An object's proxies; from the kept blocks, as objects made during play come with bodies.
  using ProxyList = std::vector<std::unique_ptr<Proxy>, blocks::Allocator<std::unique_ptr<Proxy>>>;
  KeptMap<GameObject*, ProxyList> byObject_;
  std::vector<Proxy*> all_;                        // every proxy in the world
  mutable std::vector<const Proxy*> hashScratch_;  // StateHash's list in id order, kept
  std::vector<GameObject*> retireScratch_;         // RetireDestroyQueue's walk, kept between steps
  // Storage kept between steps so that building and removing bodies reuses it: Flush's list,
  // Build's colliders, RemoveAll's proxies, and proxies whose bodies have gone.
  std::vector<Ref<GameObject>> flushScratch_;
  std::vector<Component*> buildScratch_;
  ProxyList removeScratch_;
  std::vector<std::unique_ptr<Proxy>> spareProxies_;
  // Polled every step for transforms moved by code; kept apart from the proxies so that the
  // poll reads one small array and the transforms, nothing else.
  struct Watch {
    const Transform* transform;
    uint64_t version;
  };
  std::vector<Watch> polled_;  // same order as all_
  std::vector<Ref<GameObject>> dirty_;
  struct Snapshot {
    Vec3 position;
    Quat rotation;
    bool sweep;  // a first step from here is swept
  };
  uint64_t maxIdSeen_ = 0, idsAtLastStep_ = 0;
  int loadsAtLastStep_ = 0;
  KeptMap<GameObject*, Snapshot> dirtySet_;
  std::vector<PendingSweep> firstSweeps_;  // kinematic bodies built since the last step
  std::vector<Proxy*> moved_;
  std::vector<PendingSweep> sweeps_;
  std::vector<Proxy*> sweepHits_;
  KeptMap<uint64_t, TriggerPair> triggerPairs_;
  std::vector<Contact> contacts_;
  KeptMap<uint64_t, uint64_t> recentEnds_;  // pair -> simulation it ended in
  std::vector<Contact> delivering_;
  btManifoldArray manifoldScratch_;
  PickRayProvider pickRay_;
  uint64_t lastPickId_ = 0;  // the object the last pick returned (0: none)
  Vec3 lastPickPoint_{0.f};
  double lastStepMicros_ = 0.0, lastSimulateMicros_ = 0.0;
  mutable bool timed_ = false;  // the counters were asked for: steps are timed from then on
  uint64_t nextId_ = 1;
  uint64_t stepCount_ = 0;
  uint64_t simulations_ = 0;  // stepSimulation calls so far
  bool dying_ = false;
};

inline void Proxy::setWorldTransform(const btTransform& t) {
  pose = t;
  owner->OnMoved(this);
}

// Told by the type record's address (the class is final): each physics component that comes
// or goes asks, and a burst of shards brings hundreds.
inline BulletPhysics* Backend(World& w) {
  PhysicsBackend* p = w.physics();
  return p && &typeid(*p) == &typeid(BulletPhysics) ? static_cast<BulletPhysics*>(p) : nullptr;
}
inline BulletPhysics* Backend(const Component& c) {
  World* w = WorldAccess::Of(c.gameObject());
  return w ? Backend(*w) : nullptr;
}

}  // namespace bullet
}  // namespace sr
