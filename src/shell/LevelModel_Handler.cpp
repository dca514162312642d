// Level model: hands its time and the flow controller's label to its timer, and ends the cut
// scene once, whether it runs out or is skipped.
#include "shell/LevelModel_Handler.h"

#include "platform/core/world.h"
#include "shell/GameplayScript_Handler.h"
#include "shell/TimerScript.h"

namespace sr {

// Prepares a level's countdown at start and closes its cut scene, either after a wait or on a
// skip. Start copies the allotted time and the flow controller's label into the timer. The waiting
// routine and the skip handler both lead to EndCutScene and share skipCutScene as their flag.
void LevelModel_Handler::Describe(Fields<LevelModel_Handler>& f) {
  f.Add("primaryObjective", &LevelModel_Handler::primaryObjective)
      .Add("secondaryObjectives", &LevelModel_Handler::secondaryObjectives)
      .Add("containsCutScene", &LevelModel_Handler::containsCutScene)
      .Add("skipCutScene", &LevelModel_Handler::skipCutScene)
      .Add("cutSceneDuration", &LevelModel_Handler::cutSceneDuration)
      .Add("onCutSceneEndEvent", &LevelModel_Handler::onCutSceneEndEvent)
      .Add("timeAloted", &LevelModel_Handler::timeAloted)
      .Required("timerScript", &LevelModel_Handler::timerScript)
      .Operation("skipCutSceneHandler", &LevelModel_Handler::skipCutSceneHandler);
  f.Check([](LevelModel_Handler& m, std::vector<std::string>& p) {
    // The negated comparison reports NaN too, which a plain test for <= 0 would let through.
    if (!(m.timeAloted > 0.f)) p.push_back("timeAloted: must be above 0 seconds");
    if (m.containsCutScene && m.cutSceneDuration < 0.f) p.push_back("cutSceneDuration: must not be negative");
  });
}

void LevelModel_Handler::Start() {
  if (!timerScript) return;
  timerScript->time = timeAloted;
  if (GameplayScript_Handler::gsh) timerScript->timerText = GameplayScript_Handler::gsh->timerText;
}

Routine LevelModel_Handler::cutSceneCalled() {
  co_await WaitSeconds{cutSceneDuration};
  // A skip does not stop the wait: the routine still wakes after cutSceneDuration, and the flag
  // keeps it from ending the scene a second time.
  if (!skipCutScene) EndCutScene();
}

void LevelModel_Handler::skipCutSceneHandler() {
  if (skipCutScene) return;
  skipCutScene = true;
  EndCutScene();
}

void LevelModel_Handler::EndCutScene() {
  // Only the buttons and the objective dialog need a flow controller; the end event fires without
  // one as well.
  if (GameplayScript_Handler* flow = GameplayScript_Handler::gsh.get()) {
    flow->showButtons();
    flow->ObjectiveDialoug();
  }
  onCutSceneEndEvent.Invoke();
}

}  // namespace sr
