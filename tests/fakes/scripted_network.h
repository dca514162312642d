// A scripted ad network for tests: records every call made to it, answers from slot states a
// test sets, and delivers whatever events a test hands it at the next Tick.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adnet/adnet.h"

namespace sr::adnet {

class ScriptedNetwork : public AdNetwork {
 public:
  struct Call {
    std::string op;  // "Initialise", "SetConsent", "Load", "State" or "Show"
    std::string slot;
    AdFormat format = AdFormat::Interstitial;
    bool personalised = false;  // SetConsent
    InitOptions options;        // Initialise
  };

  explicit ScriptedNetwork(std::string name) : name_(std::move(name)) {}

  const std::string& name() const override { return name_; }
  void Initialise(const InitOptions& options) override;
  bool initialised() const override { return initialised_ || initialisedFromStart; }
  void SetConsent(bool personalised) override;
  bool personalised() const override { return personalised_; }
  // Records the call and puts the slot in Loading; nothing answers unless the test does.
  void Load(const std::string& slot, AdFormat format) override;
  SlotState State(const std::string& slot) const override;
  SlotState State(const std::string& slot, AdFormat format) const override;
  // A ready slot goes Showing and the next ticket comes back; otherwise 0.
  uint64_t Show(const std::string& slot) override;
  uint64_t Show(const std::string& slot, AdFormat format) override;
  void Tick(float unscaledSeconds, std::vector<AdEvent>& out) override;

  // --- the script
  mutable std::vector<Call> calls;  // State is const for callers, yet it is recorded too
  // Calls of this operation (and slot, when given).
  size_t Count(std::string_view op, std::string_view slot = {}) const;
  // Ops of every call as "Load video", "Show Default", "Initialise" (readable expectations).
  std::vector<std::string> Ops() const;
  void SetState(const std::string& slot, SlotState state, AdFormat format = AdFormat::Interstitial);
  // Queues an event for the next Tick; an empty network name is filled in.
  void Deliver(AdEvent event);
  // The usual answers: Ready plus Loaded; Failed plus LoadFailed; a show's Closed (with
  // Rewarded first when asked), the slot going back to Idle.
  void Fill(const std::string& slot, AdFormat format = AdFormat::Interstitial);
  void Fail(const std::string& slot, int code, std::string text, AdFormat format = AdFormat::Interstitial);
  void Finish(uint64_t ticket, CloseReason reason, bool rewarded = false);
  // Operations that throw std::runtime_error instead of answering (error paths of callers).
  std::set<std::string> throwOn;
  bool initialisedFromStart = false;  // answer initialised() true before any Initialise
  float clock = 0.f;                  // unscaled seconds ticked so far

 private:
  void Record(Call c) const;
  void MaybeThrow(const std::string& op) const;
  static std::string Key(const std::string& slot, AdFormat format);
  std::string name_;
  bool initialised_ = false;
  bool personalised_ = false;
  std::map<std::string, SlotState> states_;
  std::map<uint64_t, std::pair<std::string, AdFormat>> shows_;
  std::vector<AdEvent> pending_;
  uint64_t nextTicket_ = 1;
};

}  // namespace sr::adnet
