// The local stand-in of Chartboost: named locations ("Default", "Main Menu"), each with an
// interstitial cache and a rewarded cache of its own. Its SDK starts by itself.
#include "platform/adnet/local_network.h"

namespace sr::adnet {

NetworkSettings ChartboostNetwork::Defaults() {
  NetworkSettings s;
  s.fillRate = 0.75f;
  s.latency = 1.f;
  s.latencyJitter = 1.f;
  s.failures = {{{6, "No Ad Found"}, 8.f}, {{0, "Internal"}, 1.f}, {{5, "Network Failure"}, 1.f}};
  s.noFillError = {6, "No Ad Found"};
  s.offlineError = {1, "Internet Unavailable"};
  s.timeoutError = {5, "Network Failure: timed out"};
  s.notInitialisedError = {7, "Session Not Started"};
  s.adLength = 6.f;
  s.videoLength = 15.f;
  s.closeDelay = 2.f;
  s.skipDelay = 15.f;
  s.expiry = 3600.f;
  s.rewardAmount = 10;
  s.pictures = {"pictures/medal_3.png", "pictures/icon_star.png"};
  return s;
}

ChartboostNetwork::ChartboostNetwork(NetworkSettings settings, uint64_t seed, std::shared_ptr<AdScreen> screen,
                                     Reachability online)
    : LocalNetwork("Chartboost", std::move(settings), seed, std::move(screen), std::move(online)) {
  SetInitialisedFromStart();
  SetSlotPerFormat();
}

void ChartboostNetwork::OnInitialised() {
  std::vector<std::string> locations = options().slots;
  if (locations.empty()) locations = {"Default", "Main Menu"};
  for (const auto& location : locations)
    for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded}) {
      SlotState st = State(location, format);
      // A second Initialise leaves caches that are loading, ready or on screen alone.
      if (st == SlotState::Idle || st == SlotState::Failed || st == SlotState::Expired) Load(location, format);
    }
}

}  // namespace sr::adnet
