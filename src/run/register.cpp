/*
 * Hands the run's component types to the one shared Registry, so a scene's components can be
 * described and created through it. All the work sits in one function, guarded by a static flag
 * that lets only the first call through. A new run component needs both its include and its own
 * Register line here.
 */
#include "run/register.h"

#include "platform/core/registry.h"
#include "run/AddReserved.h"
#include "run/Badly.h"
#include "run/CamAnim.h"
#include "run/ControlAll.h"
#include "run/DemoDriver.h"
#include "run/DestroyAll.h"
#include "run/DestroyRoom.h"
#include "run/Finish.h"
#include "run/OpenWorld.h"
#include "run/PauseGame.h"
#include "run/ResetFloat.h"
#include "run/StartPanel.h"
#include "run/Stars.h"
#include "run/SystemKilling.h"
#include "run/TimePause.h"
#include "run/TriggerOther.h"

namespace sr {
void RegisterRunComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry& r = Registry::Get();
  r.Register<SystemKilling>();
  r.Register<DemoDriver>();  // the demo scene's driver
  r.Register<CamAnim>();
  r.Register<Badly>();
  r.Register<Stars>();
  r.Register<ResetFloat>();
  r.Register<DestroyRoom>();
  r.Register<DestroyAll>();
  r.Register<TriggerOther>();
  r.Register<AddReserved>();
  r.Register<OpenWorld>();
  r.Register<ControlAll>();
  r.Register<Finish>();
  r.Register<StartPanel>();
  r.Register<PauseGame>();
  r.Register<TimePause>();
}
}  // namespace sr
