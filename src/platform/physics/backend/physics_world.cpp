// The Bullet world behind Rigidbody and the colliders: building bodies from components, keeping
// bodies and transforms in agreement, contacts after each step, and tap picking.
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
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/core/world.h"
#include "platform/physics/backend/physics_probe.h"
#include "platform/physics/rigidbody.h"
#include "platform/services/log.h"

namespace sr {

namespace {

btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
Vec3 ToGlm(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quat ToGlm(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// Kind bits in the low byte of a broadphase group; the layer sits above them.
enum : int { kStatic = 1, kKinematic = 2, kDynamic = 4, kTrigger = 8, kNoContact = 16 };
int GroupOf(int kindBits, int layer) { return kindBits | ((layer & 31) << 8); }
int LayerOfGroup(int group) { return (group >> 8) & 31; }

// Static trigger boxes are entered into the broadphase this much larger, so that a body moving
// into one becomes a candidate in the step it arrives, not the step after.
constexpr float kTriggerPad = 0.5f;
// Bullet's sleeping thresholds, in world units and radians per second, and how long a body
// (its whole island) must stay under them before it sleeps, in seconds. Bullet's defaults: a
// shorter delay makes resting shard piles much cheaper (see the step benchmark's notes).
constexpr float kSleepLinear = 0.8f, kSleepAngular = 1.0f;
constexpr float kSleepDelay = 2.0f;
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
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  if ((pair.m_pProxy0->m_collisionFilterGroup | pair.m_pProxy1->m_collisionFilterGroup) & kTrigger) return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// The Bullet objects of one world, set up the same way for the game and for the bare
// benchmark world.
struct BulletCore {
  PairFilter filter;  // first: it outlives the world that calls it
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  BulletCore() {
    gDeactivationTime = kSleepDelay;  // process-wide in Bullet
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.setNearCallback(NearCallback);
    // Static objects never move by themselves: their boxes are updated when we move them.
    world.setForceUpdateAllAabbs(false);
    // Poses are read right after the step, not a step behind.
    world.setLatencyMotionStateInterpolation(false);
    world.setGravity(btVector3(0.f, -9.81f, 0.f));
  }
  void Step(float dt) { world.stepSimulation(dt, 1, dt); }
};

float Damping(float drag) { return drag <= 0.f ? 0.f : 1.f - std::exp(-drag); }

// Motion thresholds of a dynamic body from its smallest extent: a body that moves less than
// its own depth per step cannot pass through anything without overlapping it first.
void ConfigureDynamic(btRigidBody& body, float minExtent, bool continuous, float drag, float angularDrag) {
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);
  float e = std::max(minExtent, 1e-3f);
  body.setCcdMotionThreshold(continuous ? e * 0.25f : e);
  body.setCcdSweptSphereRadius(e * 0.4f);
  body.setDamping(Damping(drag), Damping(angularDrag));
}

Vec3 LossyScale(const Transform& t) {
  Vec3 s = t.localScale();
  for (Transform* p = t.parent(); p; p = p->parent()) s *= p->localScale();
  return glm::abs(s);
}

// A collision margin that keeps thin shapes (panes, shards) their true thickness.
float MarginFor(float minHalfExtent) { return std::clamp(minHalfExtent * 0.2f, 0.001f, 0.04f); }

std::unique_ptr<btCollisionShape> MakeBox(Vec3 size, Vec3 scale, float& minExtent) {
  Vec3 half = glm::max(glm::abs(size) * 0.5f, Vec3(1e-4f));
  auto box = std::make_unique<btBoxShape>(ToBt(half));
  box->setLocalScaling(ToBt(scale));
  Vec3 world = half * scale;
  float m = std::min({world.x, world.y, world.z});
  box->setMargin(MarginFor(m));
  minExtent = 2.f * m;
  return box;
}

std::unique_ptr<btCollisionShape> MakeHull(const std::vector<Vec3>& points, Vec3 scale, float& minExtent) {
  auto hull = std::make_unique<btConvexHullShape>();
  hull->setMargin(0.f);
  for (Vec3 p : points) hull->addPoint(ToBt(p), false);
  hull->recalcLocalAabb();
  hull->setLocalScaling(ToBt(scale));
  btVector3 lo, hi;
  btTransform id;
  id.setIdentity();
  hull->getAabb(id, lo, hi);
  btVector3 ext = hi - lo;
  float m = std::max(1e-3f, std::min({ext.x(), ext.y(), ext.z()}));
  hull->setMargin(MarginFor(m * 0.5f));
  hull->recalcLocalAabb();
  minExtent = m;
  return hull;
}

uint64_t Fnv(uint64_t h, const void* data, size_t n) {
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
  btTransform pose;  // what Bullet reads for kinematic bodies and writes for dynamic ones
  Vec3 center{0.f};
  Vec3 scale{1.f};
  Vec3 builtScale{1.f};
  float minExtent = 0.f;
  uint64_t version = 0;
  size_t slot = 0;
  bool queuedMove = false;
  int layer = 0;

  void getWorldTransform(btTransform& t) const override { t = pose; }
  void setWorldTransform(const btTransform& t) override;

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

struct Contact {
  uint64_t key;
  bool trigger;
  Ref<GameObject> a, b;
  Ref<Component> colA, colB;
};

uint64_t PairKey(const Proxy* a, const Proxy* b) {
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

// Every object a kinematic sweep passes, not just the first.
struct SweepAll final : btCollisionWorld::ConvexResultCallback {
  const PairFilter* filter = nullptr;
  const btCollisionObject* self = nullptr;
  int group = 0;
  std::vector<Proxy*>* hits = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return proxy->m_clientObject != self && filter->Meets(group, proxy->m_collisionFilterGroup);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    if (auto* p = static_cast<Proxy*>(r.m_hitCollisionObject->getUserPointer()))
      if (std::find(hits->begin(), hits->end(), p) == hits->end()) hits->push_back(p);
    return m_closestHitFraction;
  }
};

// Whether two objects overlap at their present poses.
struct OverlapTest final : btCollisionWorld::ContactResultCallback {
  bool touching = false;
  bool needsCollision(btBroadphaseProxy*) const override { return true; }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() <= 0.f) touching = true;
    return 0.f;
  }
};

// Closest hit that a tap may land on: no triggers, nothing on the ignore layer.
struct PickTest final : btCollisionWorld::RayResultCallback {
  Proxy* hit = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return !(proxy->m_collisionFilterGroup & (kTrigger | kNoContact));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    auto* p = static_cast<Proxy*>(r.m_collisionObject->getUserPointer());
    if (!p || p->obj->layer() == kIgnoreTapLayer) return m_closestHitFraction;
    if (r.m_hitFraction < m_closestHitFraction) {
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      hit = p;
    }
    return m_closestHitFraction;
  }
};

void ContactStarted(btPersistentManifold* const& manifold);
void ContactEnded(btPersistentManifold* const& manifold);

// Solid manifolds with points, seen starting, and the backend they belong to. Bullet's ended
// callback is process-wide and also fires for the predictive manifolds of continuous
// collision, released a step later: their bodies may be gone by then, so a manifold not in
// this list is never looked into.
std::unordered_map<btPersistentManifold*, BulletPhysics*>& LiveManifolds() {
  static std::unordered_map<btPersistentManifold*, BulletPhysics*> live;
  return live;
}

struct PendingSweep {
  Proxy* p;
  btTransform from, to;
};

class BulletPhysics final : public PhysicsBackend {
 public:
  explicit BulletPhysics(World& w) : world_(w) {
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

  ~BulletPhysics() override {
    // The World frees its objects before its physics: touch only components still alive.
    dying_ = true;
    for (auto& [obj, list] : byObject_)
      for (auto& p : list) {
        core_.world.removeRigidBody(p->body.get());
        if (Component* rb = p->rbRef.get()) static_cast<Rigidbody*>(rb)->body = nullptr;
        if (Component* c = p->colliderRef.get()) {
          if (auto* box = dynamic_cast<BoxCollider*>(c)) box->shape = nullptr;
          if (auto* hull = dynamic_cast<ConvexCollider*>(c)) hull->shape = nullptr;
        }
      }
    byObject_.clear();
    auto& live = LiveManifolds();
    for (auto it = live.begin(); it != live.end();) it = it->second == this ? live.erase(it) : std::next(it);
  }

  // --- PhysicsBackend
  void Step(World& w, float dt) override;
  GameObject* Pick(World& w, Vec2 point) override;
  void OnObjectRemoved(GameObject& obj) override { Forget(obj); }
  void OnObjectActiveChanged(GameObject& obj) override {
    if (obj.activeInHierarchy())
      MarkDirty(obj);
    else
      RemoveAll(obj, true);
  }
  uint64_t StateHash() const override;
  Vec3 gravity() const override { return gravity_; }
  void SetGravity(Vec3 g) override;

  // --- from the components
  // The pose at the first mark is kept: a kinematic body of a scene that moves before its
  // first step (the rig's first advance) is swept from there. Objects made during play (template
  // copies, placed by code right after) appear where they are put.
  void MarkDirty(GameObject& obj) {
    if (obj.world() != &world_ || obj.destroyed()) return;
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
  Proxy* BodyOf(const Rigidbody& rb) const { return static_cast<Proxy*>(rb.body); }
  void SetLayerCollision(int a, int b, bool on) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    auto set = [&](int x, int y) {
      if (on)
        core_.filter.layerMask[x] |= 1u << y;
      else
        core_.filter.layerMask[x] &= ~(1u << y);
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
  PhysicsCounters Counters() const {
    PhysicsCounters c;
    c.bodies = core_.world.getNumCollisionObjects();
    for (Proxy* p : all_)
      if (p->mode == Mode::Dynamic && p->body->isActive()) ++c.awake;
    c.triggerPairs = int(triggerPairs_.size());
    c.manifolds = core_.dispatcher.getNumManifolds();
    c.lastStepMicros = lastStepMicros_;
    c.lastSimulateMicros = lastSimulateMicros_;
    return c;
  }

  // --- from Bullet's callbacks
  void OnBroadphasePair(Proxy* a, Proxy* b, bool added) {
    if (dying_ || a->obj == b->obj) return;
    uint64_t key = PairKey(a, b);
    if (added) {
      TriggerPair& tp = triggerPairs_[key];
      tp.a = a->id < b->id ? a : b;
      tp.b = a->id < b->id ? b : a;
      tp.paired = true;
    } else if (auto it = triggerPairs_.find(key); it != triggerPairs_.end()) {
      it->second.paired = false;
    }
  }
  // A contact that ends and starts again within a few steps is the same contact: manifolds
  // drop their last point now and then (a body waking, drifting, a body re-added when its
  // kind changes), and a game that fires on every begin must not fire on those.
  void OnContactStarted(btPersistentManifold* m, Proxy* a, Proxy* b) {
    if (dying_) return;
    LiveManifolds()[m] = this;
    auto it = recentEnds_.find(PairKey(a, b));
    if (it != recentEnds_.end()) {
      bool same = simulations_ - it->second <= kContactDebounceSteps;
      recentEnds_.erase(it);
      if (same) return;
    }
    AddContact(a, b, false);
  }
  void OnContactEnded(Proxy* a, Proxy* b) {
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
  void Forget(GameObject& obj) {
    RemoveAll(obj, false);
    if (dirtySet_.erase(&obj)) {
      dirty_.erase(std::remove_if(dirty_.begin(), dirty_.end(),
                                  [&](const Ref<GameObject>& r) { return r.raw() == &obj; }),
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
  void Deliver();
  void AddContact(Proxy* a, Proxy* b, bool trigger) {
    Contact c;
    c.key = PairKey(a, b);
    c.trigger = trigger;
    Proxy* lo = a->id < b->id ? a : b;
    Proxy* hi = lo == a ? b : a;
    c.a = Ref<GameObject>(lo->obj);
    c.b = Ref<GameObject>(hi->obj);
    c.colA = lo->colliderRef;
    c.colB = hi->colliderRef;
    contacts_.push_back(std::move(c));
  }
  bool SolidTouching(Proxy& a, Proxy& b) {
    btBroadphasePair* pair = core_.broadphase.getOverlappingPairCache()->findPair(
        a.body->getBroadphaseHandle(), b.body->getBroadphaseHandle());
    if (!pair || !pair->m_algorithm) return false;
    manifoldScratch_.resize(0);
    pair->m_algorithm->getAllContactManifolds(manifoldScratch_);
    for (int i = 0; i < manifoldScratch_.size(); ++i)
      if (manifoldScratch_[i]->getNumContacts() > 0) return true;
    return false;
  }
  // Whether the two shapes' boxes (margins included) at their present poses come within
  // kOverlapSlack of each other. Broadphase pairs are padded and stretched by velocity, so most
  // trigger candidates fail this and need no narrowphase; shapes whose boxes are apart cannot
  // overlap, so the answer is the same as contactPairTest's.
  static bool BoxesMeet(const Proxy& a, const Proxy& b) {
    btVector3 loA, hiA, loB, hiB;
    a.shape->getAabb(a.body->getWorldTransform(), loA, hiA);
    b.shape->getAabb(b.body->getWorldTransform(), loB, hiB);
    btVector3 slack(kOverlapSlack, kOverlapSlack, kOverlapSlack);
    return TestAabbAgainstAabb2(loA - slack, hiA + slack, loB, hiB);
  }
  // A sure overlap without the narrowphase, for the common case of a body resting in or flying
  // through a trigger box: a point of the other shape's core (its centre or a corner) lies within
  // the two margins of the box's core, less kSureSlack, so the exact test would say the same.
  // False means "not sure", never "apart".
  static bool CorePointNearBox(const Proxy& box, const Proxy& other) {
    if (box.shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    const auto& bs = static_cast<const btBoxShape&>(*box.shape);
    const btVector3& half = bs.getHalfExtentsWithoutMargin();
    float reach = bs.getMargin() + other.shape->getMargin() - kSureSlack;
    if (reach <= 0.f) return false;
    btTransform toBox = box.body->getWorldTransform().inverseTimes(other.body->getWorldTransform());
    auto near = [&](const btVector3& local) {
      btVector3 q = toBox(local).absolute() - half;
      q.setMax(btVector3(0.f, 0.f, 0.f));
      return q.length2() <= reach * reach;
    };
    if (other.shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      btVector3 h = static_cast<const btBoxShape&>(*other.shape).getHalfExtentsWithoutMargin();
      if (near(btVector3(0.f, 0.f, 0.f))) return true;
      for (int i = 0; i < 8; ++i)
        if (near(btVector3(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z()))) return true;
      return false;
    }
    if (other.shape->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE) {
      const auto& hull = static_cast<const btConvexHullShape&>(*other.shape);
      int n = hull.getNumPoints();
      if (n == 0) return false;
      btVector3 mean(0.f, 0.f, 0.f);
      for (int i = 0; i < n; ++i) mean += hull.getScaledPoint(i);
      if (near(mean / btScalar(n))) return true;
      for (int i = 0; i < n; ++i)
        if (near(hull.getScaledPoint(i))) return true;
    }
    return false;
  }
  bool DefaultPickRay(Vec2 point, Vec3& origin, Vec3& dir, float& length);

  World& world_;
  BulletCore core_;
  PairWatch watch_;
  Vec3 gravity_{0.f, -9.81f, 0.f};
  std::unordered_map<GameObject*, std::vector<std::unique_ptr<Proxy>>> byObject_;
  std::vector<Proxy*> all_;  // every proxy in the world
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
  std::unordered_map<GameObject*, Snapshot> dirtySet_;
  std::vector<PendingSweep> firstSweeps_;  // kinematic bodies built since the last step
  std::vector<Proxy*> moved_;
  std::vector<PendingSweep> sweeps_;
  std::vector<Proxy*> sweepHits_;
  std::unordered_map<uint64_t, TriggerPair> triggerPairs_;
  std::vector<Contact> contacts_;
  std::unordered_map<uint64_t, uint64_t> recentEnds_;        // pair -> simulation it ended in
  std::vector<Contact> delivering_;
  btManifoldArray manifoldScratch_;
  PickRayProvider pickRay_;
  uint64_t lastPickId_ = 0;  // the object the last pick returned (0: none)
  Vec3 lastPickPoint_{0.f};
  double lastStepMicros_ = 0.0, lastSimulateMicros_ = 0.0;
  uint64_t nextId_ = 1;
  uint64_t stepCount_ = 0;
  uint64_t simulations_ = 0;  // stepSimulation calls so far
  bool dying_ = false;
};

void Proxy::setWorldTransform(const btTransform& t) {
  pose = t;
  owner->OnMoved(this);
}

btBroadphasePair* PairWatch::addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) {
  if ((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & kTrigger) {
    auto* a = static_cast<Proxy*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* b = static_cast<Proxy*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if (a && b) owner->OnBroadphasePair(a, b, true);
  }
  return nullptr;
}

void* PairWatch::removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher*) {
  if ((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & kTrigger) {
    auto* a = static_cast<Proxy*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* b = static_cast<Proxy*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if (a && b) owner->OnBroadphasePair(a, b, false);
  }
  return nullptr;
}

// Process-wide in Bullet; bodies of other worlds (the bare benchmark world) carry no proxy.
void ContactStarted(btPersistentManifold* const& manifold) {
  auto* a = static_cast<Proxy*>(manifold->getBody0()->getUserPointer());
  auto* b = static_cast<Proxy*>(manifold->getBody1()->getUserPointer());
  if (a && b && a->owner == b->owner) a->owner->OnContactStarted(manifold, a, b);
}

void ContactEnded(btPersistentManifold* const& manifold) {
  auto& live = LiveManifolds();
  auto it = live.find(manifold);
  if (it == live.end()) return;
  BulletPhysics* owner = it->second;
  live.erase(it);
  auto* a = static_cast<Proxy*>(manifold->getBody0()->getUserPointer());
  auto* b = static_cast<Proxy*>(manifold->getBody1()->getUserPointer());
  if (a && b) owner->OnContactEnded(a, b);
}

// ------------------------------------------------------------------ building bodies

void BulletPhysics::Flush(bool firstSweeps) {
  if (dirty_.empty()) return;
  auto list = std::move(dirty_);
  dirty_.clear();
  for (auto& ref : list) {
    GameObject* obj = ref.get();
    if (!obj) continue;
    auto snap = dirtySet_.find(obj);
    Snapshot from = snap != dirtySet_.end() ? snap->second : Snapshot{Vec3(0.f), QuatIdentity(), false};
    if (snap != dirtySet_.end()) dirtySet_.erase(snap);
    if (obj->destroyed() || !obj->activeInHierarchy()) continue;
    RemoveAll(*obj, true);
    Build(*obj);
    auto built = byObject_.find(obj);
    if (!firstSweeps || !from.sweep || built == byObject_.end()) continue;
    for (auto& p : built->second) {
      if (p->mode != Mode::Kinematic || !p->collider) continue;
      btTransform start;
      start.setIdentity();
      start.setOrigin(ToBt(from.position + from.rotation * (p->center * p->scale)));
      start.setRotation(ToBt(from.rotation));
      float d = (start.getOrigin() - p->pose.getOrigin()).length();
      if (d > p->minExtent * 0.5f && d <= kMaxSweepPerStep) firstSweeps_.push_back({p.get(), start, p->pose});
    }
  }
}

void BulletPhysics::Build(GameObject& obj) {
  Rigidbody* rb = nullptr;
  Component* primary = nullptr;
  std::vector<Component*> colliders;
  for (auto& c : obj.components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* r = dynamic_cast<Rigidbody*>(c.get())) {
      if (!rb) rb = r;
    } else if (auto* box = dynamic_cast<BoxCollider*>(c.get())) {
      colliders.push_back(box);
      if (!primary && !box->isTrigger) primary = box;
    } else if (auto* hull = dynamic_cast<ConvexCollider*>(c.get())) {
      if (hull->points.empty()) continue;  // refused at load; one emptied by code takes no part
      colliders.push_back(hull);
      if (!primary && !hull->isTrigger) primary = hull;
    }
  }
  if (!primary && !colliders.empty()) primary = colliders[0];
  Mode rbMode = rb && rb->isKinematic ? Mode::Kinematic : Mode::Dynamic;
  if (rb && colliders.empty()) MakeProxy(obj, nullptr, rb, rbMode);
  for (Component* c : colliders) {
    if (rb && c == primary)
      MakeProxy(obj, c, rb, rbMode);
    else
      MakeProxy(obj, c, nullptr, rb ? Mode::Kinematic : Mode::Static);
  }
  // The colliders of one object never meet each other.
  auto it = byObject_.find(&obj);
  if (it == byObject_.end() || it->second.size() < 2) return;
  for (auto& x : it->second)
    for (auto& y : it->second)
      if (x != y) x->body->setIgnoreCollisionCheck(y->body.get(), true);
}

Proxy* BulletPhysics::MakeProxy(GameObject& obj, Component* collider, Rigidbody* rb, Mode mode) {
  auto owned = std::make_unique<Proxy>();
  Proxy& p = *owned;
  p.owner = this;
  p.id = nextId_++;
  p.obj = &obj;
  p.collider = collider;
  p.colliderRef = Ref<Component>(collider);
  p.rb = rb;
  p.rbRef = Ref<Component>(rb);
  p.mode = mode;
  p.layer = obj.layer();
  p.scale = p.builtScale = glm::max(LossyScale(obj.transform()), Vec3(1e-4f));
  if (auto* box = dynamic_cast<BoxCollider*>(collider)) {
    p.trigger = box->isTrigger;
    p.center = box->center;
    p.shape = MakeBox(box->size, p.scale, p.minExtent);
  } else if (auto* hull = dynamic_cast<ConvexCollider*>(collider)) {
    p.trigger = hull->isTrigger;
    p.shape = MakeHull(hull->points, p.scale, p.minExtent);
  } else {
    p.shape = std::make_unique<btEmptyShape>();
    p.minExtent = 0.f;
  }
  p.pose = BodyPose(p);
  btRigidBody::btRigidBodyConstructionInfo info(0.f, &p, p.shape.get(), btVector3(0, 0, 0));
  p.body = std::make_unique<btRigidBody>(info);
  p.body->setUserPointer(&p);
  p.version = obj.transform().version();
  byObject_[&obj].push_back(std::move(owned));
  ReAdd(p, mode);
  if (rb && mode == Mode::Dynamic) {
    if (rb->hasPendingVelocity) p.body->setLinearVelocity(ToBt(rb->pendingVelocity) * p.body->getLinearFactor());
    if (rb->hasPendingAngular) p.body->setAngularVelocity(ToBt(rb->pendingAngular) * p.body->getAngularFactor());
    if (rb->pendingForce != Vec3(0.f)) p.body->applyCentralForce(ToBt(rb->pendingForce));
    if (rb->pendingImpulse != Vec3(0.f)) p.body->applyCentralImpulse(ToBt(rb->pendingImpulse));
  }
  if (rb) {
    rb->hasPendingVelocity = rb->hasPendingAngular = false;
    rb->pendingForce = rb->pendingImpulse = Vec3(0.f);
    rb->body = &p;
  }
  if (auto* box = dynamic_cast<BoxCollider*>(collider)) box->shape = &p;
  if (auto* hull = dynamic_cast<ConvexCollider*>(collider)) hull->shape = &p;
  return &p;
}

void BulletPhysics::ApplyConstraints(Proxy& p) {
  if (!p.rb) return;
  int bits = p.rb->constraints;
  btVector3 lin(bits & FreezePositionX ? 0.f : 1.f, bits & FreezePositionY ? 0.f : 1.f,
                bits & FreezePositionZ ? 0.f : 1.f);
  btVector3 ang(bits & FreezeRotationX ? 0.f : 1.f, bits & FreezeRotationY ? 0.f : 1.f,
                bits & FreezeRotationZ ? 0.f : 1.f);
  p.body->setLinearFactor(lin);
  p.body->setAngularFactor(ang);
  if (p.mode == Mode::Dynamic) {
    p.body->setLinearVelocity(p.body->getLinearVelocity() * lin);
    p.body->setAngularVelocity(p.body->getAngularVelocity() * ang);
  }
}

// Puts the body into the world as `mode`. Removing and adding again is how Bullet wants a
// body's kind changed; it also makes the broadphase look for the body's new pairs at once.
void BulletPhysics::ReAdd(Proxy& p, Mode mode) {
  btRigidBody& body = *p.body;
  bool wasIn = body.getBroadphaseHandle() != nullptr;
  if (wasIn) {
    RemoveFromWorld(p);
  }
  p.mode = mode;
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                                           btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (p.trigger || !p.collider) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  btTransform now = wasIn ? body.getWorldTransform() : p.pose;
  p.pose = now;
  body.setWorldTransform(now);
  body.setInterpolationWorldTransform(now);
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  if (mode == Mode::Dynamic) {
    float mass = std::max(p.rb ? p.rb->mass : 1.f, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (p.collider) p.shape->calculateLocalInertia(mass, inertia);
    else inertia = btVector3(mass, mass, mass) * 0.01f;
    body.setCollisionFlags(flags);
    body.setMassProps(mass, inertia);
    body.updateInertiaTensor();
    ConfigureDynamic(body, p.minExtent, p.rb && p.rb->continuous, p.rb ? p.rb->drag : 0.f,
                     p.rb ? p.rb->angularDrag : 0.05f);
    bool gravityOn = !p.rb || p.rb->useGravity;
    body.setFlags(gravityOn ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0.f);
  } else {
    body.setMassProps(0.f, btVector3(0, 0, 0));
    body.updateInertiaTensor();
    if (mode == Mode::Kinematic) {
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
      body.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
      // Kinematic bodies must stay awake or the triggers they pass never see them.
      body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      body.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
      body.forceActivationState(ISLAND_SLEEPING);
    }
  }
  ApplyConstraints(p);
  AddToWorld(p);
  if (mode == Mode::Dynamic) {
    bool gravityOn = !p.rb || p.rb->useGravity;
    body.setGravity(gravityOn ? ToBt(gravity_) : btVector3(0, 0, 0));
  }
}

void BulletPhysics::AddToWorld(Proxy& p) {
  core_.world.addRigidBody(p.body.get(), p.Group(), -1);
  p.slot = all_.size();
  all_.push_back(&p);
  polled_.push_back({&p.obj->transform(), p.version});
  PadTrigger(p);
}

void BulletPhysics::RemoveFromWorld(Proxy& p) {
  if (!p.body->getBroadphaseHandle()) return;
  core_.world.removeRigidBody(p.body.get());
  // all_ keeps creation order only loosely; the hash sorts by id.
  Proxy* last = all_.back();
  all_[p.slot] = last;
  polled_[p.slot] = polled_.back();
  last->slot = p.slot;
  all_.pop_back();
  polled_.pop_back();
  if (p.queuedMove) {
    moved_.erase(std::remove(moved_.begin(), moved_.end(), &p), moved_.end());
    p.queuedMove = false;
  }
}

void BulletPhysics::RemoveAll(GameObject& obj, bool keepVelocity) {
  auto it = byObject_.find(&obj);
  if (it == byObject_.end()) return;
  auto list = std::move(it->second);
  byObject_.erase(it);
  for (auto& p : list) {
    if (p->rb && p->rb->body == p.get()) {
      // A body rebuilt later (a collider switched on or off) carries on with its motion.
      if (keepVelocity && p->mode == Mode::Dynamic) {
        p->rb->pendingVelocity = ToGlm(p->body->getLinearVelocity());
        p->rb->pendingAngular = ToGlm(p->body->getAngularVelocity());
        p->rb->hasPendingVelocity = p->rb->hasPendingAngular = true;
      }
      p->rb->body = nullptr;
    }
    if (Component* c = p->colliderRef.get()) {
      if (auto* box = dynamic_cast<BoxCollider*>(c)) box->shape = nullptr;
      if (auto* hull = dynamic_cast<ConvexCollider*>(c)) hull->shape = nullptr;
    }
    RemoveFromWorld(*p);
    for (auto tp = triggerPairs_.begin(); tp != triggerPairs_.end();) {
      if (tp->second.a == p.get() || tp->second.b == p.get())
        tp = triggerPairs_.erase(tp);
      else
        ++tp;
    }
    for (auto& pending : sweeps_)
      if (pending.p == p.get()) pending.p = nullptr;
    for (auto& pending : firstSweeps_)
      if (pending.p == p.get()) pending.p = nullptr;
  }
}

void BulletPhysics::SetKinematic(Rigidbody& rb) {
  Proxy* p = BodyOf(rb);
  if (!p) return;
  Mode want = rb.isKinematic ? Mode::Kinematic : Mode::Dynamic;
  if (p->mode == want) return;
  ReAdd(*p, want);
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

void BulletPhysics::RunSweeps() {
  for (PendingSweep& s : sweeps_) {
    Proxy* p = s.p;
    if (!p || !p->body->getBroadphaseHandle() || !p->shape->isConvex()) continue;
    sweepHits_.clear();
    SweepAll cb;
    cb.filter = &core_.filter;
    cb.self = p->body.get();
    cb.group = p->Group();
    cb.hits = &sweepHits_;
    core_.world.convexSweepTest(static_cast<btConvexShape*>(p->shape.get()), s.from, s.to, cb, 0.f);
    for (Proxy* q : sweepHits_) {
      if (q->obj == p->obj) continue;
      if (p->trigger || q->trigger) {
        TriggerPair& tp = triggerPairs_[PairKey(p, q)];
        tp.a = p->id < q->id ? p : q;
        tp.b = p->id < q->id ? q : p;
        tp.swept = true;
      } else if (!SolidTouching(*p, *q)) {
        AddContact(p, q, false);
      }
    }
  }
  sweeps_.clear();
}

void BulletPhysics::EvaluateTriggers() {
  for (auto it = triggerPairs_.begin(); it != triggerPairs_.end();) {
    TriggerPair& tp = it->second;
    bool end = tp.touching;
    // Nothing moved: the answer of the last step stands.
    if (tp.fresh || tp.swept || tp.a->Awake() || tp.b->Awake() || !tp.paired) {
      end = false;
      if ((tp.paired || tp.swept) && BoxesMeet(*tp.a, *tp.b)) {
        if (CorePointNearBox(*tp.a, *tp.b) || CorePointNearBox(*tp.b, *tp.a)) {
          end = true;
        } else {
          OverlapTest test;
          core_.world.contactPairTest(tp.a->body.get(), tp.b->body.get(), test);
          end = test.touching;
        }
      }
    }
    if ((end || tp.swept) && !tp.touching) AddContact(tp.a, tp.b, true);
    tp.touching = end;
    tp.swept = false;
    tp.fresh = false;
    if (!tp.paired && !tp.touching)
      it = triggerPairs_.erase(it);
    else
      ++it;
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

void BulletPhysics::Deliver() {
  if (contacts_.empty()) return;
  delivering_.clear();
  std::swap(delivering_, contacts_);
  std::stable_sort(delivering_.begin(), delivering_.end(), [](const Contact& x, const Contact& y) {
    return x.key != y.key ? x.key < y.key : x.trigger < y.trigger;
  });
  delivering_.erase(std::unique(delivering_.begin(), delivering_.end(),
                                [](const Contact& x, const Contact& y) { return x.key == y.key && x.trigger == y.trigger; }),
                    delivering_.end());
  for (const Contact& c : delivering_) {
    // A callback before this one may have switched either collider off or removed an object.
    GameObject* a = c.a.get();
    GameObject* b = c.b.get();
    if (!a || !b) continue;
    Component* ca = c.colA.get();
    Component* cb = c.colB.get();
    if (!ca || !cb || !ca->isActiveAndEnabled() || !cb->isActiveAndEnabled()) continue;
    for (int side = 0; side < 2; ++side) {
      GameObject& self = side == 0 ? *a : *b;
      GameObject& other = side == 0 ? *b : *a;
      for (size_t i = 0; i < self.components().size(); ++i) {
        Component* comp = self.components()[i].get();
        if (!comp->isActiveAndEnabled()) continue;
        if (c.trigger)
          ComponentHooks::TriggerEnter(*comp, other);
        else
          ComponentHooks::CollisionEnter(*comp, other);
      }
    }
  }
  delivering_.clear();
}

void BulletPhysics::Step(World&, float dt) {
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  ++stepCount_;
  Flush(true);
  sweeps_.insert(sweeps_.end(), firstSweeps_.begin(), firstSweeps_.end());
  firstSweeps_.clear();
  SyncTransforms(false);
  Flush();  // shapes rebuilt by the sync (a scale far from the built one)
  auto t1 = Clock::now();
  core_.Step(dt);
  ++simulations_;
  if (simulations_ % 64 == 0) {
    for (auto it = recentEnds_.begin(); it != recentEnds_.end();)
      it = simulations_ - it->second > kContactDebounceSteps ? recentEnds_.erase(it) : std::next(it);
  }
  auto t2 = Clock::now();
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
  auto t3 = Clock::now();
  lastStepMicros_ = std::chrono::duration<double, std::micro>(t3 - t0).count();
  lastSimulateMicros_ = std::chrono::duration<double, std::micro>(t2 - t1).count();
}

// ------------------------------------------------------------------ picking

bool BulletPhysics::DefaultPickRay(Vec2 point, Vec3& origin, Vec3& dir, float& length) {
  Component* cam = nullptr;
  for (auto& o : world_.objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    for (auto& c : o->components())
      if (c->enabled() && c->kind() && c->kind()->name == "Camera") {
        cam = c.get();
        break;
      }
    if (cam) break;
  }
  if (!cam) return false;
  auto readFloat = [&](const char* name, float fallback) {
    const FieldInfo* f = cam->kind()->Find(name);
    return f && f->type == FieldType::Float && !f->list ? *static_cast<float*>(f->at(*cam)) : fallback;
  };
  float fov = readFloat("fieldOfView", 60.f);
  length = readFloat("farClip", 1000.f);
  Vec2 screen = world_.input().screenSize;
  float aspect = screen.y > 0.f ? screen.x / screen.y : 1.f;
  const Transform& t = cam->transform();
  origin = t.position();
  // The view of a camera looking along its +z with its +y up (a right-handed look-at).
  Vec3 f = t.forward();
  Vec3 s = glm::normalize(glm::cross(f, t.up()));
  Vec3 u = glm::cross(s, f);
  float tanHalf = std::tan(glm::radians(fov) * 0.5f);
  float x = (point.x * 2.f - 1.f) * tanHalf * aspect;
  float y = (1.f - point.y * 2.f) * tanHalf;
  dir = glm::normalize(f + s * x + u * y);
  return true;
}

GameObject* BulletPhysics::Pick(World& w, Vec2 point) {
  Flush();
  Vec3 origin, dir;
  float length = 1000.f;
  bool ok = pickRay_ ? pickRay_(w, point, origin, dir, length) : DefaultPickRay(point, origin, dir, length);
  if (!ok || !(length > 0.f)) return nullptr;
  btVector3 from = ToBt(origin), to = ToBt(origin + glm::normalize(dir) * length);
  PickTest test;
  core_.world.rayTest(from, to, test);
  lastPickId_ = test.hit ? test.hit->obj->id() : 0;
  if (test.hit) lastPickPoint_ = ToGlm(from.lerp(to, test.m_closestHitFraction));
  return test.hit ? test.hit->obj : nullptr;
}

uint64_t BulletPhysics::StateHash() const {
  std::vector<const Proxy*> list(all_.begin(), all_.end());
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

BulletPhysics* Backend(World& w) { return dynamic_cast<BulletPhysics*>(w.physics()); }
BulletPhysics* Backend(const Component& c) {
  GameObject& o = c.gameObject();
  return o.world() ? Backend(*o.world()) : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ components

void Rigidbody::SetKinematic(bool on) {
  isKinematic = on;
  if (auto* b = Backend(*this)) b->SetKinematic(*this);
}

Vec3 Rigidbody::velocity() const {
  auto* p = static_cast<Proxy*>(body);
  if (!p) return hasPendingVelocity ? pendingVelocity : Vec3(0.f);
  return ToGlm(p->body->getLinearVelocity());
}

void Rigidbody::SetVelocity(Vec3 v) {
  auto* p = static_cast<Proxy*>(body);
  if (!p) {
    pendingVelocity = v;
    hasPendingVelocity = true;
    return;
  }
  if (p->mode != Mode::Dynamic) return;  // kinematic bodies move by their transform
  p->body->setLinearVelocity(ToBt(v) * p->body->getLinearFactor());
  p->body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
  auto* p = static_cast<Proxy*>(body);
  if (!p) return hasPendingAngular ? pendingAngular : Vec3(0.f);
  return ToGlm(p->body->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  auto* p = static_cast<Proxy*>(body);
  if (!p) {
    pendingAngular = w;
    hasPendingAngular = true;
    return;
  }
  if (p->mode != Mode::Dynamic) return;
  p->body->setAngularVelocity(ToBt(w) * p->body->getAngularFactor());
  p->body->activate(true);
}

void Rigidbody::AddForce(Vec3 force, bool impulse) {
  auto* p = static_cast<Proxy*>(body);
  if (!p) {
    (impulse ? pendingImpulse : pendingForce) += force;
    return;
  }
  if (p->mode != Mode::Dynamic) return;
  if (impulse)
    p->body->applyCentralImpulse(ToBt(force));
  else
    p->body->applyCentralForce(ToBt(force));
  p->body->activate(true);
}

void Rigidbody::SetConstraints(int bits) {
  constraints = bits;
  if (auto* p = static_cast<Proxy*>(body)) {
    if (auto* b = Backend(*this)) b->ApplyConstraints(*p);
    p->body->activate(true);
  }
}

bool Rigidbody::IsSleeping() const {
  auto* p = static_cast<Proxy*>(body);
  return p && p->mode == Mode::Dynamic && !p->body->isActive();
}

void Rigidbody::WakeUp() {
  if (auto* p = static_cast<Proxy*>(body)) p->body->activate(true);
}

void Rigidbody::OnEnable() {
  if (auto* b = Backend(*this)) b->MarkDirty(gameObject());
}
void Rigidbody::OnDisable() {
  if (auto* b = Backend(*this)) b->Detach(gameObject());
}
void Rigidbody::OnDestroy() {
  if (auto* b = Backend(*this)) b->Detach(gameObject());
  body = nullptr;
}

void BoxCollider::OnEnable() {
  if (auto* b = Backend(*this)) b->MarkDirty(gameObject());
}
void BoxCollider::OnDisable() {
  if (auto* b = Backend(*this)) b->Detach(gameObject());
}
void BoxCollider::OnDestroy() {
  if (auto* b = Backend(*this)) b->Detach(gameObject());
  shape = nullptr;
}

void ConvexCollider::OnEnable() {
  if (auto* b = Backend(*this)) b->MarkDirty(gameObject());
}
void ConvexCollider::OnDisable() {
  if (auto* b = Backend(*this)) b->Detach(gameObject());
}
void ConvexCollider::OnDestroy() {
  if (auto* b = Backend(*this)) b->Detach(gameObject());
  shape = nullptr;
}

void InstallPhysics(World& world) {
  auto backend = std::make_unique<BulletPhysics>(world);
  world.SetPhysics(std::move(backend));
}

void SetLayerCollision(World& world, int layerA, int layerB, bool collide) {
  if (auto* b = Backend(world)) b->SetLayerCollision(layerA, layerB, collide);
}

void SetPickRayProvider(World& world, PickRayProvider provider) {
  if (auto* b = Backend(world)) b->SetPickRay(std::move(provider));
}

bool LastPickPoint(World& world, const GameObject& obj, Vec3& point) {
  auto* b = Backend(world);
  return b && b->LastPick(obj, point);
}

PhysicsCounters GetPhysicsCounters(World& world) {
  auto* b = Backend(world);
  return b ? b->Counters() : PhysicsCounters{};
}

// ------------------------------------------------------------------ bare world (benchmark)

struct BareWorld::Impl {
  BulletCore core;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btDefaultMotionState>> states;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
};

BareWorld::BareWorld(Vec3 gravity) : impl_(std::make_unique<Impl>()) {
  impl_->core.world.setGravity(ToBt(gravity));
}

BareWorld::~BareWorld() {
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
  impl_->states[index]->setWorldTransform(t);
}

int BareWorld::AwakeCount() const {
  int n = 0;
  for (auto& b : impl_->bodies)
    if (!b->isStaticObject() && b->isActive()) ++n;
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
    h = Fnv(h, v, sizeof v);
  }
  return h;
}

}  // namespace sr
