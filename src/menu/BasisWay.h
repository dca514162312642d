// The level menu's page indicator: fades out, jumps to the new page's slot, fades back in.
#pragma once
#include <vector>

#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class BasisWay : public Component {
 public:
  static const char* KindName() { return "BasisWay"; }
  static void Describe(Fields<BasisWay>& f);

  Ref<Image> SpritesBase;            // the indicator image that moves between slots
  float GoInNew = 0.f;               // slot to move to; written by an arrow
  std::vector<float> PointPosition;  // local x of each slot, by page
  int Process = 0;                   // 0 idle, 1 fading out, 2 fading in

  // Starts a fade-out and jump to GoInNew; the scene may bind it.
  void ResetPosition() { Process = 1; }

 protected:
  void FixedUpdate() override;
};

}  // namespace sr
