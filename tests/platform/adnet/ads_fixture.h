// A world with the five local networks installed, all with plain settings a test adjusts,
// and a record of every event delivered with the unscaled time it arrived at.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/adnet/install.h"
#include "platform/adnet/local_network.h"
#include "platform/core/world.h"

namespace sr::adnet {

struct Delivered {
  AdEvent event;
  double at;  // world unscaled seconds
};

class AdsTest : public ::testing::Test {
 protected:
  // Round numbers, no randomness in timing: loads fill after exactly 1 s.
  static NetworkSettings Plain() {
    NetworkSettings s;
    s.fillRate = 1.f;
    s.latency = 1.f;
    s.latencyJitter = 0.f;
    s.timeout = 10.f;
    s.hangRate = 0.f;
    s.failures = {{{3, "No fill"}, 1.f}};
    s.noFillError = {3, "No fill"};
    s.offlineError = {2, "Offline"};
    s.timeoutError = {9, "Timed out"};
    s.notInitialisedError = {4, "Not initialised"};
    s.adLength = 5.f;
    s.videoLength = 10.f;
    s.closeDelay = 2.f;
    s.skipDelay = 3.f;
    s.expiry = 0.f;
    s.refill = false;
    s.pictures = {"pictures/tile_open.png"};
    s.placements = {{"video", AdFormat::Interstitial}, {"rewardedVideo", AdFormat::Rewarded}};
    return s;
  }

  void SetUp() override { Install(Plain()); }

  void Install(const NetworkSettings& s, uint64_t seed = 7) {
    AdSettings all;
    for (const char* n : {"Admob", "Vistro", "Facebook", "AdColony", "Chartboost"}) all.networks[n] = s;
    ads = InstallLocalAdNetworks(world, all, seed);
    ads.networks->Subscribe([this](const AdEvent& e) { log.push_back({e, world.time().unscaledTime}); });
    world.headlessFps = 10.f;  // frames of 0.1 s: times in the tests are whole tenths
  }

  LocalNetwork& Net(const std::string& name) { return *dynamic_cast<LocalNetwork*>(ads.networks->Find(name)); }
  void Run(float seconds) { world.Advance(seconds); }
  void SetOnline(bool on) { world.app().online = on; }

  std::vector<Delivered> Of(AdEvent::Type type, const std::string& slot = {}) const {
    std::vector<Delivered> out;
    for (const auto& d : log)
      if (d.event.type == type && (slot.empty() || d.event.slot == slot)) out.push_back(d);
    return out;
  }
  std::vector<AdEvent::Type> Types() const {
    std::vector<AdEvent::Type> out;
    for (const auto& d : log) out.push_back(d.event.type);
    return out;
  }

  World world;
  LocalAdNetworks ads;
  std::vector<Delivered> log;
};

}  // namespace sr::adnet
