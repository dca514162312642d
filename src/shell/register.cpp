/*
 * Makes the shell's component types known to the shared registry in one call, which later calls
 * leave as it is.
 */
#include "shell/register.h"

#include "platform/core/registry.h"
#include "shell/GameplayScript_Handler.h"
#include "shell/LevelGoal.h"
#include "shell/LevelModel_Handler.h"
#include "shell/MainMenuScriptHandler.h"
#include "shell/SelectionStoreHandler.h"
#include "shell/SoundManager.h"
#include "shell/StoreScriptHandler.h"
#include "shell/TimerScript.h"

namespace sr {
void RegisterShellComponents() {
  static bool done = false;
  // A repeated call returns here, so this function hands no type to the registry twice.
  if (done) return;
  done = true;
  Registry& r = Registry::Get();
  r.Register<SoundManager>();
  r.Register<StoreScriptHandler>();
  r.Register<SelectionStoreHandler>();
  r.Register<MainMenuScriptHandler>();
  r.Register<GameplayScript_Handler>();
  r.Register<LevelModel_Handler>();
  r.Register<TimerScript>();
  r.Register<LevelGoal>();
}
}  // namespace sr
