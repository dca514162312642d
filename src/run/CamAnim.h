// Camera travel: moves the rig along world +z each physics step and rolls it on request.
#pragma once
#include "platform/core/registry.h"

namespace sr {

class CamAnim : public Component {
 public:
  static const char* KindName() { return "CamAnim"; }
  static void Describe(Fields<CamAnim>& f);

  float speed = 0.2f;         // base advance per physics step, units; lowered at game over
  float DoubleSpeed = 0.2f;   // advance of the next step (start value from the scene)
  float OtherDistance = 0.f;  // recentring offset, written by the recentring trigger
  AnimationCurve AnimSpeed;   // extra advance per step over the course fraction
  bool Go = true;             // true: advance = speed; false: speed + AnimSpeed(t)
  float ReservRotate = 0.f;   // degrees of roll still to do; written by the roll trigger
  float RotateSpeed = 0.f;    // degrees of roll per physics step; written by the roll trigger

  // Starts (or continues with new values) a roll.
  void Rotate();

  float endDistance() const { return EndDistance; }
  float cof() const { return Cof; }
  int puskReserve() const { return PuskReserve; }

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  float EndDistance = 0.f;  // course length, copied from SystemKilling.MaxDistance at start
  float Cof = 0.f;          // course fraction of the last step, before the range check
  int PuskReserve = 0;      // roll: 0 idle, 1 rolling
};

}  // namespace sr
