// Registers this module's component kinds and asset loaders.
#include "platform/core/registry.h"
#include "platform/render/render.h"

namespace sr {
void RegisterRenderComponents() {
  auto& r = Registry::Get();
  r.Register<Camera>();
  r.Register<MeshRenderer>();
  r.Register<Light>();
}
}  // namespace sr
