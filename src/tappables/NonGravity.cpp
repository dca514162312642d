/*
 * Gives a rigidbody two separate kicks: a launch in Start when ForceAdd is armed, and a single
 * push from Doing, reached by a tap or by the scene operation OnTouchDown. The launch sets the
 * velocities, while the push adds to whatever the body has by then, so its drift carries on.
 */
#include "tappables/NonGravity.h"

#include "platform/audio/audio.h"
#include "platform/physics/rigidbody.h"
#include "tappables/Needs.h"
#include "common/scene_bits.h"

namespace sr {

void NonGravity::Describe(Fields<NonGravity>& f) {
  f.Add("ForceAdd", &NonGravity::ForceAdd)
      .Add("ForceVel", &NonGravity::ForceVel)
      .Add("ForceRot", &NonGravity::ForceRot)
      .Asset("Sound", &NonGravity::Sound, "sound")
      .Add("ForceVelDoing", &NonGravity::ForceVelDoing)
      .Add("ForceRotDoing", &NonGravity::ForceRotDoing)
      .Operation("OnTouchDown", &NonGravity::OnTouchDown)
      .Check([](NonGravity& c, std::vector<std::string>& p) {
        CheckCarries<Rigidbody>(c, p);
        if (c.Sound) CheckCarries<AudioSource>(c, p);
      });
}

void NonGravity::Start() {
  if (!ForceAdd) return;
  if (auto* body = GetComponent<Rigidbody>()) {
    body->SetKinematic(false);
    body->SetVelocity(ForceVel);
    body->SetAngularVelocity(ForceRot);
  }
  ForceAdd = false;
}

void NonGravity::OnTap() { Doing(); }

void NonGravity::OnTouchDown() { Doing(); }

void NonGravity::Doing() {
  // Both entry points share this flag, so a tap that also raises a bound touch event pushes once.
  if (OneDoing) return;
  OneDoing = true;
  if (auto* body = GetComponent<Rigidbody>()) {
    // Needed here too, because with ForceAdd false Start leaves the body as the scene set it.
    body->SetKinematic(false);
    body->SetVelocity(body->velocity() + ForceVelDoing);
    body->SetAngularVelocity(body->angularVelocity() + ForceRotDoing);
  }
  if (Sound)
    if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(Sound, run::EffectsVolume(gameObject()));
}

}  // namespace sr
