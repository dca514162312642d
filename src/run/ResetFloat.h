// Recentring trigger: moves the room root and the rig back, and hands the offset to the run.
#pragma once
#include "platform/core/registry.h"

namespace sr {

class ResetFloat : public Component {
 public:
  static const char* KindName() { return "ResetFloat"; }
  static void Describe(Fields<ResetFloat>& f);

  Ref<GameObject> ObjectCam;    // the camera rig
  Ref<GameObject> ObjectRooms;  // the room root
  float DeleteFloat = 0.f;      // shift distance, units
  Ref<GameObject> FinishSend;   // carries the Finish trigger

 protected:
  void OnTriggerEnter(GameObject& other) override;
};

}  // namespace sr
