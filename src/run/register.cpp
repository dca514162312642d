#include "run/register.h"

#include "platform/core/registry.h"

namespace sr {
void RegisterRunComponents() {}
}  // namespace sr
