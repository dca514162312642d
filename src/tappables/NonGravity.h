// A floating body for rooms without gravity: launched once when it first becomes active, and
// pushed once more by a tap.
#pragma once
#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"

namespace sr {

class NonGravity : public Component {
 public:
  static const char* KindName() { return "NonGravity"; }
  static void Describe(Fields<NonGravity>& f);

  bool ForceAdd = false;             // launch at first activation armed
  Vec3 ForceVel{0.f};                // velocity set by that launch, units/s
  Vec3 ForceRot{0.f};                // angular velocity set by that launch, rad/s
  std::shared_ptr<AudioClip> Sound;  // played once by the push; may be unset
  Vec3 ForceVelDoing{0.f};           // velocity added by the push, units/s
  Vec3 ForceRotDoing{0.f};           // angular velocity added by the push, rad/s

  // What a tap does; a scene may bind it to a touch event.
  void OnTouchDown();
  bool oneDoing() const { return OneDoing; }

 protected:
  void Start() override;
  void OnTap() override;

 private:
  void Doing();

  bool OneDoing = false;  // the push has happened
};

}  // namespace sr
