// The local stand-in networks of the desktop build: the machinery they share (loads with
// latency, fill, timeouts and expiry; self-refill with back-off; shows on the ad screen) and
// the five networks, each defined in a file of its own.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/adnet/ad_screen.h"
#include "platform/adnet/ad_settings.h"
#include "platform/adnet/adnet.h"
#include "platform/core/random.h"

namespace sr::adnet {

class LocalNetwork : public AdNetwork, public std::enable_shared_from_this<LocalNetwork> {
 public:
  // Whether the device can reach a network right now.
  using Reachability = std::function<bool()>;

  LocalNetwork(std::string name, NetworkSettings settings, uint64_t seed, std::shared_ptr<AdScreen> screen,
               Reachability online);

  const std::string& name() const override { return name_; }
  void Initialise(const InitOptions& options) override;
  bool initialised() const override { return initialised_; }
  void SetConsent(bool personalised) override { personalised_ = personalised; }
  bool personalised() const override { return personalised_; }
  void Load(const std::string& slot, AdFormat format) override;
  SlotState State(const std::string& slot) const override;
  SlotState State(const std::string& slot, AdFormat format) const override;
  uint64_t Show(const std::string& slot) override;
  uint64_t Show(const std::string& slot, AdFormat format) override;
  void Tick(float unscaledSeconds, std::vector<AdEvent>& out) override;
  bool Stale(const AdEvent& event) const override;

  const NetworkSettings& settings() const { return settings_; }
  // Takes effect from the next load, refill wait or show (tests, a debug panel).
  void SetSettings(NetworkSettings settings) { settings_ = std::move(settings); }
  const InitOptions& options() const { return options_; }
  // Seconds on the network's own clock.
  double now() const { return double(nowMicros_) / 1e6; }

 protected:
  struct Slot {
    std::string name;
    AdFormat format = AdFormat::Interstitial;
    SlotState state = SlotState::Idle;
    uint64_t load = 0;     // the current load; answers of older ones are dropped
    int64_t answerAt = 0;  // µs on the network clock
    int64_t timeoutAt = 0;
    bool hangs = false;  // the server never answers this load
    bool fills = false;
    AdError failure;          // what the load reports if it does not fill
    int64_t expiresAt = 0;    // Ready: when the ad expires (0: never)
    uint64_t showTicket = 0;  // Showing: the show on screen
    bool refilling = false;   // a refill is due once refillWait has passed while online
    int64_t refillWait = 0;   // µs left, counted only while online
    int64_t backoff = 0;      // µs the next failed refill waits; 0: not started
  };

  // What the particular network adds. Networks whose SDK starts by itself are initialised
  // from creation; Initialise then only takes the options.
  void SetInitialisedFromStart() { initialised_ = true; }
  // Whether a network keeps one slot per format under one name.
  void SetSlotPerFormat() { slotPerFormat_ = true; }
  // Called after Initialise has stored its options.
  virtual void OnInitialised() {}
  // False, with the error the load then reports, for a slot the network refuses.
  virtual bool Accepts(const std::string& /*slot*/, AdFormat /*format*/, AdError& /*why*/) const { return true; }

  bool online() const { return online_ ? online_() : true; }
  Random& random() { return random_; }

 private:
  std::string KeyOf(const std::string& slot, AdFormat format) const;
  const Slot* Find(const std::string& slot, AdFormat format) const;
  void StartLoad(Slot& s);
  void Answer(Slot& s, bool filled, const AdError& error, std::vector<AdEvent>& out);
  void ScheduleRefill(Slot& s, int64_t waitMicros);
  void OnShowClosed(uint64_t ticket, const std::string& key, const std::string& slot, AdFormat format,
                    CloseReason reason);
  std::string PickPicture();
  AdEvent Event(AdEvent::Type type, const Slot& s) const;

  std::string name_;
  NetworkSettings settings_;
  Random random_;
  std::shared_ptr<AdScreen> screen_;
  Reachability online_;
  InitOptions options_;
  bool initialised_ = false;
  bool personalised_ = false;
  bool slotPerFormat_ = false;
  std::map<std::string, Slot> slots_;  // by KeyOf: ordered, so events come out in one order
  std::vector<AdEvent> queued_;        // from Show and the ad screen, out at the next Tick
  uint64_t nextLoad_ = 1;
  int64_t nowMicros_ = 0;
};

// Mobile ads interstitial units: its SDK starts by itself from the app's configuration.
class AdmobNetwork : public LocalNetwork {
 public:
  AdmobNetwork(NetworkSettings settings, uint64_t seed, std::shared_ptr<AdScreen> screen, Reachability online);
  static NetworkSettings Defaults();
};

// The engine vendor's video ads: placements named up front that it fills and refills by
// itself once initialised.
class VistroNetwork : public LocalNetwork {
 public:
  VistroNetwork(NetworkSettings settings, uint64_t seed, std::shared_ptr<AdScreen> screen, Reachability online);
  static NetworkSettings Defaults();

 protected:
  void OnInitialised() override;
};

// Interstitials made per load by placement id; starts by itself.
class FacebookNetwork : public LocalNetwork {
 public:
  FacebookNetwork(NetworkSettings settings, uint64_t seed, std::shared_ptr<AdScreen> screen, Reachability online);
  static NetworkSettings Defaults();
};

// Zones told at configuration (Initialise); a request for any other zone fails.
class AdColonyNetwork : public LocalNetwork {
 public:
  AdColonyNetwork(NetworkSettings settings, uint64_t seed, std::shared_ptr<AdScreen> screen, Reachability online);
  static NetworkSettings Defaults();

 protected:
  bool Accepts(const std::string& slot, AdFormat format, AdError& why) const override;
};

// Named locations ("Default", "Main Menu"), each with an interstitial and a rewarded cache.
class ChartboostNetwork : public LocalNetwork {
 public:
  ChartboostNetwork(NetworkSettings settings, uint64_t seed, std::shared_ptr<AdScreen> screen, Reachability online);
  static NetworkSettings Defaults();

 protected:
  // Caches both kinds at every location it is told of (else "Default" and "Main Menu"):
  // the game only caches again after a show, so without this nothing could ever be shown.
  void OnInitialised() override;
};

// A seed of its own for each network, from the game's seed and the network's name.
uint64_t NetworkSeed(uint64_t seed, const std::string& name);

}  // namespace sr::adnet
