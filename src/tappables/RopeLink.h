// What holds a rope's body: our physics has no joints, so before each physics step a hanging
// body that is past its rope's length loses its outward speed and is pulled back (a rope, not
// a spring: it never pushes), and the rope's points are laid out from the anchor to the body,
// sagging when slack, for the rope's line to draw.
#pragma once
#include <vector>

#include "platform/core/registry.h"

namespace sr {

class RopeLink : public Component {
 public:
  static const char* KindName() { return "RopeLink"; }
  static void Describe(Fields<RopeLink>& f);

  Ref<GameObject> Anchor;               // where the rope is tied
  float Length = 3.f;                   // rope length, units
  float Stiffness = 10.f;               // how fast a stretch is taken back, 1/s
  std::vector<Ref<GameObject>> Points;  // laid out from the anchor (first) to the body (last)

 protected:
  void FixedUpdate() override;
  void LateUpdate() override;
};

}  // namespace sr
