/*
 * Keeps a tree of objects whose stored pose is local, and works world poses out on demand by
 * recursing up the parents. World-space setters convert back to local through the parent, and
 * changes drop the cached results of the whole subtree. SetActive and SetParent both end in
 * RefreshActive, which carries the active state down the tree and tells the world about objects
 * that switched. Components reach the world through their owner, so they must be attached first,
 * and template objects, which have no world, skip the notifications.
 */
#include "platform/core/object.h"

#include <algorithm>

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace sr {

// ---- Transform

void Transform::Touch() {
  ++version_;
  ForgetWorld();
}

void Transform::ForgetWorld() {
  // Stopping here is sound because computing a cache fills the same one in the ancestors first:
  // with neither kept here, no descendant can hold a stale one.
  if (!worldKept_ && !rotationKept_) return;
  worldKept_ = rotationKept_ = false;
  for (GameObject* c : children_) c->transform_.ForgetWorld();
}

uint64_t Transform::version() const {
  // The sum grows whenever this transform or any ancestor changes.
  uint64_t v = version_;
  // A parent's change leaves its children's own counters alone, so the chain is summed on each
  // call: own 3 and parent 2 give 5, then 6 once the parent moves.
  for (GameObject* p = parentObj_; p; p = p->transform_.parentObj_) v += p->transform_.version_;
  return v;
}

void Transform::SetLocalPosition(Vec3 p) {
  localPos_ = p;
  Touch();
}
void Transform::SetLocalRotation(Quat q) {
  // Kept at unit length so that the matrix built from it adds no scale and repeated Rotate calls
  // do not drift.
  localRot_ = glm::normalize(q);
  Touch();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  Touch();
}

Transform* Transform::parent() const { return parentObj_ ? &parentObj_->transform_ : nullptr; }

Mat4 Transform::localToWorld() const {
  if (!worldKept_) {
    // Read right to left: scale, rotate, then move. With scale 2, a quarter turn about y and
    // position (5,0,0), the point (1,0,0) becomes (2,0,0), (0,0,-2), then (5,0,-2).
    Mat4 local = glm::translate(Mat4(1.f), localPos_) * glm::mat4_cast(localRot_) * glm::scale(Mat4(1.f), localScale_);
    world_ = parentObj_ ? parentObj_->transform_.localToWorld() * local : local;
    worldKept_ = true;
  }
  return world_;
}

Vec3 Transform::position() const {
  if (!parentObj_) return localPos_;
  // Needs only the parent's matrix, so this object's own is not built. Under a parent at (10,0,0)
  // with scale 2, local (1,0,0) gives (12,0,0).
  return Vec3(parentObj_->transform_.localToWorld() * Vec4(localPos_, 1.f));
}

Quat Transform::rotation() const {
  if (!rotationKept_) {
    // Multiplied from the quaternions rather than taken out of the matrix, so scale does not enter
    // into it.
    worldRotation_ = parentObj_ ? parentObj_->transform_.rotation() * localRot_ : localRot_;
    rotationKept_ = true;
  }
  return worldRotation_;
}

void Transform::SetPosition(Vec3 worldPos) {
  if (!parentObj_) {
    SetLocalPosition(worldPos);
    return;
  }
  Mat4 inv = glm::inverse(parentObj_->transform_.localToWorld());
  SetLocalPosition(Vec3(inv * Vec4(worldPos, 1.f)));
}

void Transform::SetRotation(Quat worldRot) {
  if (!parentObj_) {
    SetLocalRotation(worldRot);
    return;
  }
  // World is parent times local, so the parent's inverse must stand on the left.
  SetLocalRotation(glm::inverse(parentObj_->transform_.rotation()) * worldRot);
}

// Multiplying on the right turns about the object's own axes; on the left it would turn about the
// parent's.
void Transform::Rotate(Vec3 eulerDegrees) { SetLocalRotation(localRot_ * QuatFromEuler(eulerDegrees)); }

Vec3 Transform::forward() const { return glm::normalize(rotation() * Vec3(0, 0, 1)); }
Vec3 Transform::up() const { return glm::normalize(rotation() * Vec3(0, 1, 0)); }
Vec3 Transform::right() const { return glm::normalize(rotation() * Vec3(1, 0, 0)); }

// Multiplies scales axis by axis and ignores rotation, so it is exact only while no rotated
// descendant sits under an unevenly scaled ancestor.
static Vec3 LossyScale(const Transform& t) {
  Vec3 s = t.localScale();
  for (Transform* p = t.parent(); p; p = p->parent()) s *= p->localScale();
  return s;
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  GameObject* np = newParent ? &newParent->owner_ : nullptr;
  if (np == parentObj_) return;
  // Refuse cycles: an object cannot go under its own descendant.
  for (GameObject* p = np; p; p = p->transform_.parentObj_)
    if (p == &owner_) return;
  // Read before relinking: afterwards the parent walk would go through the new parent.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = LossyScale(*this);
  if (parentObj_) {
    auto& sib = parentObj_->transform_.children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &owner_), sib.end());
  }
  parentObj_ = np;
  if (np) np->transform_.children_.push_back(&owner_);
  if (keepWorld) {
    Vec3 ps = np ? LossyScale(np->transform_) : Vec3(1.f);
    // World scale 2 under a parent of scale 4 becomes local 0.5. A zero parent axis keeps the
    // world value instead of dividing by zero.
    localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    SetPosition(wp);
    SetRotation(wr);
  }
  // Without keepWorld the local values stay but the world ones change, so this call is what drops
  // the caches built under the old parent.
  Touch();
  // Comes last so that hooks see the finished links and pose. Having no parent counts as having an
  // active one.
  owner_.RefreshActive(np ? np->activeInHierarchy_ : true);
}

