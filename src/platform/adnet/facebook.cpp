// The local stand-in of the audience network: an interstitial is made per load for a
// placement id; its loaded, failed, impression and click callbacks are the network's events.
// Its SDK starts by itself.
#include "platform/adnet/local_network.h"

namespace sr::adnet {

NetworkSettings FacebookNetwork::Defaults() {
  NetworkSettings s;
  s.fillRate = 0.8f;
  s.latency = 1.5f;
  s.latencyJitter = 1.f;
  s.failures = {{{1001, "No fill"}, 8.f}, {{2001, "Internal Error"}, 1.f}, {{2000, "Server Error"}, 1.f}};
  s.noFillError = {1001, "No fill"};
  s.offlineError = {1000, "Network Error"};
  s.timeoutError = {1000, "Network Error: request timed out"};
  s.notInitialisedError = {2001, "Internal Error"};
  s.adLength = 6.f;
  s.closeDelay = 1.f;
  s.expiry = 3600.f;
  s.pictures = {"pictures/medal_2.png", "pictures/tile_open.png"};
  return s;
}

FacebookNetwork::FacebookNetwork(NetworkSettings settings, uint64_t seed, std::shared_ptr<AdScreen> screen,
                                 Reachability online)
    : LocalNetwork("Facebook", std::move(settings), seed, std::move(screen), std::move(online)) {
  SetInitialisedFromStart();
}

}  // namespace sr::adnet
