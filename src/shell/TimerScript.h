// A level's countdown: the label, the more-time offer when the time is up, and the ring that
// fails the level if the offer is not taken.
#pragma once
#include <cstdint>

#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class TimerScript : public Component {
 public:
  static const char* KindName() { return "TimerScript"; }
  static void Describe(Fields<TimerScript>& f);

  Ref<Text> timerText;       // countdown label; the level model sets it from the flow controller
  float time = 1200.f;       // seconds left
  bool stopTimer = false;    // the countdown is stopped
  bool stopSpinner = false;  // the offer ring is frozen

  // Starts (or restarts) the countdown routine; one chain at a time.
  void StartCoundownTimer();
  // "Time Left: MM:SS" for `seconds`, as the label shows it.
  static std::string Label(float seconds);

 protected:
  void OnEnable() override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  Routine Countdown();
  void OnReward();

  int64_t lastCycleMicros_ = 0;  // step clock at the previous cycle
};

}  // namespace sr
