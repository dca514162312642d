// The breakable box: shatters on a tap or on an obstacle's hit (one flag chooses), showing a
// broken version that already waits, hidden, in the scene.
#pragma once
#include "platform/core/registry.h"
#include "tappables/Shatter.h"

namespace sr {

class CrashBox : public Component {
 public:
  static const char* KindName() { return "CrashBox"; }
  static void Describe(Fields<CrashBox>& f);

  bool ExplosionNoCollider = false;  // true: a tap shatters it; false: an obstacle's hit does
  bool NoRotationRandom = false;     // true: no random turn at start
  Ref<GameObject> Effect_to;         // effect while whole; deactivated on shatter
  Ref<GameObject> Effect_after;      // effect activated on shatter
  Ref<GameObject> PrefabShards;      // broken version, placed inactive in the scene; activated
  ClipList AudioSound;               // shatter sounds under gravity, at least one
  ClipList AudioSoundNoGravity;      // shatter sounds under weak or no gravity, at least one

  bool loopNon() const { return LoopNon; }

 protected:
  void Start() override;
  void OnTap() override;
  void OnCollisionEnter(GameObject& other) override;

 private:
  void DoingAll();

  bool LoopNon = true;  // whole; false after the shatter
};

}  // namespace sr
