// The ads manager for now: the first instance claims adsManager and survives scene loads;
// interstitial requests are kept and logged.
#include "ads/AdsManagerHandler.h"

#include <string>

#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr {

void AdsManagerHandler::Describe(Fields<AdsManagerHandler>&) {}

void AdsManagerHandler::Awake() {
  if (!adsManager) {
    adsManager = this;
    world().DontDestroyOnLoad(gameObject());
  } else if (adsManager.get() != this) {
    // A scene loaded again brings its own copy; the first one stays.
    world().Destroy(gameObject());
  }
}

void AdsManagerHandler::showAd(int temp) {
  requests_.push_back(temp);
  Log::Info("ads: interstitial requested at placement " + std::to_string(temp));
}

}  // namespace sr
