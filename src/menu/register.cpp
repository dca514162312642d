#include "menu/register.h"

#include "platform/core/registry.h"

namespace sr {
void RegisterMenuComponents() {}
}  // namespace sr
