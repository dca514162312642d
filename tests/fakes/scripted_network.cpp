// The scripted test network.
#include "fakes/scripted_network.h"

#include <stdexcept>

namespace sr::adnet {

// Joins slot and format with a 0x1f byte, so one slot name has a separate state for each format:
// filling "video" as Interstitial leaves its Rewarded entry alone. The hex escape ends at the
// first character that is not a hex digit, so a suffix starting with a to f or a digit would be
// swallowed by it.
std::string ScriptedNetwork::Key(const std::string& slot, AdFormat format) {
  return slot + (format == AdFormat::Rewarded ? "\x1frewarded" : "\x1finterstitial");
}

void ScriptedNetwork::Record(Call c) const { calls.push_back(std::move(c)); }

// Callers record first, then come here, and change their own state last. An operation that throws
// is therefore still counted in the calls but leaves slot states, consent and tickets as they
// were.
void ScriptedNetwork::MaybeThrow(const std::string& op) const {
  if (throwOn.count(op)) throw std::runtime_error(name_ + ": scripted failure in " + op);
}

void ScriptedNetwork::Initialise(const InitOptions& options) {
  Call c;
  c.op = "Initialise";
  c.options = options;
  Record(std::move(c));
  MaybeThrow("Initialise");
  initialised_ = true;
  personalised_ = options.personalised;
}

void ScriptedNetwork::SetConsent(bool personalised) {
  Call c;
  c.op = "SetConsent";
  c.personalised = personalised;
  Record(std::move(c));
  MaybeThrow("SetConsent");
  personalised_ = personalised;
}

void ScriptedNetwork::Load(const std::string& slot, AdFormat format) {
  Record({"Load", slot, format, false, {}});
  MaybeThrow("Load");
  states_[Key(slot, format)] = SlotState::Loading;
}

// Delegates without recording, so one query adds one "State" call, with the format Interstitial.
SlotState ScriptedNetwork::State(const std::string& slot) const { return State(slot, AdFormat::Interstitial); }

SlotState ScriptedNetwork::State(const std::string& slot, AdFormat format) const {
  Record({"State", slot, format, false, {}});
  MaybeThrow("State");
  // Looks up without inserting: a slot that was never loaded or set reads as Idle.
  auto it = states_.find(Key(slot, format));
  return it == states_.end() ? SlotState::Idle : it->second;
}

uint64_t ScriptedNetwork::Show(const std::string& slot) { return Show(slot, AdFormat::Interstitial); }

uint64_t ScriptedNetwork::Show(const std::string& slot, AdFormat format) {
  Record({"Show", slot, format, false, {}});
  MaybeThrow("Show");
  auto it = states_.find(Key(slot, format));
  // Tickets start at 1, so 0 can't be mistaken for a show. The refused call uses up no ticket and
  // leaves the slot's state unchanged.
  if (it == states_.end() || it->second != SlotState::Ready) return 0;
  it->second = SlotState::Showing;
  uint64_t ticket = nextTicket_++;
  shows_[ticket] = {slot, format};
  return ticket;
}

void ScriptedNetwork::Tick(float unscaledSeconds, std::vector<AdEvent>& out) {
  clock += unscaledSeconds;
  // Hands events out in the order they were queued, each once, after whatever the caller already
  // has in the list.
  for (auto& e : pending_) out.push_back(std::move(e));
  pending_.clear();
}

size_t ScriptedNetwork::Count(std::string_view op, std::string_view slot) const {
  size_t n = 0;
  for (const auto& c : calls)
    if (c.op == op && (slot.empty() || c.slot == slot)) ++n;
  return n;
}

std::vector<std::string> ScriptedNetwork::Ops() const {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c.slot.empty() ? c.op : c.op + " " + c.slot);
  return out;
}

void ScriptedNetwork::SetState(const std::string& slot, SlotState state, AdFormat format) {
  states_[Key(slot, format)] = state;
}

void ScriptedNetwork::Deliver(AdEvent event) {
  if (event.network.empty()) event.network = name_;
  pending_.push_back(std::move(event));
}

void ScriptedNetwork::Fill(const std::string& slot, AdFormat format) {
  SetState(slot, SlotState::Ready, format);
  AdEvent e;
  e.type = AdEvent::Type::Loaded;
  e.slot = slot;
  e.format = format;
  Deliver(std::move(e));
}

void ScriptedNetwork::Fail(const std::string& slot, int code, std::string text, AdFormat format) {
  SetState(slot, SlotState::Failed, format);
  AdEvent e;
  e.type = AdEvent::Type::LoadFailed;
  e.slot = slot;
  e.format = format;
  e.code = code;
  e.text = std::move(text);
  Deliver(std::move(e));
}

void ScriptedNetwork::Finish(uint64_t ticket, CloseReason reason, bool rewarded) {
  auto it = shows_.find(ticket);
  AdEvent e;
  e.ticket = ticket;
  // An unknown or already finished ticket changes no slot, yet its Closed event still goes out,
  // carrying the ticket but no slot name.
  if (it != shows_.end()) {
    e.slot = it->second.first;
    e.format = it->second.second;
    auto st = states_.find(Key(e.slot, e.format));
    // Only a slot still Showing goes back to Idle; a state the test has set since the show began
    // is kept.
    if (st != states_.end() && st->second == SlotState::Showing) st->second = SlotState::Idle;
    shows_.erase(it);
  }
  if (rewarded) {
    // Copied while the shared fields are filled in but before the close reason is, so both events
    // carry the same ticket, slot and format.
    AdEvent r = e;
    r.type = AdEvent::Type::Rewarded;
    r.reward = 1;
    Deliver(std::move(r));
  }
  e.type = AdEvent::Type::Closed;
  e.reason = reason;
  Deliver(std::move(e));
}

}  // namespace sr::adnet
