// Triggers and solid contacts: broadphase pair watching, Bullet's contact callbacks, kinematic
// sweeps, the confirmation of trigger pairs at the final poses, and delivery to components.
#include <algorithm>

#include "platform/physics/backend/bullet_physics.h"

namespace sr {
namespace bullet {

// Gathers what touched during a step and tells the components afterwards. Solid contacts arrive
// from Bullet's manifold callbacks while the world steps, trigger candidates from the broadphase,
// and kinematic sweeps add what was passed on the way. Triggers wait in triggerPairs_ until
// EvaluateTriggers judges them at the final poses; everything confirmed becomes an entry in
// contacts_, which Deliver empties. Step runs RunSweeps before EvaluateTriggers, which consumes
// the swept marks, and Deliver last, when poses are written back.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  // Trigger pairs get no narrowphase, hence no manifold and no push; EvaluateTriggers tests them
  // itself.
  if ((pair.m_pProxy0->m_collisionFilterGroup | pair.m_pProxy1->m_collisionFilterGroup) & kTrigger) return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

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
    // Returning the fraction unchanged keeps the sweep at full length; returning the hit's own
    // fraction would cut off objects behind it.
    return m_closestHitFraction;
  }
};

// Whether two objects overlap at their present poses.
struct OverlapTest final : btCollisionWorld::ContactResultCallback {
  bool touching = false;
  bool needsCollision(btBroadphaseProxy*) const override { return true; }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    // Bullet also reports points with a small positive gap, and those do not count as overlap.
    if (cp.getDistance() <= 0.f) touching = true;
    return 0.f;
  }
};

// Maps each manifold with a reported contact to its world, since Bullet's callbacks are
// process-wide. The destructor of BulletPhysics drops its own entries, so a later end finds no
// owner and is ignored.
KeptMap<btPersistentManifold*, BulletPhysics*>& LiveManifolds() {
  static KeptMap<btPersistentManifold*, BulletPhysics*> live;
  return live;
}

void BulletPhysics::OnBroadphasePair(Proxy* a, Proxy* b, bool added) {
  // Colliders of one object never trigger each other.
  if (dying_ || a->obj == b->obj) return;
  uint64_t key = PairKey(a, b);
  if (added) {
    TriggerPair& tp = triggerPairs_[key];
    tp.a = a->id < b->id ? a : b;
    tp.b = a->id < b->id ? b : a;
    tp.paired = true;
  } else if (auto it = triggerPairs_.find(key); it != triggerPairs_.end()) {
    // Only marked here: EvaluateTriggers erases the entry once it is neither paired nor touching.
    // Erasing now would forget touching, and a pair dropped and found again within one step would
    // enter twice.
    it->second.paired = false;
  }
}
// A contact that ends and starts again within a few steps is the same contact: manifolds
// drop their last point now and then (a body waking, drifting, a body re-added when its

void BulletPhysics::OnContactStarted(btPersistentManifold* m, Proxy* a, Proxy* b) {
  if (dying_) return;
  // SleepDebris reads this count: debris touching nothing is not hurried to sleep.
  ++a->touching, ++b->touching;
  LiveManifolds()[m] = this;
  auto it = recentEnds_.find(PairKey(a, b));
  if (it != recentEnds_.end()) {
    // With a limit of k steps, an end noted at 100 and a start at 100 + k are one contact; a start
    // at 101 + k is a new one.
    bool same = simulations_ - it->second <= kContactDebounceSteps;
    recentEnds_.erase(it);
    if (same) return;
  }
  AddContact(a, b, false);
}

void BulletPhysics::AddContact(Proxy* a, Proxy* b, bool trigger) {
  Contact c;
  c.key = PairKey(a, b);
  c.trigger = trigger;
  // The lower id goes first, so a pair reported in either order yields the same entry. Refs are
  // stored instead of proxies because callbacks may remove objects before this entry's turn.
  Proxy* lo = a->id < b->id ? a : b;
  Proxy* hi = lo == a ? b : a;
  c.a = Ref<GameObject>(lo->obj);
  c.b = Ref<GameObject>(hi->obj);
  c.colA = lo->colliderRef;
  c.colB = hi->colliderRef;
  contacts_.push_back(std::move(c));
}

bool BulletPhysics::SolidTouching(Proxy& a, Proxy& b) {
  btBroadphasePair* pair = core_.broadphase.getOverlappingPairCache()->findPair(a.body->getBroadphaseHandle(),
                                                                                b.body->getBroadphaseHandle());
  // Without an algorithm the narrowphase has not handled this pair, so it holds no contact.
  if (!pair || !pair->m_algorithm) return false;
  manifoldScratch_.resize(0);
  pair->m_algorithm->getAllContactManifolds(manifoldScratch_);
  // A manifold can exist with no points while only the bounding boxes overlap.
  for (int i = 0; i < manifoldScratch_.size(); ++i)
    if (manifoldScratch_[i]->getNumContacts() > 0) return true;
  return false;
}

