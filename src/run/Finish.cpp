// Finish trigger: stops the run, saves progress and distance, brakes the rig to its rest
// point, then fades in the finish table and asks the star rating for the stars.
#include "run/Finish.h"

#include "platform/services/quote.h"
#include "platform/core/world.h"
#include "run/CamAnim.h"
#include "run/Stars.h"
#include "run/SystemKilling.h"
#include "common/scene_bits.h"

namespace sr {

using namespace run;

void Finish::Describe(Fields<Finish>& f) {
  f.Required("CamObject", &Finish::CamObject)
      .Required("EndFon", &Finish::EndFon)
      .Required("PauseButton", &Finish::PauseButton)
      .Required("Fon1", &Finish::Fon1)
      .Required("Fon2", &Finish::Fon2)
      .Add("ReserveDist", &Finish::ReserveDist)
      .Required("Table", &Finish::Table)
      .Required("TableAll", &Finish::TableAll)
      .Required("Salut", &Finish::Salut)
      .Required("Music", &Finish::Music)
      .Add("NewAssembleL", &Finish::NewAssembleL)
      .Add("AssembleName", &Finish::AssembleName)
      .Add("ResetFloatAdd", &Finish::ResetFloatAdd)
      .Asset("SoundFinish", &Finish::SoundFinish, "sound");
  f.Check([](Finish& fin, std::vector<std::string>& p) {
    NeedOn<AudioSource>(fin.Music, "Music", p);
    if (fin.CamObject && !fin.CamObject->GetComponent<Stars>())
      p.push_back("CamObject: object " + QuoteName(fin.CamObject->name()) + " has no Stars");
  });
}

// ResetFloatAdd is not counted here, so this object must still stand at its unshifted z; braking
// later divides by the result.
void Finish::Start() { Dist = ReserveDist - transform().position().z; }

void Finish::OnTriggerEnter(GameObject& other) {
  if (!other.CompareTag("Camera")) return;
  if (EndFon && EndFon->activeInHierarchy()) return;
  if (!CamObject) return;
  if (auto* run = CamObject->GetComponent<SystemKilling>()) run->SetEnabled(false);
  if (auto* travel = CamObject->GetComponent<CamAnim>()) travel->SetEnabled(false);
  PlayOnce(*CamObject, SoundFinish);
  SetActive(PauseButton, false);
  SetActive(Fon1, false);
  SetActive(Fon2, false);
  process = 1;

  Prefs& prefs = world().prefs();
  // Progress only ever rises; the distance is replaced on every finish.
  if (prefs.GetInt("AssembleL", 0) < NewAssembleL) prefs.SetInt("AssembleL", NewAssembleL);
  storedDistance_ = Truncate(CamObject->transform().position().z + ResetFloatAdd);
  prefs.SetInt(AssembleName, storedDistance_);
  // A finished level must survive a power cut as well as a crash.
  prefs.Checkpoint();

  if (AudioSource* music = AudioOf(Music)) DeltaVolume = 1.f - music->volume;
}

void Finish::FixedUpdate() {
  if (process == 1) {
    if (!CamObject) return;
    Transform& rig = CamObject->transform();
    float ownZ = transform().position().z;
    float rigZ = rig.position().z;

    AudioSource* music = AudioOf(Music);
    // The ratio is the share of the way still left. From volume 0.6, DeltaVolume is 0.4, so
    // silence comes with 60% of the way done.
    if (music && music->volume > 0.f)
      music->volume = (ReserveDist - rigZ - ResetFloatAdd) / (ReserveDist - ownZ - ResetFloatAdd) - DeltaVolume;

    // Each step closes the share 1 / Dist of what is left to the rest point.
    if (ReserveDist > rigZ + ResetFloatAdd) {
      // Units per physics step, not per second: 1 at the trigger, 0.5 half way. The offset cancels
      // out of rigZ - ownZ when both were shifted alike.
      Speed = (100.f - (rigZ - ownZ) * 100.f / Dist) / 100.f;
      Vec3 p = rig.position();
      rig.SetPosition(Vec3(p.x, p.y, p.z + Speed));
    }

    // Steps that shrink with the distance left never quite arrive, so less than 1.5 units short
    // counts as stopped. The table starts fading in this same step.
    if (ReserveDist < ResetFloatAdd + (rig.position().z + 1.5f)) {
      SetActive(Salut, true);
      SetActive(TableAll, true);
      process = 2;
    } else {
      return;
    }
  }
  if (process == 2) {
    if (Table->color.a < 1.f) {
      Table->color.a = Table->color.a + 0.05f;
      Table->fillAmount = Table->fillAmount + 0.05f;
    } else {
      // Leaving process 2 keeps the next step from repeating FinishCall, which overwrites the hit
      // budget with the stars: 5 hits give 3, and a second call would turn 3 into 2.
      process = 3;
      if (CamObject)
        if (auto* stars = CamObject->GetComponent<Stars>()) stars->FinishCall();
    }
  }
}

}  // namespace sr
