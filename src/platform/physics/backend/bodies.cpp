// Building bodies and shapes from the components, changing their kind, taking them out of the
// world; and the components' side of it (Rigidbody's motion, the shared enable/disable path).
#include <algorithm>

#include "platform/physics/backend/bullet_physics.h"

namespace sr {
namespace bullet {

// Turns an object's physics components into Bullet bodies and keeps the two in step as components
// come, go and change. Enabling a component marks its object dirty; Flush later drops the object's
// old bodies and has Build make one Proxy per collider, or a bare one for a Rigidbody alone.
// MakeProxy creates shape and body, and ReAdd gives the body its mode and puts it into the world.
// RemoveAll undoes this and can save the motion in the BodyLink, which MakeProxy hands to the next
// body. The Rigidbody setters act on the live body, or store into the same link while there is
// none.
float Damping(float drag) { return drag <= 0.f ? 0.f : 1.f - std::exp(-drag); }

// Called by ReAdd on each switch to dynamic, so the same body may pass here more than once; that
// is why both branches write the gyroscopic flag rather than rely on its earlier state. A motion
// threshold of 0 turns Bullet's continuous collision off.
void ConfigureDynamic(btRigidBody& body, float minExtent, bool continuous, float drag, float angularDrag, bool debris) {
  float e = std::max(minExtent, 1e-3f);
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);
  if (debris) {
    // Continuous collision was a fifth of a course's physics, spent on shards that cannot pass
    // through the floor or walls in a step anyway; the gyroscopic term only tilts a spinning
    // shard's wobble, which nobody sees.
    body.setCcdMotionThreshold(0.f);
    body.setFlags(body.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    body.setFriction(kDebrisFriction);
  } else {
    // With minExtent 0.4, a continuous body is swept once it moves more than 0.1 in a step, any
    // other only beyond its full depth of 0.4. The swept sphere set below has radius 0.16, so it
    // fits inside the body.
    body.setCcdMotionThreshold(continuous ? e * 0.25f : e);
    body.setFlags(body.getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  }
  body.setCcdSweptSphereRadius(e * 0.4f);
  // Bullet scales velocity by (1 - damping)^dt, so 1 - exp(-drag) yields a decay of exp(-drag *
  // dt). Drag 1 becomes about 0.632 and leaves about 37% of the speed after one second, whatever
  // the step length.
  body.setDamping(Damping(drag), Damping(angularDrag));
}

// A collision margin that keeps thin shapes (panes, shards) their true thickness.
float MarginFor(float minHalfExtent) { return std::clamp(minHalfExtent * 0.2f, 0.001f, 0.04f); }

// Bullet keeps a box's margin inside its half extents, so the outer size is unchanged. A 1 x 2 x
// 0.02 pane at scale 1 has a smallest half extent of 0.01, which gives a margin of 0.002 and a
// minExtent of 0.02.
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
  // The extents are measured with no margin, since Bullet adds a hull's margin to its bounds and
  // minExtent would come out too large. The real margin depends on that measurement, so it can
  // only be set afterwards.
  hull->setMargin(0.f);
  // Passing false puts off the bounds update, which would otherwise run over the points again for
  // each one added.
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
  // The cached bounds were computed with a zero margin and have to be renewed for the new one.
  hull->recalcLocalAabb();
  minExtent = m;
  return hull;
}

void BulletPhysics::Flush(bool firstSweeps) {
  if (dirty_.empty()) return;
  std::vector<Ref<GameObject>> list;
  // The two swaps leave dirty_ empty but with the scratch list's capacity, and move the work into
  // a local list. An object marked while this loop runs lands in dirty_ for the next flush and
  // cannot disturb the iteration.
  list.swap(flushScratch_);
  list.swap(dirty_);
  for (auto& ref : list) {
    GameObject* obj = ref.get();
    if (!obj) continue;
    auto snap = dirtySet_.find(obj);
    Snapshot from = snap != dirtySet_.end() ? snap->second : Snapshot{Vec3(0.f), QuatIdentity(), false};
    // Erased before the object can be skipped below: MarkDirty queues an object only if it has no
    // entry here, so a leftover one would keep it from being queued again.
    if (snap != dirtySet_.end()) dirtySet_.erase(snap);
    if (obj->destroyed() || !obj->activeInHierarchy() || world_.DestroyQueued(*obj)) continue;
    RemoveAll(*obj, true);
    Build(*obj);
    auto built = byObject_.find(obj);
    if (!firstSweeps || !from.sweep || built == byObject_.end()) continue;
    for (auto& p : built->second) {
      if (p->mode != Mode::Kinematic || !p->collider) continue;
      btTransform start;
      start.setIdentity();
      // The same formula as BodyPose, applied to the position and rotation saved at the first
      // mark, so start and p->pose are both poses of the collider's centre.
      start.setOrigin(ToBt(from.position + from.rotation * (p->center * p->scale)));
      start.setRotation(ToBt(from.rotation));
      float d = (start.getOrigin() - p->pose.getOrigin()).length();
      // Only the distance between centres counts, so turning on the spot is not swept. A body 0.2
      // deep that moved 0.1 or less still overlaps its old place and needs no sweep; a jump beyond
      // kMaxSweepPerStep is taken as a placement, not a motion.
      if (d > p->minExtent * 0.5f && d <= kMaxSweepPerStep) firstSweeps_.push_back({p.get(), start, p->pose});
    }
  }
  list.clear();
  flushScratch_.swap(list);
}

// Only the first enabled Rigidbody counts, and one collider, the primary, becomes its body. The
// first solid collider is preferred: with a trigger box followed by a solid hull, the hull gets
// the Rigidbody and the box becomes a separate kinematic trigger. Without a Rigidbody each
// collider is static.
void BulletPhysics::Build(GameObject& obj) {
  Rigidbody* rb = nullptr;
  Component* primary = nullptr;
  std::vector<Component*>& colliders = buildScratch_;
  colliders.clear();
  for (auto& c : obj.components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* r = ComponentAs<Rigidbody>(c.get())) {
      if (!rb) rb = r;
    } else if (auto* box = ComponentAs<BoxCollider>(c.get())) {
      colliders.push_back(box);
      if (!primary && !box->isTrigger) primary = box;
    } else if (auto* hull = ComponentAs<ConvexCollider>(c.get())) {
      if (hull->points.empty()) continue;  // refused at load; one emptied by code takes no part
      colliders.push_back(hull);
      if (!primary && !hull->isTrigger) primary = hull;
    }
  }
  // If all the colliders are triggers, the first still has to carry the Rigidbody.
  if (!primary && !colliders.empty()) primary = colliders[0];
  Mode rbMode = rb && rb->isKinematic ? Mode::Kinematic : Mode::Dynamic;
  if (rb && colliders.empty()) MakeProxy(obj, nullptr, rb, rbMode);
  for (Component* c : colliders) {
    if (rb && c == primary) MakeProxy(obj, c, rb, rbMode);
    else MakeProxy(obj, c, nullptr, rb ? Mode::Kinematic : Mode::Static);
  }
  // The colliders of one object never meet each other.
  auto it = byObject_.find(&obj);
  if (it == byObject_.end() || it->second.size() < 2) return;
  // The loops visit both orders of a pair, so each body lists the other. Bullet stores plain
  // pointers here; that holds because RemoveAll takes all bodies of an object out together.
  for (auto& x : it->second)
    for (auto& y : it->second)
      if (x != y) x->body->setIgnoreCollisionCheck(y->body.get(), true);
}

Proxy* BulletPhysics::MakeProxy(GameObject& obj, Component* collider, Rigidbody* rb, Mode mode) {
  std::unique_ptr<Proxy> owned;
  if (spareProxies_.empty()) {
    owned = std::make_unique<Proxy>();
  } else {
    owned = std::move(spareProxies_.back());
    spareProxies_.pop_back();
  }
  Proxy& p = *owned;
  p.owner = this;
  // A reused proxy gets a new id too, so pair keys and the order by id never mix it up with the
  // body it was before.
  p.id = nextId_++;
  p.obj = &obj;
  p.collider = collider;
  p.colliderRef = Ref<Component>(collider);
  p.rb = rb;
  p.rbRef = Ref<Component>(rb);
  p.mode = mode;
  p.layer = obj.layer();
  p.scale = p.builtScale = glm::max(LossyScale(obj.transform()), Vec3(1e-4f));
  if (auto* box = ComponentAs<BoxCollider>(collider)) {
    p.trigger = box->isTrigger;
    p.center = box->center;
    p.shape = MakeBox(box->size, p.scale, p.minExtent);
  } else if (auto* hull = ComponentAs<ConvexCollider>(collider)) {
    p.trigger = hull->isTrigger;
    p.shape = MakeHull(hull->points, p.scale, p.minExtent);
  } else {
    p.shape = std::make_unique<btEmptyShape>();
    p.minExtent = 0.f;
  }
  // Needs center and scale from above, and must come before the body is made: the btRigidBody
  // constructor reads its starting pose from the motion state, which is this proxy.
  p.pose = BodyPose(p);
  btRigidBody::btRigidBodyConstructionInfo info(0.f, &p, p.shape.get(), btVector3(0, 0, 0));
  p.body = std::make_unique<btRigidBody>(info);
  p.body->setUserPointer(&p);
  p.version = obj.transform().version();
  byObject_[&obj].push_back(std::move(owned));
  ReAdd(p, mode);
  if (rb) {
    BodyLink& link = BodyLink::Make(*rb);
    // Stored motion goes in after ReAdd, which zeroes the velocities. The velocity is set first
    // and the impulse adds to it: an impulse of 6 on a mass of 2 adds 3 to the speed.
    if (mode == Mode::Dynamic) {
      if (link.hasVelocity) p.body->setLinearVelocity(ToBt(link.velocity) * p.body->getLinearFactor());
      if (link.hasAngular) p.body->setAngularVelocity(ToBt(link.angular) * p.body->getAngularFactor());
      if (link.force != Vec3(0.f)) p.body->applyCentralForce(ToBt(link.force));
      if (link.impulse != Vec3(0.f)) p.body->applyCentralImpulse(ToBt(link.impulse));
    }
    // Cleared for a kinematic body as well, so motion stored earlier does not surface when it
    // later turns dynamic.
    link.hasVelocity = link.hasAngular = false;
    link.force = link.impulse = Vec3(0.f);
    link.proxy = &p;
  }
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
  // Factors only limit later changes, so speed already present along a frozen axis is removed
  // here: (3, -2, 1) with FreezePositionY becomes (3, 0, 1).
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
  int flags =
      body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                                   btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (p.trigger || !p.collider) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // A body already in the world stays where it is; a new one starts at the pose MakeProxy
  // computed.
  btTransform now = wasIn ? body.getWorldTransform() : p.pose;
  p.pose = now;
  body.setWorldTransform(now);
  // Bullet derives a kinematic body's velocity from the gap between its interpolation and world
  // transforms, so a stale value here would read as a sudden motion.
  body.setInterpolationWorldTransform(now);
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  if (mode == Mode::Dynamic) {
    // Bullet treats zero mass as immovable, hence the small floor for a dynamic body.
    float mass = std::max(p.rb ? p.rb->mass : 1.f, 1e-4f);
    btVector3 inertia(0, 0, 0);
    // An empty shape has no volume to derive inertia from, so a bare body gets a hundredth of its
    // mass on each axis: mass 5 gives 0.05.
    if (p.collider) p.shape->calculateLocalInertia(mass, inertia);
    else inertia = btVector3(mass, mass, mass) * 0.01f;
    body.setCollisionFlags(flags);
    body.setMassProps(mass, inertia);
    body.updateInertiaTensor();
    ConfigureDynamic(body, p.minExtent, p.rb && p.rb->continuous, p.rb ? p.rb->drag : 0.f,
                     p.rb ? p.rb->angularDrag : 0.05f, p.rb && p.rb->debris);
    p.debris = p.rb && p.rb->debris;
    p.touching = 0;
    body.setUserIndex(p.debris ? kDebrisIndex : -1);
    bool gravityOn = !p.rb || p.rb->useGravity;
    // Must be set before AddToWorld, because addRigidBody gives the world's gravity to any dynamic
    // body without this flag.
    body.setFlags(gravityOn ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0.f);
  } else {
    p.debris = false;
    body.setUserIndex(-1);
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
    // Set after the add, which may write gravity itself, and after the mass, from which Bullet
    // works out the gravity force.
    bool gravityOn = !p.rb || p.rb->useGravity;
    body.setGravity(gravityOn ? ToBt(gravity_) : btVector3(0, 0, 0));
  }
}

void BulletPhysics::AddToWorld(Proxy& p) {
  // The mask of -1 accepts everything; which pairs meet is decided by PairFilter from the group
  // alone. Group() reads mode, trigger and layer, so these must be final by now.
  core_.world.addRigidBody(p.body.get(), p.Group(), -1);
  // slot indexes both all_ and polled_, which must grow and shrink together.
  p.slot = all_.size();
  all_.push_back(&p);
  polled_.push_back({&p.obj->transform(), p.version});
  PadTrigger(p);
}

// Does nothing for a body outside the world, whose slot would be stale. Otherwise the last entry
// fills the gap: removing A from A, B, C leaves C, B with C's slot now 0. Removing the last entry
// just overwrites it with itself before the pop.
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
  // moved_ holds plain pointers, and this proxy may be reset and reused before the list is next
  // read.
  if (p.queuedMove) {
    moved_.erase(std::remove(moved_.begin(), moved_.end(), &p), moved_.end());
    p.queuedMove = false;
  }
}

