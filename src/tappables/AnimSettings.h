// The animation trigger: a tap stops the object's own animation, plays a sound and may start a
// named clip on another object. It works once.
#pragma once
#include <memory>

#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/registry.h"

namespace sr {

class AnimSettings : public Component {
 public:
  static const char* KindName() { return "AnimSettings"; }
  static void Describe(Fields<AnimSettings>& f);

  bool AnimNew = false;                     // also start AnimPlay on ObjParent
  std::shared_ptr<AnimationClip> AnimPlay;  // started by its name on ObjParent's player
  Ref<GameObject> ObjParent;                // carries the player for AnimPlay; read only with AnimNew
  std::shared_ptr<AudioClip> Sound;         // played once by the tap

  bool one() const { return One; }

 protected:
  void OnTap() override;

 private:
  void Doing();

  bool One = true;  // false once the tap has acted
};

}  // namespace sr
