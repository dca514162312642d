// The shrinking box: a tap throws it, then it shrinks every physics step towards an end scale
// while its glow dies down.
#pragma once
#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/fx/fx.h"

namespace sr {

class ScaleBox : public Component {
 public:
  static const char* KindName() { return "ScaleBox"; }
  static void Describe(Fields<ScaleBox>& f);

  Ref<ParticleSystem> Glow;          // glow whose start speed and size fall after the tap
  Vec3 ScaleEnd{0.f};                // per axis: local scale at or below which it stops shrinking
  float speedScale = 0.01f;          // taken from each axis still above its end, per physics step
  float speedParticle = 0.01f;       // taken from the glow's start speed and size, per physics step
  Vec3 AddForce{0.f};                // velocity set by the tap, units/s
  Vec3 AddRotation{0.f};             // angular velocity set by the tap, rad/s
  std::shared_ptr<AudioClip> Sound;  // played once by the tap

  int doState() const { return Do; }
  bool one() const { return One; }

 protected:
  void OnTap() override;
  void FixedUpdate() override;

 private:
  void Doing();

  int Do = 0;       // 0 before the tap, 1 shrinking
  bool One = true;  // false once the tap has acted
};

}  // namespace sr