void BulletPhysics::RemoveAll(GameObject& obj, bool keepVelocity) {
  auto it = byObject_.find(&obj);
  if (it == byObject_.end()) return;
  // The object's list goes out through a kept one, so the table's node keeps room for the next.
  ProxyList list;
  list.swap(removeScratch_);
  list.swap(it->second);
  byObject_.erase(it);
  for (auto& p : list) {
    BodyLink* link = p->rb ? BodyLink::Of(*p->rb) : nullptr;
    if (link && link->proxy == p.get()) {
      // A body rebuilt later (a collider switched on or off) carries on with its motion.
      if (keepVelocity && p->mode == Mode::Dynamic) {
        link->velocity = ToGlm(p->body->getLinearVelocity());
        link->angular = ToGlm(p->body->getAngularVelocity());
        link->hasVelocity = link->hasAngular = true;
      }
      link->proxy = nullptr;
    }
    // The velocity has to be read before this. The proxies are reset only in a later loop, since
    // dropping a body's pairs and contacts can call back with pointers to them.
    RemoveFromWorld(*p);
    for (auto tp = triggerPairs_.begin(); tp != triggerPairs_.end();) {
      if (tp->second.a == p.get() || tp->second.b == p.get()) tp = triggerPairs_.erase(tp);
      else ++tp;
    }
    // Entries are blanked rather than erased, so whoever walks the sweep lists must skip those
    // with a null p.
    for (auto& pending : sweeps_)
      if (pending.p == p.get()) pending.p = nullptr;
    for (auto& pending : firstSweeps_)
      if (pending.p == p.get()) pending.p = nullptr;
  }
  // The proxies are kept for the bodies built next; their Bullet objects go now.
  for (auto& p : list) {
    *p = Proxy{};
    spareProxies_.push_back(std::move(p));
  }
  list.clear();
  removeScratch_.swap(list);
}

