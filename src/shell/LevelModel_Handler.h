// Describes one level template of the template gameplay scene: its objective, its cut scene
// and the time on its countdown.
#pragma once
#include <string>
#include <vector>

#include "platform/core/registry.h"

namespace sr {

class TimerScript;

class LevelModel_Handler : public Component {
 public:
  static const char* KindName() { return "LevelModel_Handler"; }
  static void Describe(Fields<LevelModel_Handler>& f);

  std::string primaryObjective;                  // text of the objective dialog
  std::vector<std::string> secondaryObjectives;  // kept with the level; nothing reads them
  bool containsCutScene = false;                 // the level opens with a cut scene
  bool skipCutScene = false;                     // the cut scene was skipped
  float cutSceneDuration = 0.f;                  // seconds (scaled)
  SceneEvent onCutSceneEndEvent;                 // invoked when the cut scene ends or is skipped
  float timeAloted = 60.f;                       // seconds on the level's countdown
  Ref<TimerScript> timerScript;                  // the level's countdown; required

  void skipCutSceneHandler();
  // The cut-scene routine, started by the flow controller.
  Routine cutSceneCalled();

 protected:
  void Start() override;

 private:
  void EndCutScene();
};

}  // namespace sr
