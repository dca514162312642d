/*
 * Puts the ads manager and its test panel into the shared registry.
 */
#include "ads/register.h"

#include "ads/AdsManagerHandler.h"
#include "ads/DemoScript.h"
#include "platform/core/registry.h"

namespace sr {
void RegisterAdsComponents() {
  // Keeps its value between calls, so repeat calls register nothing.
  static bool done = false;
  if (done) return;
  done = true;
  Registry::Get().Register<AdsManagerHandler>();
  Registry::Get().Register<DemoScript>();
}
}  // namespace sr