void BulletPhysics::ReserveForScene() {
  size_t bodies = 0;
  std::vector<std::pair<GameObject*, size_t>> owners;
  for (const auto& o : world_.objects()) {
    size_t n = 0;
    for (const auto& c : o->components())
      if (dynamic_cast<PhysicsComponent*>(c.get())) ++n;
    if (!n) continue;
    bodies += n;
    owners.emplace_back(o.get(), n);
  }
  // Bodies in the world and spares both count towards the goal: for 100 components, with 20 bodies
  // in the world and 10 spares, 70 proxies are made. The count is an upper bound, as a Rigidbody
  // and its primary collider share one proxy.
  size_t built = all_.size() + spareProxies_.size();
  spareProxies_.reserve(spareProxies_.size() + bodies);
  for (size_t i = built; i < bodies; ++i) spareProxies_.push_back(std::make_unique<Proxy>());
  // Lists that bursts (the pieces of broken things) fill for a while get room for them too:
  // reaching a new high during play would grow them mid-step.
  const size_t most = bodies + kBurstBodies;
  all_.reserve(most);
  hashScratch_.reserve(most);
  polled_.reserve(most);
  dirty_.reserve(owners.size() + kBurstBodies);
  flushScratch_.reserve(owners.size() + kBurstBodies);
  moved_.reserve(most);
  removeScratch_.reserve(kBurstBodies);
  spareProxies_.reserve(spareProxies_.size() + kBurstBodies);
  retireScratch_.reserve(kBurstBodies);
  firstSweeps_.reserve(kBurstBodies);
  sweeps_.reserve(most);
  sweepHits_.reserve(kBurstBodies);
  contacts_.reserve(most);
  delivering_.reserve(most);
  core_.solver.Reserve(int(most));
  triggerPairs_.Reserve(kBurstBodies);
  recentEnds_.Reserve(most);
  LiveManifolds().Reserve(most);
  // Objects made during play (a burst's pieces) hand their nodes back too when they go.
  byObject_.ReserveSpares(owners.size() + kBurstBodies);
  dirtySet_.ReserveSpares(owners.size() + kBurstBodies);
  for (auto [obj, n] : owners) {
    byObject_.MakeSpare(obj, [n = n](auto& list) { list.reserve(n); });
    dirtySet_.MakeSpare(obj, [](auto&) {});
  }
}

