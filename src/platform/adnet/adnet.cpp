// The ad networks of a world and the delivery of their events.
#include "platform/adnet/adnet.h"

#include <algorithm>

#include "platform/core/world.h"

namespace sr {

// Here rather than in world.h, which does not see that an AdNetworks is a GameAdNetworks.
void World::SetAdNetworks(std::shared_ptr<adnet::AdNetworks> n) {
  gameAdNetworks_ = n.get();
  adNetworks_ = std::move(n);
}

namespace adnet {

void AdNetworks::Add(std::shared_ptr<AdNetwork> network) {
  if (network) networks_.push_back(std::move(network));
}

AdNetwork* AdNetworks::Find(std::string_view name) const {
  for (const auto& n : networks_)
    if (n->name() == name) return n.get();
  return nullptr;
}

int AdNetworks::Subscribe(Listener listener) {
  listeners_.emplace_back(nextListener_, std::move(listener));
  return nextListener_++;
}

void AdNetworks::Unsubscribe(int id) {
  for (auto& l : listeners_)
    if (l.first == id) l.second = nullptr;
}

void AdNetworks::Tick(float unscaledSeconds) {
  // Taken out of the member so that a listener that ticks again cannot pull the list away.
  auto events = std::move(events_);
  events.clear();
  auto batch = std::move(batch_);
  for (const auto& n : networks_) {
    batch.clear();
    n->Tick(unscaledSeconds, batch);
    for (auto& e : batch) events.emplace_back(n.get(), std::move(e));
  }
  for (const auto& [network, e] : events) {
    // A listener called for an earlier event may have reloaded this event's slot.
    if (network->Stale(e)) continue;
    for (size_t i = 0; i < listeners_.size(); ++i)
      if (listeners_[i].second) {
        auto l = listeners_[i].second;  // a copy: the listener may unsubscribe itself
        l(e);
      }
  }
  events_ = std::move(events);
  batch.clear();
  batch_ = std::move(batch);
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](const auto& l) { return !l.second; }),
                   listeners_.end());
}

}  // namespace adnet
}  // namespace sr
