// Long-lived single instances (the ads manager, the wallet, the sound manager): the first one
// claims the class-wide reference and survives scene loads; a later copy deletes its own object.
#pragma once
#include "platform/core/ref.h"
#include "platform/core/world.h"

namespace sr {

// Claims `slot` for `self` when it is empty. Keeping an object across loads keeps its whole
// root, so each manager must sit on a root object of its own, or it drags its scene's
// neighbours along. A later copy asks for its own object's deletion (at the end of the frame)
// and gets false: it should then do nothing more, so that it cannot repeat the first one's
// start-up work (a second consent dialog, a second subscription).
template <class T>
bool ClaimSingleInstance(Ref<T>& slot, T& self) {
  if (slot.get() == &self) return true;
  if (!slot) {
    slot = &self;
    self.world().DontDestroyOnLoad(self.gameObject());
    return true;
  }
  self.world().Destroy(self.gameObject());
  return false;
}

}  // namespace sr
