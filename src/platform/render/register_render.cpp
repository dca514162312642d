// Registers this module's component kinds and asset loaders.
#include "platform/core/registry.h"

namespace sr {
void RegisterRenderComponents() {}
}  // namespace sr
