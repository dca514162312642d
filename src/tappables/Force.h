// The push body: launched, blown up, pushed while carried along, and released into a tumble
// once the camera rig passes a set depth. It may spin in place until it first fires.
#pragma once
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"

namespace sr {

class Force : public Component {
 public:
  static const char* KindName() { return "Force"; }
  static void Describe(Fields<Force>& f);

  bool BlocCollision = false;                         // true: fires on an obstacle's hit, ignores taps; false: on a tap
  Ref<GameObject> ConParent;                          // related object; its animation player stops at each firing
  bool ForceAdd = false;                              // one-shot launch armed
  Vec3 ForceVel{0.f};                                 // launch velocity, units/s
  Vec3 ForceRot{0.f};                                 // launch angular velocity, rad/s
  bool ExplosionAdd = false;                          // one-shot explosion armed
  Ref<GameObject> Explosion;                          // explosion effect; on at the explosion and at the release
  bool FxAdd = false;                                 // the object has a standing effect
  Ref<GameObject> Fx;                                 // standing effect: on at start, off at explosion and release
  bool RotationAdd = false;                           // spin in place every frame until the first firing
  Vec3 RotationSpeed{0.f};                            // the spin, degrees per rendered frame about own x, y, z
  std::vector<std::shared_ptr<AudioClip>> AudioList;  // [OncePlay] push/launch, [0] explosion, [2] release
  int OncePlay = 0;             // AudioList index of the push and launch sound; 0 after the explosion
  bool TakeAdd = false;         // carry mode: every firing adds TakeVel, until the release
  Vec3 TakeVel{0.f};            // velocity added per firing in carry mode, units/s
  Vec3 TakeRot{0.f};            // angular velocity given at the release, rad/s
  float TakeEndPosition = 0.f;  // world z the camera rig must pass for the release
  Ref<GameObject> Cam;          // the camera rig; read only in carry mode

  bool released() const { return end; }

 protected:
  void Start() override;
  void Update() override;
  void OnTap() override;
  void OnCollisionEnter(GameObject& other) override;

 private:
  void DoingAll();
  void PlayOnce(int index);

  bool end = false;  // the release has happened
};

}  // namespace sr
