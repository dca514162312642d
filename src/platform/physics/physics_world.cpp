// The Bullet world behind Rigidbody and the colliders.
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"

namespace sr {

// Rigidbody calls without a simulation behind them: setters store into the component's own fields
// and getters read the pending values straight back, so a velocity stays as last set. Forces,
// wake-ups, the enable, disable and destroy hooks and the installing of physics change nothing.
void Rigidbody::SetKinematic(bool on) { isKinematic = on; }
Vec3 Rigidbody::velocity() const { return pendingVelocity; }
// The flag marks the value as set, so a velocity of zero can be told from none given.
void Rigidbody::SetVelocity(Vec3 v) { pendingVelocity = v; hasPendingVelocity = true; }
Vec3 Rigidbody::angularVelocity() const { return pendingAngular; }
void Rigidbody::SetAngularVelocity(Vec3 w) { pendingAngular = w; hasPendingAngular = true; }
void Rigidbody::AddForce(Vec3, bool) {}
void Rigidbody::SetConstraints(int bits) { constraints = bits; }
bool Rigidbody::IsSleeping() const { return false; }
void Rigidbody::WakeUp() {}
void Rigidbody::OnEnable() {}
void Rigidbody::OnDisable() {}
void Rigidbody::OnDestroy() {}
void BoxCollider::OnEnable() {}
void BoxCollider::OnDisable() {}
void BoxCollider::OnDestroy() {}
void ConvexCollider::OnEnable() {}
void ConvexCollider::OnDisable() {}
void ConvexCollider::OnDestroy() {}

void InstallPhysics(World&) {}
void SetLayerCollision(World&, int, int, bool) {}

}  // namespace sr
