// The interface an ad network offers the ads manager, and the set of networks a world holds.
// Networks never call into the game directly: their events are queued and delivered on the
// game thread at one fixed point of the frame (AdNetworks::Tick, before input).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/overlay.h"

namespace sr {

class World;

namespace adnet {

enum class AdFormat { Interstitial, Rewarded };

// Where a slot (a placement, zone or ad unit of the network) stands.
enum class SlotState { Idle, Loading, Ready, Failed, Expired, Showing };

enum class CloseReason { Finished, Skipped, Failed };

struct AdEvent {
  enum class Type { Loaded, LoadFailed, Expiring, Impression, Clicked, Rewarded, Closed };
  Type type = Type::Loaded;
  std::string network;  // the network's name
  std::string slot;
  uint64_t ticket = 0;                         // the show it belongs to (Impression, Clicked, Rewarded, Closed)
  int code = 0;                                // LoadFailed: the network's error code
  std::string text;                            // LoadFailed: the network's error text
  CloseReason reason = CloseReason::Finished;  // Closed
  AdFormat format = AdFormat::Interstitial;    // the slot's format (a Chartboost location holds both)
  uint64_t load = 0;  // Loaded, LoadFailed, Expiring: the load it answers (0 for scripted events)
  int reward = 0;     // Rewarded: the amount the network grants
};

struct InitOptions {
  std::string appId;               // the network's app or game id
  std::vector<std::string> slots;  // zones or placements it is told of up front (may be empty)
  bool testMode = false;
  bool personalised = false;  // consent given; until then ads are non-personalised
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  // "Admob", "Vistro", "Facebook", "AdColony" or "Chartboost" (the stand-ins), any for fakes.
  virtual const std::string& name() const = 0;
  virtual void Initialise(const InitOptions& options) = 0;
  virtual bool initialised() const = 0;
  virtual void SetConsent(bool personalised) = 0;
  virtual bool personalised() const = 0;
  // Starts loading an ad into the slot and returns at once. A newer load of the same slot
  // cancels the older one, whose events never arrive.
  virtual void Load(const std::string& slot, AdFormat format) = 0;
  virtual SlotState State(const std::string& slot) const = 0;
  // The same for a network that keeps one slot per format under one name (Chartboost's
  // interstitial and rewarded caches at a location); elsewhere the format is not looked at.
  virtual SlotState State(const std::string& slot, AdFormat /*format*/) const { return State(slot); }
  // Puts the slot's ready ad on screen. Returns the show's ticket, or 0 when nothing went on
  // screen (not ready, not initialised, the ad screen already up, the show failed).
  virtual uint64_t Show(const std::string& slot) = 0;
  virtual uint64_t Show(const std::string& slot, AdFormat /*format*/) { return Show(slot); }
  // Advances the network's own clock by unscaled seconds and appends the events now due.
  virtual void Tick(float unscaledSeconds, std::vector<AdEvent>& out) = 0;
  // True for an event of this network's that a later call has overtaken (a load answered in
  // the same Tick in which a listener started a newer load of the slot): it is not delivered.
  virtual bool Stale(const AdEvent& /*event*/) const { return false; }
};

class AdNetworks;

// What game code reaches of a world's networks (GameContext::adNetworks()): finding one by name,
// the list, and hearing their events. Adding networks and ticking their clock are the loop's
// (AdNetworks).
class GameAdNetworks {
 public:
  using Listener = std::function<void(const AdEvent&)>;
  GameAdNetworks(const GameAdNetworks&) = delete;
  GameAdNetworks& operator=(const GameAdNetworks&) = delete;

  AdNetwork* Find(std::string_view name) const;
  const std::vector<std::shared_ptr<AdNetwork>>& all() const;
  // Listeners are called in the order they subscribed; the id unsubscribes. A listener may
  // unsubscribe itself or others while being called.
  int Subscribe(Listener listener);
  void Unsubscribe(int id);

 private:
  // Only an AdNetworks is one.
  friend class AdNetworks;
  GameAdNetworks() = default;
  ~GameAdNetworks() = default;
  AdNetworks& self();
  const AdNetworks& self() const;
};

// The networks of one world, by name, and the one point where their events reach the game.
class AdNetworks : public GameAdNetworks {
 public:
  AdNetworks() = default;
  void Add(std::shared_ptr<AdNetwork> network);
  AdNetwork* Find(std::string_view name) const;
  const std::vector<std::shared_ptr<AdNetwork>>& all() const { return networks_; }

  int Subscribe(Listener listener);
  void Unsubscribe(int id);

  // Ticks every network and delivers the events that came due, in order. The frame loop calls
  // this once per frame, paused or not, before input.
  void Tick(float unscaledSeconds);

 private:
  std::vector<std::shared_ptr<AdNetwork>> networks_;
  std::vector<std::pair<int, Listener>> listeners_;
  std::vector<std::pair<AdNetwork*, AdEvent>> events_;
  std::vector<AdEvent> batch_;  // one network's events of a tick, kept for its room
  int nextListener_ = 1;
};

// GameAdNetworks' calls are AdNetworks' own, inline.
inline AdNetworks& GameAdNetworks::self() { return static_cast<AdNetworks&>(*this); }
inline const AdNetworks& GameAdNetworks::self() const { return static_cast<const AdNetworks&>(*this); }
inline AdNetwork* GameAdNetworks::Find(std::string_view name) const { return self().Find(name); }
inline const std::vector<std::shared_ptr<AdNetwork>>& GameAdNetworks::all() const { return self().all(); }
inline int GameAdNetworks::Subscribe(Listener listener) { return self().Subscribe(std::move(listener)); }
inline void GameAdNetworks::Unsubscribe(int id) { self().Unsubscribe(id); }

}  // namespace adnet
}  // namespace sr
