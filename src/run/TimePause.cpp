// Delayed activator.
#include "run/TimePause.h"

#include "platform/core/world.h"

namespace sr {

void TimePause::Describe(Fields<TimePause>& f) {
  f.Add("TimeActive", &TimePause::TimeActive).Required("ObjectActive", &TimePause::ObjectActive);
}

void TimePause::Start() { StartRoutine("iStart", iStart()); }

// The target is tested after the wait, not before it, because the object may have gone while the
// seconds passed.
Routine TimePause::iStart() {
  co_await WaitSeconds{TimeActive};
  if (ObjectActive) ObjectActive->SetActive(true);
}

}  // namespace sr
