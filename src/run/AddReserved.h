// Reserve pickup: refills the reserve the first time its object is active.
#pragma once
#include "platform/core/registry.h"

namespace sr {

class AddReserved : public Component {
 public:
  static const char* KindName() { return "AddReserved"; }
  static void Describe(Fields<AddReserved>& f);

  int ThisAdd = 30;            // reserve to add
  Ref<GameObject> Cam_Object;  // the camera rig

 protected:
  void Start() override;
};

}  // namespace sr
