// Registers this module's component kinds: bodies and colliders, with their editor-set fields.
#include "platform/core/registry.h"
#include "platform/physics/rigidbody.h"

namespace sr {

void Rigidbody::Describe(Fields<Rigidbody>& f) {
  f.Add("isKinematic", &Rigidbody::isKinematic)
      .Add("mass", &Rigidbody::mass)
      .Add("useGravity", &Rigidbody::useGravity)
      .Add("constraints", &Rigidbody::constraints)
      .Add("continuous", &Rigidbody::continuous)
      .Add("drag", &Rigidbody::drag)
      .Add("angularDrag", &Rigidbody::angularDrag);
}

void BoxCollider::Describe(Fields<BoxCollider>& f) {
  f.Add("size", &BoxCollider::size).Add("center", &BoxCollider::center).Add("isTrigger", &BoxCollider::isTrigger);
}

void ConvexCollider::Describe(Fields<ConvexCollider>& f) {
  f.Add("points", &ConvexCollider::points).Add("isTrigger", &ConvexCollider::isTrigger);
}

void RegisterPhysicsComponents() {
  Registry::Get().Register<Rigidbody>();
  Registry::Get().Register<BoxCollider>();
  Registry::Get().Register<ConvexCollider>();
}

}  // namespace sr
