// Level goal: one completion per level copy, and none without a flow controller.
#include "shell/LevelGoal.h"

#include "shell/GameplayScript_Handler.h"

namespace sr {

void LevelGoal::Describe(Fields<LevelGoal>& f) { f.Operation("reached", &LevelGoal::reached); }

void LevelGoal::reached() {
  if (done_ || !GameplayScript_Handler::gsh) return;
  done_ = true;
  // Reached goals leave the level, so nothing of them shows through the complete dialog.
  gameObject().SetActive(false);
  GameplayScript_Handler::gsh->levelFail_CompleteStatusEvent(true);
}

}  // namespace sr
