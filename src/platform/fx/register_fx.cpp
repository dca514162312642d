// Registers this module's component kinds and asset loaders.
#include "platform/core/registry.h"
#include "platform/fx/fx.h"

namespace sr {
void RegisterFxComponents() {
  auto& r = Registry::Get();
  r.Register<ParticleSystem>();
  r.Register<LineRenderer>();
  r.Register<LensFlare>();
}
}  // namespace sr
