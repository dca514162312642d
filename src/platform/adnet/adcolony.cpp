// The local stand-in of AdColony: configured (Initialise) with an app id and its zones; a
// request for a zone it was not told of fails. A received interstitial is a Loaded event and
// one about to go stale an Expiring event.
#include "platform/adnet/local_network.h"

#include <algorithm>

namespace sr::adnet {

NetworkSettings AdColonyNetwork::Defaults() {
  NetworkSettings s;
  s.fillRate = 0.8f;
  s.latency = 2.f;
  s.latencyJitter = 1.f;
  s.failures = {{{1, "No fill for zone"}, 1.f}};
  s.noFillError = {1, "No fill for zone"};
  s.offlineError = {2, "No network connection"};
  s.timeoutError = {3, "Request timed out"};
  s.notInitialisedError = {4, "AdColony is not configured"};
  s.adLength = 10.f;
  s.videoLength = 20.f;
  s.closeDelay = 5.f;
  s.skipDelay = 20.f;
  // Its interstitials go stale well before the others'.
  s.expiry = 1800.f;
  s.pictures = {"pictures/medal_1.png", "pictures/tile_open.png"};
  return s;
}

AdColonyNetwork::AdColonyNetwork(NetworkSettings settings, uint64_t seed, std::shared_ptr<AdScreen> screen,
                                 Reachability online)
    : LocalNetwork("AdColony", std::move(settings), seed, std::move(screen), std::move(online)) {}

bool AdColonyNetwork::Accepts(const std::string& slot, AdFormat /*format*/, AdError& why) const {
  const auto& zones = options().slots;
  if (std::find(zones.begin(), zones.end(), slot) != zones.end()) return true;
  why = {5, "Zone " + slot + " was not configured"};
  return false;
}

}  // namespace sr::adnet
