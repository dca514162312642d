// The ad networks of a world and the delivery of their events.
#include "platform/adnet/adnet.h"

#include <algorithm>

namespace sr::adnet {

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
  events_.clear();
  for (const auto& n : networks_) n->Tick(unscaledSeconds, events_);
  for (const AdEvent& e : events_)
    for (size_t i = 0; i < listeners_.size(); ++i)
      if (listeners_[i].second) {
        auto l = listeners_[i].second;  // a copy: the listener may unsubscribe itself
        l(e);
      }
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](const auto& l) { return !l.second; }),
                   listeners_.end());
}

}  // namespace sr::adnet
