// A world with five fake ad networks and an ads manager set up in code; events are delivered
// at the next frame, as the real networks deliver theirs. Chartboost is the scripted network,
// which keeps a location's interstitial and rewarded caches apart as the stand-in does.
#pragma once
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/AdsManagerHandler.h"
#include "platform/adnet/adnet.h"
#include "fakes/scripted_network.h"
#include "platform/core/world.h"
#include "platform/core/dialog.h"
#include "platform/services/log.h"

namespace sr::test {

using adnet::AdEvent;
using adnet::AdFormat;
using adnet::SlotState;

// Records every call; a test sets slot states and queues any event for the next tick.
class FakeNetwork : public adnet::AdNetwork {
 public:
  explicit FakeNetwork(std::string name) : name_(std::move(name)) {}
  const std::string& name() const override { return name_; }
  void Initialise(const adnet::InitOptions& o) override {
    initialised_ = true;
    options = o;
    personalised_ = o.personalised;
    ++inits;
  }
  bool initialised() const override { return initialised_; }
  void SetConsent(bool p) override {
    personalised_ = p;
    consents.push_back(p);
  }
  bool personalised() const override { return personalised_; }
  void Load(const std::string& slot, AdFormat) override {
    if (throwOnCall) throw std::runtime_error("network down");
    loads.push_back(slot);
    states[slot] = SlotState::Loading;
  }
  SlotState State(const std::string& slot) const override {
    if (throwOnCall) throw std::runtime_error("network down");
    auto it = states.find(slot);
    return it == states.end() ? SlotState::Idle : it->second;
  }
  uint64_t Show(const std::string& slot) override {
    if (throwOnCall) throw std::runtime_error("network down");
    if (State(slot) != SlotState::Ready) return 0;
    states[slot] = SlotState::Idle;
    shows.push_back(slot);
    return lastTicket = nextTicket++;
  }
  void Tick(float, std::vector<AdEvent>& out) override {
    out.insert(out.end(), pending.begin(), pending.end());
    pending.clear();
  }

  // The slot's current load answers: Ready now, Loaded at the next tick.
  void Fill(const std::string& slot) {
    states[slot] = SlotState::Ready;
    Queue(AdEvent::Type::Loaded, slot);
  }
  void Queue(AdEvent::Type type, const std::string& slot, uint64_t ticket = 0, int code = 0, std::string text = {},
             adnet::CloseReason reason = adnet::CloseReason::Finished) {
    AdEvent e;
    e.type = type;
    e.network = name_;
    e.slot = slot;
    e.ticket = ticket;
    e.code = code;
    e.text = std::move(text);
    e.reason = reason;
    pending.push_back(e);
  }
  // The last show ends: optionally a reward first, then Closed.
  void Close(adnet::CloseReason reason, bool reward = false, int code = 0) {
    std::string slot = shows.empty() ? "" : shows.back();
    if (reward) Queue(AdEvent::Type::Rewarded, slot, lastTicket, code);
    Queue(AdEvent::Type::Closed, slot, lastTicket, 0, {}, reason);
  }

  adnet::InitOptions options;
  std::map<std::string, SlotState> states;
  std::vector<std::string> loads, shows;
  std::vector<bool> consents;
  std::vector<AdEvent> pending;
  int inits = 0;
  uint64_t nextTicket = 1, lastTicket = 0;
  bool throwOnCall = false;

 private:
  std::string name_;
  bool initialised_ = false;
  bool personalised_ = false;
};

inline AdsHandler_Complete_Fail Entry(AdPriority a, AdPriority b, AdPriority c) { return {a, b, c}; }

struct AdsWorld {
  World w;
  std::shared_ptr<adnet::AdNetworks> nets = std::make_shared<adnet::AdNetworks>();
  std::map<std::string, std::shared_ptr<FakeNetwork>> net;
  std::shared_ptr<adnet::ScriptedNetwork> chartboost = std::make_shared<adnet::ScriptedNetwork>("Chartboost");
  adnet::ScriptedNetwork& cb = *chartboost;
  FakeAppServices* app = nullptr;
  AdsManagerHandler* ads = nullptr;
  GameObject* adsObject = nullptr;

  AdsWorld() {
    AdsManagerHandler::ResetClassState();
    auto a = std::make_shared<FakeAppServices>();
    app = a.get();
    w.SetApp(a);
    for (const char* n : {"Admob", "Vistro", "Facebook", "AdColony"}) {
      net[n] = std::make_shared<FakeNetwork>(n);
      nets->Add(net[n]);
    }
    nets->Add(chartboost);
    w.SetAdNetworks(nets);
    w.AddTicker([n = nets](World&, float dt) { n->Tick(dt); });
  }
  ~AdsWorld() { AdsManagerHandler::ResetClassState(); }
  FakeNetwork& operator[](const std::string& name) { return *net.at(name); }
  // Any of the five, Chartboost included.
  adnet::AdNetwork& Any(const std::string& name) { return *nets->Find(name); }
  // The slots Chartboost was asked to show, with " (rewarded)" after a rewarded one.
  std::vector<std::string> ChartboostShows() const { return ChartboostCalls("Show"); }
  std::vector<std::string> ChartboostLoads() const { return ChartboostCalls("Load"); }
  std::vector<std::string> ChartboostCalls(const char* op) const {
    std::vector<std::string> out;
    for (const auto& c : chartboost->calls)
      if (c.op == op) out.push_back(c.slot + (c.format == AdFormat::Rewarded ? " (rewarded)" : ""));
    return out;
  }

  // The manager on a root object of its own, its fields set before its creation step runs.
  AdsManagerHandler& Make(std::vector<AdsHandler_Complete_Fail> list, bool consent = true,
                          const std::function<void(AdsManagerHandler&)>& edit = {}) {
    if (consent) w.prefs().SetInt("consetGDPR", 1);
    GameObject& o = w.CreateObject("ads");
    o.SetActive(false);
    auto& m = o.AddComponent<AdsManagerHandler>();
    m.androidAdIds = {"admob-unit", "vistro-game", "fb-placement", "colony-app", "colony-video", "colony-rewarded"};
    m.adsPriorities = std::move(list);
    if (edit) edit(m);
    o.SetActive(true);
    w.Frame(1.f / 60.f);  // Start: consent and the placement lists
    ads = &m;
    adsObject = &o;
    return m;
  }
  void Frame() { w.Frame(1.f / 60.f); }
};

}  // namespace sr::test
