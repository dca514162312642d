// Roll trigger: asks the camera travel to roll the rig.
#pragma once
#include "platform/core/registry.h"

namespace sr {

class TriggerOther : public Component {
 public:
  static const char* KindName() { return "TriggerOther"; }
  static void Describe(Fields<TriggerOther>& f);

  bool ThisRotation = true;  // armed
  Ref<GameObject> Cam;       // the camera rig
  int Angle = 90;            // degrees to roll
  float AngleSpeed = 3.f;    // degrees per physics step (must be positive)

 protected:
  void OnTriggerEnter(GameObject& other) override;
};

}  // namespace sr
