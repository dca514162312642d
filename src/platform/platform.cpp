// Registers the platform's own component kinds.
#include "platform/boot.h"
#include "platform/core/registry.h"

namespace sr {
// Declared by hand, so a renamed definition shows up at link time, not compile time.
void RegisterPhysicsComponents();
void RegisterRenderComponents();
void RegisterUiComponents();
void RegisterAudioComponents();
void RegisterAnimComponents();
void RegisterFxComponents();

void RegisterPlatformComponents() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so a repeated or nested call returns without registering a group
  // twice.
  done = true;
  RegisterPhysicsComponents();
  RegisterRenderComponents();
  RegisterUiComponents();
  RegisterAudioComponents();
  RegisterAnimComponents();
  RegisterFxComponents();
}
}  // namespace sr