void BulletPhysics::RetireDestroyQueue() {
  const std::vector<GameObject*>& queue = world_.destroyQueue();
  if (queue.empty() || byObject_.empty()) return;
  // In queue order, each subtree parent first: the order bodies leave in must not depend on
  // whether a later Destroy() of one of its children came before this call or after it.
  for (GameObject* root : queue) {
    retireScratch_.clear();
    retireScratch_.push_back(root);
    while (!retireScratch_.empty()) {
      GameObject* o = retireScratch_.back();
      retireScratch_.pop_back();
      if (o->destroyed()) continue;
      RemoveAll(*o, false);
      const auto& children = o->transform().children();
      // Pushed in reverse because the stack pops the last first. A root with children A (which has
      // A1) and B is visited as root, A, A1, B.
      for (auto it = children.rbegin(); it != children.rend(); ++it) retireScratch_.push_back(*it);
    }
  }
}

void BulletPhysics::SetKinematic(Rigidbody& rb) {
  Proxy* p = BodyOf(rb);
  if (!p) return;
  Mode want = rb.isKinematic ? Mode::Kinematic : Mode::Dynamic;
  // Without this return, setting the same value again would go through ReAdd and stop a moving
  // body. A real switch to dynamic does start from rest.
  if (p->mode == want) return;
  ReAdd(*p, want);
}

}  // namespace bullet

