// Roll trigger: fires on every entry while armed.
#include "run/TriggerOther.h"

#include "platform/services/quote.h"
#include "run/CamAnim.h"
#include "common/scene_bits.h"

namespace sr {

void TriggerOther::Describe(Fields<TriggerOther>& f) {
  f.Add("ThisRotation", &TriggerOther::ThisRotation)
      .Required("Cam", &TriggerOther::Cam)
      .Add("Angle", &TriggerOther::Angle)
      .Add("AngleSpeed", &TriggerOther::AngleSpeed)
      .Asset("Sound", &TriggerOther::Sound, "sound");
  f.Check([](TriggerOther& t, std::vector<std::string>& p) {
    if (t.Cam && !t.Cam->GetComponent<CamAnim>())
      p.push_back("Cam: object " + QuoteName(t.Cam->name()) + " has no CamAnim");
    // The rig carries the player: the swell comes from where the listener is.
    if (t.Sound && t.Cam && !t.Cam->GetComponent<AudioSource>())
      p.push_back("Sound: object " + QuoteName(t.Cam->name()) + " has no AudioSource to play it");
  });
}

void TriggerOther::OnTriggerEnter(GameObject& other) {
  if (!other.CompareTag("Camera") || !ThisRotation || !Cam) return;
  CamAnim* travel = Cam->GetComponent<CamAnim>();
  if (!travel) return;
  travel->ReservRotate = float(Angle);
  travel->RotateSpeed = AngleSpeed;
  travel->Rotate();
  run::PlayOnce(*Cam, Sound);
}

}  // namespace sr
