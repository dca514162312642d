#include "tappables/FireFlareControl.h"

#include "platform/fx/fx.h"

namespace sr {

void FireFlareControl::Describe(Fields<FireFlareControl>& f) {
  (void)f;
}

void FireFlareControl::Start() { StartRoutine("iStart", iStart()); }

Routine FireFlareControl::iStart() {
  co_await WaitSeconds{0.1f};
  Pus = true;
}

void FireFlareControl::Update() {
  if (!Pus) return;
  auto* flare = GetComponent<LensFlare>();
  if (flare && flare->brightness > 0.f) {
    flare->brightness -= kFadePerFrame;
    return;
  }
  gameObject().SetActive(false);
  Pus = false;
}

}  // namespace sr