// Cheap rejection before the exact test. The boxes are computed from the present poses, and the
// slack on one side lets a gap of up to kOverlapSlack per axis still pass.
bool BulletPhysics::BoxesMeet(const Proxy& a, const Proxy& b) {
  btVector3 loA, hiA, loB, hiB;
  a.shape->getAabb(a.body->getWorldTransform(), loA, hiA);
  b.shape->getAabb(b.body->getWorldTransform(), loB, hiB);
  btVector3 slack(kOverlapSlack, kOverlapSlack, kOverlapSlack);
  return TestAabbAgainstAabb2(loA - slack, hiA + slack, loB, hiB);
}

// A shortcut that can only confirm: true means a point of the other shape lies clearly within the
// box, false means undecided, and the caller goes on to contactPairTest.
bool BulletPhysics::CorePointNearBox(const Proxy& box, const Proxy& other) {
  if (box.shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  const auto& bs = static_cast<const btBoxShape&>(*box.shape);
  const btVector3& half = bs.getHalfExtentsWithoutMargin();
  float reach = bs.getMargin() + other.shape->getMargin() - kSureSlack;
  // A negative reach would turn positive when squared below and accept points wrongly.
  if (reach <= 0.f) return false;
  btTransform toBox = box.body->getWorldTransform().inverseTimes(other.body->getWorldTransform());
  auto near = [&](const btVector3& local) {
    btVector3 q = toBox(local).absolute() - half;
    // Axes on which the point is inside add nothing, leaving the distance to the core box. With
    // half extents of 1 and a reach of 0.05, (1.03, 0.5, 0) leaves 0.03 and passes; (1.04, 1.04,
    // 0) leaves about 0.057 and fails.
    q.setMax(btVector3(0.f, 0.f, 0.f));
    return q.length2() <= reach * reach;
  };
  if (other.shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    btVector3 h = static_cast<const btBoxShape&>(*other.shape).getHalfExtentsWithoutMargin();
    // The centre catches a larger box whose corners all lie outside this one.
    if (near(btVector3(0.f, 0.f, 0.f))) return true;
    // The three bits of i pick the signs: 5 gives +x, -y, +z.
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
    // The mean of the points lies inside the hull, so it serves as the centre does for a box.
    if (near(mean / btScalar(n))) return true;
    for (int i = 0; i < n; ++i)
      if (near(hull.getScaledPoint(i))) return true;
  }
  return false;
}

btBroadphasePair* PairWatch::addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) {
  if ((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & kTrigger) {
    auto* a = static_cast<Proxy*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* b = static_cast<Proxy*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if (a && b) owner->OnBroadphasePair(a, b, true);
  }
  // Bullet's pair cache ignores this result; the callback only listens.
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
  // Checked before the bodies are read: manifolds of other worlds were never recorded.
  if (it == live.end()) return;
  BulletPhysics* owner = it->second;
  live.erase(it);
  auto* a = static_cast<Proxy*>(manifold->getBody0()->getUserPointer());
  auto* b = static_cast<Proxy*>(manifold->getBody1()->getUserPointer());
  if (a && b) owner->OnContactEnded(a, b);
}

void BulletPhysics::RunSweeps() {
  for (PendingSweep& s : sweeps_) {
    Proxy* p = s.p;
    // Bullet can sweep convex shapes only, and the cast below relies on this check.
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
        // Asked both ways, as either one may be the box.
        if (CorePointNearBox(*tp.a, *tp.b) || CorePointNearBox(*tp.b, *tp.a)) {
          end = true;
        } else {
          OverlapTest test;
          core_.world.contactPairTest(tp.a->body.get(), tp.b->body.get(), test);
          end = test.touching;
        }
      }
    }
    // A pair swept through but apart at the end still enters once, while touching stays false. One
    // that was already touching does not enter again.
    if ((end || tp.swept) && !tp.touching) AddContact(tp.a, tp.b, true);
    tp.touching = end;
    tp.swept = false;
    tp.fresh = false;
    if (!tp.paired && !tp.touching) it = triggerPairs_.erase(it);
    else ++it;
  }
}

void BulletPhysics::Deliver() {
  if (contacts_.empty()) return;
  delivering_.clear();
  // Contacts added during callbacks go to the other list and wait for the next delivery, so the
  // loop below is undisturbed.
  std::swap(delivering_, contacts_);
  // Contacts equal under this order are the same pair the same way and the copies go below, so
  // an unstable sort (which needs no buffer) leaves the same list as a stable one would.
  std::sort(delivering_.begin(), delivering_.end(),
            [](const Contact& x, const Contact& y) { return x.key != y.key ? x.key < y.key : x.trigger < y.trigger; });
  // Sorting put equal entries side by side: key 7 as solid, trigger, solid becomes solid, solid,
  // trigger, and one of each remains.
  delivering_.erase(
      std::unique(delivering_.begin(), delivering_.end(),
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
      // The size and the element are read afresh each round, as a callback may change the
      // component list.
      for (size_t i = 0; i < self.components().size(); ++i) {
        Component* comp = self.components()[i].get();
        if (!comp->isActiveAndEnabled()) continue;
        if (c.trigger) ComponentHooks::TriggerEnter(*comp, other);
        else ComponentHooks::CollisionEnter(*comp, other);
      }
    }
  }
  delivering_.clear();
}

}  // namespace bullet
}  // namespace sr
