// Gives a world the five local stand-in networks and their shared ad screen.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/adnet/ad_screen.h"
#include "platform/adnet/ad_settings.h"
#include "platform/adnet/adnet.h"

namespace sr::adnet {

struct LocalAdNetworks {
  std::shared_ptr<AdNetworks> networks;
  std::shared_ptr<AdScreen> screen;
};

// Makes Admob, Vistro, Facebook, AdColony and Chartboost (in that order) with their own
// random streams from `seed`, reachability from world.app().IsOnline(), and one ad screen;
// registers the screen as an overlay and a ticker that delivers their events each frame, and
// hands the set to world.SetAdNetworks. The world's random generator is never touched, so
// replays and state hashes are the same with ads on or off.
LocalAdNetworks InstallLocalAdNetworks(World& world, const AdSettings& settings, uint64_t seed);

}  // namespace sr::adnet
