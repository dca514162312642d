/*
 * Adds this folder's component kinds to the shared registry, once per process however often it is
 * called.
 */
#include "tappables/register.h"

#include "platform/core/registry.h"
#include "tappables/AnimSettings.h"
#include "tappables/Crash.h"
#include "tappables/CrashBox.h"
#include "tappables/FireFlareControl.h"
#include "tappables/Force.h"
#include "tappables/ForceExplosion.h"
#include "tappables/Lessons.h"
#include "tappables/NonGravity.h"
#include "tappables/RopeLink.h"
#include "tappables/RopeSett.h"
#include "tappables/ScaleBox.h"
#include "tappables/ShardSet.h"

namespace sr {
void RegisterTappablesComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry& r = Registry::Get();
  // A new kind needs a line here and its header included above; Register takes the type alone, so
  // whatever describes the kind must come from the class itself.
  r.Register<Crash>();
  r.Register<CrashBox>();
  r.Register<Force>();
  r.Register<ForceExplosion>();
  r.Register<NonGravity>();
  r.Register<ScaleBox>();
  r.Register<RopeSett>();
  r.Register<AnimSettings>();
  r.Register<FireFlareControl>();
  r.Register<Lessons>();
  r.Register<ShardSet>();
  r.Register<RopeLink>();
}
}  // namespace sr
