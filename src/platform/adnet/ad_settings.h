// How the local stand-in networks behave: fill rates, delays, errors and ad lengths, one set
// per network, read from assets/ads/networks.json (or the file given with --ads).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/adnet/adnet.h"

namespace sr::adnet {

// What a failed load reports.
struct AdError {
  int code = 0;      // the network's own error code
  std::string text;  // the network's own error text
};

// One outcome of an unfilled load, picked by weight among the network's failures.
struct AdFailure {
  AdError error;
  float weight = 1.f;  // relative; 0 never picked
};

struct NetworkSettings {
  float fillRate = 0.9f;              // share of loads that fill, 0..1
  float latency = 1.f;                // s on the unscaled clock from Load to its answer
  float latencyJitter = 0.5f;         // s, a uniform extra on top of latency
  float timeout = 30.f;               // s after which an unanswered load fails with timeoutError
  float hangRate = 0.f;               // share of loads the server never answers, 0..1
  std::vector<AdFailure> failures;    // what an unfilled load reports; empty: noFillError
  AdError noFillError;                // the failure when the list above is empty or all 0
  AdError offlineError;               // a load while the device is offline
  AdError timeoutError;               // a load that got no answer within timeout
  AdError notInitialisedError;        // a load before Initialise, on networks that need it
  float adLength = 5.f;               // s an interstitial stays up before it closes by itself
  float videoLength = 15.f;           // s of a rewarded video
  float closeDelay = 2.f;             // s before an interstitial's close button comes alive
  float skipDelay = 5.f;              // s before a rewarded video's skip button comes alive
  float expiry = 3600.f;              // s a loaded ad stays ready; 0 never expires
  float showFailRate = 0.f;           // share of shows that fail before anything is seen, 0..1
  int rewardAmount = 1;               // the amount of a Rewarded event
  bool refill = false;                // the network reloads its slots by itself
  float refillStart = 1.f;            // s, the first wait after a failed refill; doubles each time
  float refillMax = 64.f;             // s, the longest wait between refills
  std::vector<std::string> pictures;  // house-ad pictures (asset paths), one picked per show
  // Vistro only: the placements it fills by itself, with their formats.
  std::map<std::string, AdFormat> placements;
};

struct AdSettings {
  // By network name ("Admob", "Vistro", "Facebook", "AdColony", "Chartboost").
  std::map<std::string, NetworkSettings> networks;
  // The network's settings, or the defaults of a network not listed.
  NetworkSettings For(const std::string& network) const;
};

// The five networks' own defaults (what each does when the file says nothing).
AdSettings DefaultAdSettings();

// Reads the file over the defaults. False with `error` naming the file, the network and the
// field (unknown network or field, wrong type, value out of range); `settings` is then left
// as it was.
bool ReadAdSettings(const std::string& path, AdSettings& settings, std::string& error);

}  // namespace sr::adnet