// ---- GameObject

GameObject::GameObject(World* world, std::string name) : world_(world), name_(std::move(name)) {}

GameObject::~GameObject() {
  // Children are owned by the world or the template, not by their parent: just unlink.
  for (GameObject* c : transform_.children_) {
    c->transform_.parentObj_ = nullptr;
    // The child is now a root, so a matrix that includes this object's pose must not survive.
    c->transform_.ForgetWorld();
  }
  if (transform_.parentObj_) {
    auto& sib = transform_.parentObj_->transform_.children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
}

const std::string& GameObject::NoSceneId() {
  static const std::string none;
  return none;
}

void GameObject::Reserve(std::size_t count) {
  std::vector<std::shared_ptr<GameObject>> made;
  made.reserve(count);
  // The objects are held together until the function returns; dropping each at once could let a
  // single block serve them all.
  for (std::size_t i = 0; i < count; ++i) made.push_back(Make(nullptr, {}));
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  GameObject* p = transform_.parentObj_;
  RefreshActive(p ? p->activeInHierarchy_ : true);
}

// An unchanged result ends the walk, since the children's input has not changed either. The flag
// is set before the world is told, so hooks read the new state. A destroyed object still updates
// its flag, without a notification.
void GameObject::RefreshActive(bool parentActive) {
  bool now = activeSelf_ && parentActive;
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Parents first on activation, as on deactivation: children follow their parent.
  if (world_ && !destroyed_) world_->NotifyActiveChanged(*this, now);
  if (transform_.children_.empty()) return;
  // The children as they were: a hook may reparent them. The copy lives in a list the world
  // keeps for these walks, so switching a subtree on or off reuses storage.
  std::vector<GameObject*> kids = world_ ? world_->TakeObjectList() : std::vector<GameObject*>{};
  kids.assign(transform_.children_.begin(), transform_.children_.end());
  for (GameObject* c : kids) c->RefreshActive(now);
  // Handed back only after the recursion, because deeper levels take lists of their own while this
  // one is being walked.
  if (world_) world_->GiveObjectList(std::move(kids));
}

void GameObject::Attach(std::unique_ptr<Component> c, const std::type_info& type) {
  c->owner_ = this;
  c->kind_ = Registry::Get().Find(type);
  // Taken before the move, which leaves `c` null. Owner and kind are already set by the time the
  // world hears of the component.
  Component& ref = *c;
  // Most objects carry a few components: room for them at once rather than growing by doubling.
  if (components_.capacity() == 0) components_.reserve(4);
  components_.push_back(std::move(c));
  if (world_) world_->NotifyComponentAdded(ref);
}

GameContext* GameObject::world() const { return world_; }

Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
  Component& ref = *c;
  // Gives the object's actual class, not Component, so the registry lookup finds the derived kind.
  Attach(std::move(c), typeid(ref));
  return &ref;
}

// ---- Component

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
// Requires an attached component on an object with a world; the accessors below share that
// requirement.
GameContext& Component::world() const { return *owner_->world_; }
Prefs& Component::prefs() const { return world().prefs(); }
AppServices& Component::app() const { return world().app(); }
Dialogs& Component::dialogs() const { return world().dialogs(); }
Analytics& Component::analytics() const { return world().analytics(); }
RateBox* Component::rateBox() const { return world().rateBox(); }
adnet::GameAdNetworks* Component::adNetworks() const { return world().adNetworks(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy() && !owner_->destroyed();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (owner_ && owner_->world_) owner_->world_->NotifyEnabledChanged(*this, on);
}

// Quietly does nothing without a world, for a finished routine or on an inactive object. The
// component's own enabled flag is not checked.
void Component::StartRoutine(std::string name, Routine routine) {
  if (!owner_ || !owner_->world_ || routine.done()) return;
  // A routine cannot start on an inactive object.
  if (!owner_->activeInHierarchy()) return;
  owner_->world_->ScheduleRoutine(*this, std::move(name), std::move(routine));
}

void Component::StopRoutine(std::string_view name) {
  if (owner_ && owner_->world_) owner_->world_->StopRoutines(*this, name, false);
}

void Component::StopAllRoutines() {
  // The flag, not the empty name, is what sets this request apart from StopRoutine.
  if (owner_ && owner_->world_) owner_->world_->StopRoutines(*this, {}, true);
}

bool Component::IsRoutineRunning(std::string_view name) const {
  return owner_ && owner_->world_ && owner_->world_->HasRoutine(*this, name);
}

}  // namespace sr
