/*
 * Waits in a routine, then lets Update dim the flare and switch the object off; Pus links the two.
 */
#include "tappables/FireFlareControl.h"

#include "platform/fx/fx.h"
#include "tappables/Needs.h"

namespace sr {

void FireFlareControl::Describe(Fields<FireFlareControl>& f) {
  f.Check([](FireFlareControl& c, std::vector<std::string>& p) { CheckCarries<LensFlare>(c, p); });
}

void FireFlareControl::Start() { StartRoutine("iStart", iStart()); }

Routine FireFlareControl::iStart() {
  co_await WaitSeconds{0.1f};
  Pus = true;
}

void FireFlareControl::Update() {
  if (!Pus) return;
  auto* flare = GetComponent<LensFlare>();
  // A brightness of 2 goes to 1.26, 0.52 and -0.22, and the fourth frame switches the object off.
  if (flare && flare->brightness > 0.f) {
    flare->brightness -= kFadePerFrame;
    return;
  }
  gameObject().SetActive(false);
  Pus = false;
}

}  // namespace sr
