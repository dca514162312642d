#include "tappables/register.h"

#include "platform/core/registry.h"

namespace sr {
void RegisterTappablesComponents() {}
}  // namespace sr
