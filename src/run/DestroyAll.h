// Left-behind sweeper: deletes its own object once it is far enough behind the rig.
#pragma once
#include "platform/core/registry.h"

namespace sr {

class DestroyAll : public Component {
 public:
  static const char* KindName() { return "DestroyAll"; }
  static void Describe(Fields<DestroyAll>& f);

  Ref<GameObject> Cam_Object;  // the camera rig
  float Distance = 20.f;       // units behind the rig before the object goes

  // Waits 2 s of game time, then deletes the object or re-arms the check.
  Routine Search();
  int rest() const { return Rest; }

 protected:
  void Update() override;

 private:
  int Rest = 0;  // 0 no check pending, 1 check pending
};

}  // namespace sr
