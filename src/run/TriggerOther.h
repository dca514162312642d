// Roll trigger: asks the camera travel to roll the rig.
#pragma once
#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"

namespace sr {

class TriggerOther : public Component {
 public:
  static const char* KindName() { return "TriggerOther"; }
  static void Describe(Fields<TriggerOther>& f);

  bool ThisRotation = true;          // armed
  Ref<GameObject> Cam;               // the camera rig
  int Angle = 90;                    // degrees to roll
  float AngleSpeed = 3.f;            // degrees per physics step (must be positive)
  std::shared_ptr<AudioClip> Sound;  // the roll's swell, on the rig's audio player

 protected:
  void OnTriggerEnter(GameObject& other) override;
};

}  // namespace sr
