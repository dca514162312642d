// What holds a rope's body: our physics has no joints, so a hanging body is kept within its
// rope's length of the anchor by a stiff one-sided spring, and the rope's points are laid out
// from the anchor to the body (sagging when slack) for the rope's line to draw.
#pragma once
#include <vector>

#include "platform/core/registry.h"

namespace sr {

class RopeLink : public Component {
 public:
  static const char* KindName() { return "RopeLink"; }
  static void Describe(Fields<RopeLink>& f);

  Ref<GameObject> Anchor;              // where the rope is tied
  float Length = 3.f;                  // rope length, units
  float Stiffness = 80.f;              // pull per unit of stretch, units/s² (per unit)
  float Damping = 3.f;                 // damping of the stretching speed, 1/s
  std::vector<Ref<GameObject>> Points; // laid out from the anchor (first) to the body (last)

 protected:
  void FixedUpdate() override;
  void LateUpdate() override;
};

}  // namespace sr
