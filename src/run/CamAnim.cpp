// Camera travel: a kinematic advance along world +z per physics step, plus rolls.
#include "run/CamAnim.h"

#include "platform/core/world.h"
#include "run/SystemKilling.h"

namespace sr {

void CamAnim::Describe(Fields<CamAnim>& f) {
  f.Add("speed", &CamAnim::speed)
      .Add("DoubleSpeed", &CamAnim::DoubleSpeed)
      .Add("OtherDistance", &CamAnim::OtherDistance)
      .Add("AnimSpeed", &CamAnim::AnimSpeed)
      .Add("Go", &CamAnim::Go)
      .Add("ReservRotate", &CamAnim::ReservRotate)
      .Add("RotateSpeed", &CamAnim::RotateSpeed);
}

void CamAnim::Start() {
  if (auto* run = GetComponent<SystemKilling>()) EndDistance = run->MaxDistance;
}

void CamAnim::Rotate() { PuskReserve = 1; }

void CamAnim::FixedUpdate() {
  Transform& t = transform();
  // 1. The advance computed last step; world space, so a rolled rig still flies along +z.
  Vec3 p = t.position();
  t.SetPosition(Vec3(p.x, p.y, p.z + DoubleSpeed));

  // 2. Next advance.
  if (Go) {
    DoubleSpeed = speed;
  } else {
    float frac = (t.position().z + OtherDistance) / EndDistance;
    Cof = frac;
    // Outside (0, 1), NaN included, the curve is read at its start.
    if (!(frac > 0.f && frac < 1.f)) frac = 0.f;
    DoubleSpeed = speed + AnimSpeed.Evaluate(frac);
  }

  // 3. Roll.
  if (PuskReserve == 1) {
    if (ReservRotate > 0.f) {
      t.Rotate(Vec3(0.f, 0.f, RotateSpeed));
      ReservRotate = ReservRotate - RotateSpeed;
    } else {
      PuskReserve = 0;
    }
  }
}

}  // namespace sr
