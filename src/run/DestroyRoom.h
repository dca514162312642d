// Room switch: deletes the room behind and activates the next one.
#pragma once
#include "platform/core/registry.h"

namespace sr {

class DestroyRoom : public Component {
 public:
  static const char* KindName() { return "DestroyRoom"; }
  static void Describe(Fields<DestroyRoom>& f);

  Ref<GameObject> ThisRoom;  // room to delete
  Ref<GameObject> NextRoom;  // room to activate (unless Last)
  bool Last = false;         // final switch: nothing to activate

 protected:
  void OnTriggerEnter(GameObject& other) override;
};

}  // namespace sr
