// The local stand-in of the mobile ads network: interstitial ad units loaded by id. Its SDK
// starts by itself from the app's configuration, so loads work before any Initialise.
#include "platform/adnet/local_network.h"

namespace sr::adnet {

NetworkSettings AdmobNetwork::Defaults() {
  NetworkSettings s;
  s.fillRate = 0.9f;
  s.latency = 1.2f;
  s.latencyJitter = 0.8f;
  s.failures = {{{3, "No fill."}, 8.f}, {{0, "Internal error."}, 1.f}, {{1, "Invalid request."}, 1.f}};
  s.noFillError = {3, "No fill."};
  s.offlineError = {2, "Network error."};
  s.timeoutError = {2, "Network error: the request timed out."};
  s.notInitialisedError = {0, "Internal error: not initialised."};
  s.adLength = 6.f;
  s.closeDelay = 2.f;
  s.expiry = 3600.f;
  s.pictures = {"pictures/tile_open.png", "pictures/medal_3.png"};
  return s;
}

AdmobNetwork::AdmobNetwork(NetworkSettings settings, uint64_t seed, std::shared_ptr<AdScreen> screen,
                           Reachability online)
    : LocalNetwork("Admob", std::move(settings), seed, std::move(screen), std::move(online)) {
  SetInitialisedFromStart();
}

}  // namespace sr::adnet
