/*
 * Works in two stages joined by Do: the first tap runs Doing, which stops the animation, throws
 * the body and sets Do to 1, and from then on FixedUpdate shrinks the box and dims the glow. Do is
 * not set back, so the tests in FixedUpdate go on running after the end scale is reached and
 * simply fail.
 */
#include "tappables/ScaleBox.h"

#include "platform/anim/animation.h"
#include "platform/physics/rigidbody.h"
#include "tappables/Needs.h"
#include "common/scene_bits.h"

namespace sr {

void ScaleBox::Describe(Fields<ScaleBox>& f) {
  f.Required("Glow", &ScaleBox::Glow)
      .Add("ScaleEnd", &ScaleBox::ScaleEnd)
      .Add("speedScale", &ScaleBox::speedScale)
      .Add("speedParticle", &ScaleBox::speedParticle)
      .Add("AddForce", &ScaleBox::AddForce)
      .Add("AddRotation", &ScaleBox::AddRotation)
      .Asset("Sound", &ScaleBox::Sound, "sound", true)
      .Check([](ScaleBox& c, std::vector<std::string>& p) { CheckCarries<Rigidbody, AudioSource>(c, p); });
}

void ScaleBox::OnTap() { Doing(); }

void ScaleBox::Doing() {
  if (!One) return;
  Do = 1;
  if (auto* anim = GetComponent<Animation>()) anim->Stop();
  if (auto* body = GetComponent<Rigidbody>()) {
    body->SetKinematic(false);
    body->SetVelocity(AddForce);
    body->SetAngularVelocity(AddRotation);
  }
  if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(Sound, run::EffectsVolume(gameObject()));
  One = false;
}

void ScaleBox::FixedUpdate() {
  if (Do != 1) return;
  // Each axis is read afresh and lowered on its own; nothing is clamped, so the last step may
  // end just below the end value.
  Transform& t = transform();
  Vec3 s = t.localScale();
  // With ScaleEnd.x 0.5 and speedScale 0.2, an x of 1 goes to 0.8, 0.6 and 0.4, then stays there.
  if (s.x > ScaleEnd.x) t.SetLocalScale(Vec3(s.x - speedScale, s.y, s.z));
  s = t.localScale();
  if (s.y > ScaleEnd.y) t.SetLocalScale(Vec3(s.x, s.y - speedScale, s.z));
  s = t.localScale();
  if (s.z > ScaleEnd.z) t.SetLocalScale(Vec3(s.x, s.y, s.z - speedScale));
  if (ParticleSystem* glow = Glow.get()) {
    // Speed and size are tested apart, so the smaller one stops first while the other goes on
    // falling.
    if (glow->startSpeed > 0.f) glow->startSpeed -= speedParticle;
    if (glow->startSize > 0.f) glow->startSize -= speedParticle;
  }
}

}  // namespace sr
