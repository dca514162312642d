// Registers this module's component kinds: bodies and colliders, with their editor-set fields.
#include "platform/core/registry.h"
#include "platform/physics/rigidbody.h"

namespace sr {

// Ties field names to members of the three physics components and gives each a check on its
// values. A check appends a message per broken rule and neither stops at the first nor corrects
// the value, so one body can report several problems at once.
void Rigidbody::Describe(Fields<Rigidbody>& f) {
  f.Add("isKinematic", &Rigidbody::isKinematic)
      .Add("mass", &Rigidbody::mass)
      .Add("useGravity", &Rigidbody::useGravity)
      .Add("constraints", &Rigidbody::constraints)
      .Add("continuous", &Rigidbody::continuous)
      .Add("drag", &Rigidbody::drag)
      .Add("angularDrag", &Rigidbody::angularDrag)
      .Add("debris", &Rigidbody::debris)
      .Check([](Rigidbody& r, std::vector<std::string>& p) {
        // Written as a negated comparison so that NaN is refused along with 0 and negatives.
        if (!(r.mass > 0.f)) p.push_back("mass: must be above 0 (kilograms)");
        if (r.drag < 0.f) p.push_back("drag: must not be negative");
        if (r.angularDrag < 0.f) p.push_back("angularDrag: must not be negative");
        // Masking out the known bits leaves only foreign ones; 0, no freezing, passes.
        if (r.constraints & ~FreezeAll) p.push_back("constraints: unknown freeze bits");
      });
}

void BoxCollider::Describe(Fields<BoxCollider>& f) {
  f.Add("size", &BoxCollider::size)
      .Add("center", &BoxCollider::center)
      .Add("isTrigger", &BoxCollider::isTrigger)
      .Check([](BoxCollider& b, std::vector<std::string>& p) {
        // One flat side is enough to fail: 1 x 0 x 1 is reported, once for the whole size.
        if (!(b.size.x > 0.f && b.size.y > 0.f && b.size.z > 0.f)) p.push_back("size: every side must be above 0");
      });
}

void ConvexCollider::Describe(Fields<ConvexCollider>& f) {
  f.Add("points", &ConvexCollider::points)
      .Add("isTrigger", &ConvexCollider::isTrigger)
      .Check([](ConvexCollider& c, std::vector<std::string>& p) {
        // Three points span at most a triangle, which has no volume. Only the count is tested
        // here.
        if (c.points.size() < 4) p.push_back("points: a convex hull needs at least 4 points");
      });
}

// Registration happens when this is called, not at static initialisation; a new component kind
// needs its own line here.
void RegisterPhysicsComponents() {
  Registry::Get().Register<Rigidbody>();
  Registry::Get().Register<BoxCollider>();
  Registry::Get().Register<ConvexCollider>();
}

}  // namespace sr
