// Delayed activator: activates an object after some seconds of game time.
#pragma once
#include "platform/core/registry.h"

namespace sr {

class TimePause : public Component {
 public:
  static const char* KindName() { return "TimePause"; }
  static void Describe(Fields<TimePause>& f);

  float TimeActive = 1.f;        // seconds of scaled time to wait
  Ref<GameObject> ObjectActive;  // activated after the wait

  Routine iStart();

 protected:
  void Start() override;
};

}  // namespace sr
