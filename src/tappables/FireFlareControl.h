// The flash: a lens flare that, 0.1 s after it first becomes active, fades out frame by frame
// and then switches its own object off.
#pragma once
#include "platform/core/registry.h"

namespace sr {

class FireFlareControl : public Component {
 public:
  static const char* KindName() { return "FireFlareControl"; }
  static void Describe(Fields<FireFlareControl>& f);

  // Brightness lost per rendered frame while fading.
  static constexpr float kFadePerFrame = 0.74f;

  bool pus() const { return Pus; }

 protected:
  void Start() override;
  void Update() override;

 private:
  Routine iStart();

  bool Pus = false;  // the fade is running
};

}  // namespace sr
