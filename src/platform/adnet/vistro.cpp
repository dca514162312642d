// The local stand-in of the Vistro ads service: once initialised it loads its placements by
// itself and loads each again after a show, an expiry or a failure (with back-off).
#include "platform/adnet/local_network.h"

namespace sr::adnet {

NetworkSettings VistroNetwork::Defaults() {
  NetworkSettings s;
  s.fillRate = 0.85f;
  s.latency = 2.f;
  s.latencyJitter = 1.f;
  s.failures = {{{1, "No fill"}, 1.f}};
  s.noFillError = {1, "No fill"};
  s.offlineError = {2, "Network error"};
  s.timeoutError = {3, "Request timed out"};
  s.notInitialisedError = {4, "Ads service not initialized"};
  s.adLength = 8.f;
  s.videoLength = 15.f;
  s.closeDelay = 5.f;
  s.skipDelay = 5.f;
  s.expiry = 3600.f;
  s.refill = true;
  s.pictures = {"pictures/tile_open.png", "pictures/icon_star.png"};
  s.placements = {{"video", AdFormat::Interstitial}, {"rewardedVideo", AdFormat::Rewarded}};
  return s;
}

VistroNetwork::VistroNetwork(NetworkSettings settings, uint64_t seed, std::shared_ptr<AdScreen> screen,
                             Reachability online)
    : LocalNetwork("Vistro", std::move(settings), seed, std::move(screen), std::move(online)) {}

void VistroNetwork::OnInitialised() {
  // The placements named at initialisation, else those of the settings; a placement the
  // settings do not know is an interstitial.
  std::vector<std::pair<std::string, AdFormat>> placements;
  if (options().slots.empty()) {
    for (const auto& [name, format] : settings().placements) placements.emplace_back(name, format);
  } else {
    for (const auto& name : options().slots) {
      auto it = settings().placements.find(name);
      placements.emplace_back(name, it == settings().placements.end() ? AdFormat::Interstitial : it->second);
    }
  }
  for (const auto& [name, format] : placements) {
    SlotState st = State(name);
    // A second Initialise leaves placements that are loading, ready or on screen alone.
    if (st == SlotState::Idle || st == SlotState::Failed || st == SlotState::Expired) Load(name, format);
  }
}

}  // namespace sr::adnet
