/*
 * Fires once on a tap: OnTap leads to OnTouchDown, which swaps the effector for the explosion
 * effect, hands the body to physics and plays the clip, after which Stop turns every later tap
 * away.
 */
#include "tappables/ForceExplosion.h"

#include "platform/anim/animation.h"
#include "platform/physics/rigidbody.h"
#include "tappables/Needs.h"
#include "common/scene_bits.h"

namespace sr {

void ForceExplosion::Describe(Fields<ForceExplosion>& f) {
  f.Required("Explosion", &ForceExplosion::Explosion)
      .Required("Effector", &ForceExplosion::Effector)
      .Asset("AudioList", &ForceExplosion::AudioList, "sound", true)
      .Check([](ForceExplosion& c, std::vector<std::string>& p) { CheckCarries<Rigidbody, AudioSource>(c, p); });
}

void ForceExplosion::OnTap() { OnTouchDown(); }

void ForceExplosion::OnTouchDown() {
  if (Stop) return;
  // Each part is looked up and skipped on its own, so an absent one does not hold back the rest.
  if (Effector) Effector->SetActive(false);
  if (auto* body = GetComponent<Rigidbody>()) body->SetKinematic(false);
  if (Explosion) Explosion->SetActive(true);
  // Switched off, not merely stopped: it must not start again by itself.
  if (auto* anim = GetComponent<Animation>()) anim->SetEnabled(false);
  if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(AudioList, run::EffectsVolume(gameObject()));
  Stop = true;
}

}  // namespace sr
