#include "ads/register.h"

#include "platform/core/registry.h"

namespace sr {
void RegisterAdsComponents() {}
}  // namespace sr
