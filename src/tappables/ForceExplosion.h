// A one-shot explosion: a tap frees the body, switches the effector off and the blast on.
#pragma once
#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"

namespace sr {

class ForceExplosion : public Component {
 public:
  static const char* KindName() { return "ForceExplosion"; }
  static void Describe(Fields<ForceExplosion>& f);

  Ref<GameObject> Explosion;             // explosion effect, activated when it fires
  Ref<GameObject> Effector;              // deactivated when it fires
  std::shared_ptr<AudioClip> AudioList;  // played once when it fires

  bool stopped() const { return Stop; }

 protected:
  void OnTap() override;

 private:
  void OnTouchDown();

  bool Stop = false;  // has fired
};

}  // namespace sr
