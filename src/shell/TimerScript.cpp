// Level countdown. It takes off the scaled time that passed on the step clock since its
// previous cycle, so its length does not depend on the frame rate; the offer ring fills per
// rendered frame and stands still while the world is paused (an ad on screen).
#include "shell/TimerScript.h"

#include <cmath>
#include <cstdio>

#include "ads/AdsManagerHandler.h"
#include "platform/core/world.h"
#include "shell/GameplayScript_Handler.h"
#include "shell/LevelModel_Handler.h"

namespace sr {

void TimerScript::Describe(Fields<TimerScript>& f) {
  f.Add("timerText", &TimerScript::timerText)
      .Add("time", &TimerScript::time)
      .Add("stopTimer", &TimerScript::stopTimer)
      .Add("stopSpinner", &TimerScript::stopSpinner);
}

std::string TimerScript::Label(float seconds) {
  // Rounded to whole seconds before the split, so 59.6 s reads 01:00 and never 00:60.
  long total = seconds > 0.f ? std::lround(double(seconds)) : 0;
  long minutes = total / 60;
  long secs = total % 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "Time Left: %02ld:%02ld", minutes, secs);
  return buf;
}

void TimerScript::OnEnable() {
  // The reward event is class-wide: every rewarded video reaches us, so OnReward acts only
  // while our own offer is up.
  AdsManagerHandler::onRewardedAdShown.Subscribe(*this, [this] { OnReward(); });
}

void TimerScript::OnDisable() { AdsManagerHandler::onRewardedAdShown.Unsubscribe(*this); }
void TimerScript::OnDestroy() { AdsManagerHandler::onRewardedAdShown.Unsubscribe(*this); }

void TimerScript::Start() { StartCoundownTimer(); }

void TimerScript::StartCoundownTimer() {
  StopRoutine("StartCoundownTimer");
  lastCycleMicros_ = world().time().stepMicros;
  StartRoutine("StartCoundownTimer", Countdown());
}

Routine TimerScript::Countdown() {
  while (!stopTimer) {
    int64_t now = world().time().stepMicros;
    time -= float(double(now - lastCycleMicros_) / 1e6);
    lastCycleMicros_ = now;
    co_await WaitSeconds{0.01f};
    if (timerText) {
      timerText->text = Label(time);
      if (time < 10.f) timerText->color = Color{1.f, 0.f, 0.f, 1.f};
    }
  }
}

void TimerScript::LateUpdate() {
  GameplayScript_Handler* flow = GameplayScript_Handler::gsh.get();
  if (time <= 0.5f && !stopTimer) {
    stopTimer = true;
    if (flow && flow->rewardedAd) flow->rewardedAd->SetActive(true);
  }
  if (!stopTimer || stopSpinner || !flow || !flow->spinnerImage) return;
  flow->spinnerImage->fillAmount += 0.004f;
  if (flow->spinnerImage->fillAmount > 0.99f) {
    flow->levelFail_CompleteStatusEvent(false);
    gameObject().SetActive(false);
  }
}

void TimerScript::OnReward() {
  GameplayScript_Handler* flow = GameplayScript_Handler::gsh.get();
  if (!flow || !stopTimer || stopSpinner || !flow->offerShowing() || flow->returnLevelModelHandler() == nullptr ||
      flow->returnLevelModelHandler()->timerScript.get() != this)
    return;
  flow->HandleonRewardedVideoViewedSuccessfull();
}

}  // namespace sr
