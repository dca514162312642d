// Roll trigger: fires on every entry while armed.
#include "run/TriggerOther.h"

#include "run/CamAnim.h"

namespace sr {

void TriggerOther::Describe(Fields<TriggerOther>& f) {
  f.Add("ThisRotation", &TriggerOther::ThisRotation)
      .Required("Cam", &TriggerOther::Cam)
      .Add("Angle", &TriggerOther::Angle)
      .Add("AngleSpeed", &TriggerOther::AngleSpeed);
  f.Check([](TriggerOther& t, std::vector<std::string>& p) {
    if (t.Cam && !t.Cam->GetComponent<CamAnim>()) p.push_back("Cam: object \"" + t.Cam->name() + "\" has no CamAnim");
  });
}

void TriggerOther::OnTriggerEnter(GameObject& other) {
  if (!other.CompareTag("Camera") || !ThisRotation || !Cam) return;
  CamAnim* travel = Cam->GetComponent<CamAnim>();
  if (!travel) return;
  travel->ReservRotate = float(Angle);
  travel->RotateSpeed = AngleSpeed;
  travel->Rotate();
}

}  // namespace sr
