/*
 * Turns a tap, or a hit by an object tagged "Badly", whichever BlocCollision selects, into a
 * firing that hands the body to physics and then runs the armed modes in turn: carry push, launch,
 * explosion. The launch and the explosion disarm themselves, while carry mode stays armed so that
 * repeated firings add up. Update ends carry mode once the camera rig is beyond TakeEndPosition.
 * DoingAll and Update share the mode flags, so the order of the blocks matters.
 */
#include "tappables/Force.h"

#include "platform/anim/animation.h"
#include "platform/physics/rigidbody.h"
#include "tappables/Needs.h"
#include "common/scene_bits.h"

namespace sr {

namespace {
bool HasClip(const std::vector<std::shared_ptr<AudioClip>>& list, int i) {
  return i >= 0 && size_t(i) < list.size() && list[size_t(i)];
}
}  // namespace

void Force::Describe(Fields<Force>& f) {
  f.Add("BlocCollision", &Force::BlocCollision)
      .Required("ConParent", &Force::ConParent)
      .Add("ForceAdd", &Force::ForceAdd)
      .Add("ForceVel", &Force::ForceVel)
      .Add("ForceRot", &Force::ForceRot)
      .Add("ExplosionAdd", &Force::ExplosionAdd)
      .Add("Explosion", &Force::Explosion)
      .Add("FxAdd", &Force::FxAdd)
      .Add("Fx", &Force::Fx)
      .Add("RotationAdd", &Force::RotationAdd)
      .Add("RotationSpeed", &Force::RotationSpeed)
      .Asset("AudioList", &Force::AudioList, "sound")
      .Add("OncePlay", &Force::OncePlay)
      .Add("TakeAdd", &Force::TakeAdd)
      .Add("TakeVel", &Force::TakeVel)
      .Add("TakeRot", &Force::TakeRot)
      .Add("TakeEndPosition", &Force::TakeEndPosition)
      .Add("Cam", &Force::Cam)
      .Check([](Force& c, std::vector<std::string>& p) {
        CheckCarries<Rigidbody, AudioSource>(c, p);
        if ((c.TakeAdd || c.ForceAdd) && !HasClip(c.AudioList, c.OncePlay))
          p.push_back("AudioList: needs a clip at OncePlay (" + std::to_string(c.OncePlay) +
                      ") for the push and launch");
        if (c.ExplosionAdd && !HasClip(c.AudioList, 0)) p.push_back("AudioList: needs a clip at 0 for the explosion");
        // The release plays clip 2 and switches Explosion on only inside its FxAdd branch, so
        // carry mode without FxAdd needs neither.
        if (c.TakeAdd && c.FxAdd && !HasClip(c.AudioList, 2))
          p.push_back("AudioList: needs a clip at 2 for the release");
        if (c.TakeAdd && !c.Cam) p.push_back("Cam: carry mode needs the camera rig");
        if (c.ExplosionAdd && !c.Explosion) p.push_back("Explosion: an armed explosion needs its effect object");
        if (c.FxAdd && !c.Fx) p.push_back("Fx: FxAdd needs the standing effect object");
        if (c.TakeAdd && c.FxAdd && !c.Explosion) p.push_back("Explosion: the release with FxAdd needs it");
      });
}

void Force::Start() {
  if (FxAdd && Fx) Fx->SetActive(true);
}

void Force::OnTap() {
  if (!BlocCollision) DoingAll();
}

void Force::OnCollisionEnter(GameObject& other) {
  if (!BlocCollision) return;
  if (other.CompareTag("Badly")) DoingAll();
}

void Force::PlayOnce(int index) {
  auto* source = GetComponent<AudioSource>();
  if (source && HasClip(AudioList, index))
    source->PlayOneShot(AudioList[size_t(index)], run::EffectsVolume(gameObject()));
}

void Force::DoingAll() {
  auto* source = GetComponent<AudioSource>();
  if (source) source->volume = 0.3f;
  if (auto* anim = GetComponent<Animation>()) anim->Stop();
  if (ConParent)
    if (auto* anim = ConParent->GetComponent<Animation>()) anim->Stop();
  auto* body = GetComponent<Rigidbody>();
  // Freed before the velocities below are set, so that physics moves the body from here on.
  if (body) body->SetKinematic(false);
  RotationAdd = false;
  if (TakeAdd) {
    // Adds to the current velocity: with TakeVel (0, 0, 2), two firings from rest give 4 along z
    // if nothing else changes the speed in between.
    if (body) body->SetVelocity(body->velocity() + TakeVel);
    PlayOnce(OncePlay);
  }
  if (ForceAdd) {
    if (body) {
      // Replaces the velocity, so if carry mode is armed too, the push just added is lost in this
      // firing.
      body->SetVelocity(ForceVel);
      body->SetAngularVelocity(ForceRot);
    }
    ForceAdd = false;
    PlayOnce(OncePlay);
  }
  if (ExplosionAdd) {
    if (Explosion) Explosion->SetActive(true);
    if (FxAdd && Fx) Fx->SetActive(false);
    ExplosionAdd = false;
    // Carry pushes read OncePlay, so from the next firing on they play clip 0 as well; the push in
    // this firing has already used the old index.
    OncePlay = 0;
    PlayOnce(0);
  }
}

void Force::Update() {
  if (RotationAdd) transform().Rotate(RotationSpeed);
  // Depends only on the rig's depth, not on an earlier firing. The comparison is strict, so a rig
  // exactly at TakeEndPosition does not release yet.
  if (TakeAdd && !end && Cam && Cam->transform().position().z > TakeEndPosition) {
    end = true;
    TakeAdd = false;
    auto* body = GetComponent<Rigidbody>();
    if (body) {
      // Constraints go first, since a frozen rotation axis would hold back the tumble.
      body->ClearConstraints();
      body->SetAngularVelocity(TakeRot);
    }
    if (FxAdd) {
      if (Fx) Fx->SetActive(false);
      if (Explosion) Explosion->SetActive(true);
      PlayOnce(2);
    }
  }
}

}  // namespace sr