using bullet::Backend;
using bullet::Mode;
using bullet::Proxy;
using bullet::ToBt;
using bullet::ToGlm;

// ------------------------------------------------------------------ components

void PhysicsComponent::OnEnable() {
  // Only marks the object; the bodies are made at the next flush, so several components enabled
  // together cost one build.
  if (auto* b = Backend(*this)) b->MarkDirty(gameObject());
}
void PhysicsComponent::OnDisable() {
  if (auto* b = Backend(*this)) b->Detach(gameObject());
}
// The object's other physics components stay: its bodies are built again without this one.
void PhysicsComponent::OnDestroy() {
  if (auto* b = Backend(*this)) b->Detach(gameObject());
}

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;

void Rigidbody::SetKinematic(bool on) {
  // Set first, since the backend reads the field to choose the mode. With no body yet, Build reads
  // it later.
  isKinematic = on;
  if (auto* b = Backend(*this)) b->SetKinematic(*this);
}

Vec3 Rigidbody::velocity() const {
  const BodyLink* link = link_.get();
  // Before the body exists this returns the velocity waiting in the link; stored forces and
  // impulses are not included.
  if (!link || !link->proxy) return link && link->hasVelocity ? link->velocity : Vec3(0.f);
  return ToGlm(link->proxy->body->getLinearVelocity());
}

