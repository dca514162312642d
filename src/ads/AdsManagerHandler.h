// The ads manager: one long-lived instance reached through adsManager. For now it only
// records interstitial requests and logs them; the networks come later.
#pragma once
#include <vector>

#include "platform/core/registry.h"

namespace sr {

class AdsManagerHandler : public Component {
 public:
  static const char* KindName() { return "AdsManagerHandler"; }
  static void Describe(Fields<AdsManagerHandler>& f);

  // The single live manager; empty until one is created, and again once it is deleted.
  static inline Ref<AdsManagerHandler> adsManager;

  // Interstitial request at a placement (0 main menu, 1 fail/complete, 2 pause).
  void showAd(int temp);
  // Placements asked for, in order (tests, the ad test panel).
  const std::vector<int>& requests() const { return requests_; }

 protected:
  void Awake() override;

 private:
  std::vector<int> requests_;
};

}  // namespace sr
