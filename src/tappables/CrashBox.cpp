/*
 * Breaks a box once, by one of two triggers that exclude each other. OnTap and OnCollisionEnter
 * both lead to DoingAll, but ExplosionNoCollider lets only one of them through, and LoopNon makes
 * a later trigger do nothing.
 */
#include "tappables/CrashBox.h"

#include "platform/anim/animation.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "tappables/Needs.h"

namespace sr {

void CrashBox::Describe(Fields<CrashBox>& f) {
  f.Add("ExplosionNoCollider", &CrashBox::ExplosionNoCollider)
      .Add("NoRotationRandom", &CrashBox::NoRotationRandom)
      .Add("Effect_to", &CrashBox::Effect_to)
      .Add("Effect_after", &CrashBox::Effect_after)
      .Required("PrefabShards", &CrashBox::PrefabShards)
      .Asset("AudioSound", &CrashBox::AudioSound, "sound")
      .Asset("AudioSoundNoGravity", &CrashBox::AudioSoundNoGravity, "sound")
      .Check([](CrashBox& c, std::vector<std::string>& p) {
        CheckShatterSounds(c.AudioSound, c.AudioSoundNoGravity, p);
        CheckCarries<AudioSource, Rigidbody, BoxCollider, MeshRenderer>(c, p);
      });
}

void CrashBox::Start() {
  if (!NoRotationRandom) RandomQuarterTurn(*this);
}

void CrashBox::OnTap() {
  if (ExplosionNoCollider) DoingAll();
}

void CrashBox::OnCollisionEnter(GameObject& other) {
  // The flag first: a tap box never even looks at what hit it.
  if (ExplosionNoCollider) return;
  // A contact without this tag, however hard, leaves the box whole.
  if (other.CompareTag("Badly")) DoingAll();
}

void CrashBox::DoingAll() {
  if (!LoopNon) return;
  PlayShatterSound(*this, AudioSound, AudioSoundNoGravity);
  if (auto* anim = GetComponent<Animation>()) anim->Stop();
  if (Effect_to) Effect_to->SetActive(false);
  if (Effect_after) Effect_after->SetActive(true);
  FreezeAndHide(gameObject());
  // The pieces are the scene's own object, not a copy, so two boxes that point at the same one
  // would share it.
  if (PrefabShards) PrefabShards->SetActive(true);
  LoopNon = false;
}

}  // namespace sr