void Rigidbody::SetVelocity(Vec3 v) {
  Proxy* p = BodyLink::BodyOf(*this);
  if (!p) {
    BodyLink& link = BodyLink::Make(*this);
    link.velocity = v;
    link.hasVelocity = true;
    return;
  }
  if (p->mode != Mode::Dynamic) return;  // kinematic bodies move by their transform
  // The factor keeps frozen axes at zero, and the wake-up is needed because Bullet does not
  // integrate a sleeping body.
  p->body->setLinearVelocity(ToBt(v) * p->body->getLinearFactor());
  p->body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
  const BodyLink* link = link_.get();
  if (!link || !link->proxy) return link && link->hasAngular ? link->angular : Vec3(0.f);
  return ToGlm(link->proxy->body->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  Proxy* p = BodyLink::BodyOf(*this);
  if (!p) {
    BodyLink& link = BodyLink::Make(*this);
    link.angular = w;
    link.hasAngular = true;
    return;
  }
  if (p->mode != Mode::Dynamic) return;
  p->body->setAngularVelocity(ToBt(w) * p->body->getAngularFactor());
  p->body->activate(true);
}

void Rigidbody::AddForce(Vec3 force, bool impulse) {
  Proxy* p = BodyLink::BodyOf(*this);
  if (!p) {
    // Calls made before the body exists add up, unlike SetVelocity, where the last one wins:
    // impulses of 2 and 3 along one axis arrive as 5.
    BodyLink& link = BodyLink::Make(*this);
    (impulse ? link.impulse : link.force) += force;
    return;
  }
  if (p->mode != Mode::Dynamic) return;
  if (impulse) p->body->applyCentralImpulse(ToBt(force));
  else p->body->applyCentralForce(ToBt(force));
  p->body->activate(true);
}

void Rigidbody::SetConstraints(int bits) {
  // Stored even without a body, because ReAdd applies the field when one is built.
  constraints = bits;
  if (Proxy* p = BodyLink::BodyOf(*this)) {
    if (auto* b = Backend(*this)) b->ApplyConstraints(*p);
    // A sleeping body would otherwise hang where it is after an axis is freed.
    p->body->activate(true);
  }
}

bool Rigidbody::IsSleeping() const {
  Proxy* p = BodyLink::BodyOf(*this);
  // False also for a Rigidbody without a body and for a kinematic one, which is kept awake.
  return p && p->mode == Mode::Dynamic && !p->body->isActive();
}

void Rigidbody::WakeUp() {
  if (Proxy* p = BodyLink::BodyOf(*this)) p->body->activate(true);
}

bool HasBody(const Rigidbody& rb) { return BodyLink::BodyOf(rb) != nullptr; }

}  // namespace sr
