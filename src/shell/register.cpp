#include "shell/register.h"

#include "platform/core/registry.h"

namespace sr {
void RegisterShellComponents() {}
}  // namespace sr
