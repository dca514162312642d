// What the local stand-in networks share: loads answered on their own clock, expiry,
// self-refill with capped exponential back-off, and shows on the ad screen.
#include "platform/adnet/local_network.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sr::adnet {

namespace {
// Simulates an ad network on its own clock of whole microseconds. Load settles the outcome at once
// through StartLoad and stores it in the slot; Tick advances the clock and, when the stored moment
// comes, has Answer turn it into an event. Show takes a Ready slot to the shared screen, whose
// callbacks put clicks and closes in queued_ until the next Tick. Initialise has to come before
// Load unless the network starts initialised, or the load fails.
int64_t Micros(double seconds) { return int64_t(std::llround(seconds * 1e6)); }
// The timeout of a load refused before any draw: no answerAt exceeds it, so Tick reports the
// refusal and not a timeout.
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
}  // namespace

uint64_t NetworkSeed(uint64_t seed, const std::string& name) {
  // FNV-1a of the name, then one splitmix step, so that the five streams differ.
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
  uint64_t z = seed ^ h;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// random_ is seeded from name_, not from the moved-out parameter, so name_ must stay declared
// before random_ in the class: members are built in declaration order.
LocalNetwork::LocalNetwork(std::string name, NetworkSettings settings, uint64_t seed, std::shared_ptr<AdScreen> screen,
                           Reachability online)
    : name_(std::move(name)),
      settings_(std::move(settings)),
      random_(NetworkSeed(seed, name_)),
      screen_(std::move(screen)),
      online_(std::move(online)) {}

void LocalNetwork::Initialise(const InitOptions& options) {
  options_ = options;
  personalised_ = options.personalised;
  initialised_ = true;
  // Comes last because VistroNetwork loads its placements in this hook: it reads options(), and
  // StartLoad would fail the loads if initialised_ were still false.
  OnInitialised();
}

std::string LocalNetwork::KeyOf(const std::string& slot, AdFormat format) const {
  if (!slotPerFormat_) return slot;
  // The control character keeps "Default" with its suffix apart from a slot named
  // "Defaultrewarded". The letter after \x1f must not be a hex digit, or it would join the escape.
  return slot + (format == AdFormat::Rewarded ? "\x1frewarded" : "\x1finterstitial");
}

const LocalNetwork::Slot* LocalNetwork::Find(const std::string& slot, AdFormat format) const {
  auto it = slots_.find(KeyOf(slot, format));
  return it == slots_.end() ? nullptr : &it->second;
}

SlotState LocalNetwork::State(const std::string& slot) const { return State(slot, AdFormat::Interstitial); }

SlotState LocalNetwork::State(const std::string& slot, AdFormat format) const {
  const Slot* s = Find(slot, format);
  return s ? s->state : SlotState::Idle;
}

void LocalNetwork::Load(const std::string& slot, AdFormat format) {
  Slot& s = slots_[KeyOf(slot, format)];
  s.name = slot;
  s.format = format;
  StartLoad(s);
}

void LocalNetwork::StartLoad(Slot& s) {
  // A new load number: whatever the older load would have answered is dropped.
  s.load = nextLoad_++;
  s.state = SlotState::Loading;
  s.expiresAt = 0;
  s.refilling = false;
  s.hangs = false;
  s.timeoutAt = kNever;
  s.answerAt = nowMicros_;
  s.fills = false;
  AdError why;
  if (!initialised_) {
    s.failure = settings_.notInitialisedError;
    return;
  }
  if (!Accepts(s.name, s.format, why)) {
    s.failure = why;
    return;
  }
  if (!online()) {
    s.failure = settings_.offlineError;
    return;
  }
  // The outcome is drawn now and revealed later by Tick. A hang rate or jitter of 0 takes no
  // number from the stream.
  s.fills = random_.Value() < settings_.fillRate;
  s.hangs = settings_.hangRate > 0.f && random_.Value() < settings_.hangRate;
  double latency = settings_.latency;
  if (settings_.latencyJitter > 0.f) latency += double(settings_.latencyJitter) * random_.Value();
  s.answerAt = nowMicros_ + Micros(latency);
  s.timeoutAt = nowMicros_ + Micros(settings_.timeout);
  s.failure = settings_.noFillError;
  if (!s.fills) {
    float total = 0.f;
    for (const auto& f : settings_.failures) total += std::max(0.f, f.weight);
    if (total > 0.f) {
      // A weighted pick: with weights 8, 1 and 1 and r = 8.5, the first entry leaves 0.5, which is
      // below 1, so the second is chosen. The error is stored before the test, so if rounding
      // exhausts the list the last weighted entry stands.
      float r = random_.Value() * total;
      for (const auto& f : settings_.failures) {
        float w = std::max(0.f, f.weight);
        if (w <= 0.f) continue;
        s.failure = f.error;
        if (r < w) break;
        r -= w;
      }
    }
  }
}

AdEvent LocalNetwork::Event(AdEvent::Type type, const Slot& s) const {
  AdEvent e;
  e.type = type;
  e.network = name_;
  e.slot = s.name;
  e.format = s.format;
  e.load = s.load;
  return e;
}

void LocalNetwork::Answer(Slot& s, bool filled, const AdError& error, std::vector<AdEvent>& out) {
  if (filled) {
    s.state = SlotState::Ready;
    s.expiresAt = settings_.expiry > 0.f ? nowMicros_ + Micros(settings_.expiry) : 0;
    s.backoff = 0;
    out.push_back(Event(AdEvent::Type::Loaded, s));
    return;
  }
  s.state = SlotState::Failed;
  AdEvent e = Event(AdEvent::Type::LoadFailed, s);
  e.code = error.code;
  e.text = error.text;
  out.push_back(std::move(e));
  if (settings_.refill && initialised_) {
    if (s.backoff <= 0) s.backoff = std::max<int64_t>(1, Micros(settings_.refillStart));
    int64_t wait = s.backoff;
    // Doubles up to the cap: a start of 2 s and a maximum of 5 s give waits of 2, 4, 5, 5. A start
    // above the maximum is simply repeated, as the cap is not below the current wait.
    s.backoff = std::min(s.backoff * 2, std::max(wait, Micros(settings_.refillMax)));
    ScheduleRefill(s, wait);
  }
}

void LocalNetwork::ScheduleRefill(Slot& s, int64_t waitMicros) {
  // The countdown begins with the next Tick, since Tick looks at a slot's refill before it answers
  // or expires it. A wait of 0 loads at the next online Tick.
  s.refilling = true;
  s.refillWait = waitMicros;
}

void LocalNetwork::Tick(float unscaledSeconds, std::vector<AdEvent>& out) {
  // A negative or NaN frame time counts as 0, so the clock does not run backwards.
  int64_t step = unscaledSeconds > 0.f ? Micros(unscaledSeconds) : 0;
  nowMicros_ += step;
  // Show events go out ahead of the load events of this Tick; out is added to, not cleared.
  for (auto& e : queued_) out.push_back(std::move(e));
  queued_.clear();
  const bool on = online();
  for (auto& [key, s] : slots_) {
    // The refill wait counts only while online, so an offline spell neither loads nor grows
    // the back-off.
    if (s.refilling && on) {
      s.refillWait -= step;
      if (s.refillWait <= 0) StartLoad(s);
    }
    if (s.state == SlotState::Loading) {
      // An answer due after the timeout is reported as a timeout at timeoutAt; if both fall on the
      // same microsecond, the answer wins.
      bool timesOut = s.hangs || s.answerAt > s.timeoutAt;
      if (timesOut && nowMicros_ >= s.timeoutAt) {
        Answer(s, false, settings_.timeoutError, out);
      } else if (!timesOut && nowMicros_ >= s.answerAt) {
        if (!on) Answer(s, false, settings_.offlineError, out);
        else Answer(s, s.fills, s.failure, out);
      }
    }
    if (s.state == SlotState::Ready && s.expiresAt > 0 && nowMicros_ >= s.expiresAt) {
      s.state = SlotState::Expired;
      out.push_back(Event(AdEvent::Type::Expiring, s));
      if (settings_.refill && initialised_) ScheduleRefill(s, 0);
    }
  }
}

bool LocalNetwork::Stale(const AdEvent& e) const {
  if (e.type != AdEvent::Type::Loaded && e.type != AdEvent::Type::LoadFailed && e.type != AdEvent::Type::Expiring)
    return false;
  const Slot* s = Find(e.slot, e.format);
  // A new Load can overtake an event before it is handled: one from load 7 is stale once the slot
  // is at load 8. An unknown slot counts as stale too.
  return !s || s->load != e.load;
}

uint64_t LocalNetwork::Show(const std::string& slot) { return Show(slot, AdFormat::Interstitial); }

std::string LocalNetwork::PickPicture() {
  if (settings_.pictures.empty()) return {};
  return settings_.pictures[size_t(random_.Range(0, int(settings_.pictures.size())))];
}

uint64_t LocalNetwork::Show(const std::string& slot, AdFormat format) {
  // The screen is shared, so an ad of another network blocks this one as well. A ticket of 0 means
  // nothing was shown.
  if (!initialised_ || !screen_ || screen_->up()) return 0;
  auto it = slots_.find(KeyOf(slot, format));
  if (it == slots_.end() || it->second.state != SlotState::Ready) return 0;
  Slot& s = it->second;
  const std::string key = it->first;
  // The slot's own format: a placement is of one kind whatever the caller assumed.
  const AdFormat shownFormat = s.format;

  if (settings_.showFailRate > 0.f && random_.Value() < settings_.showFailRate) {
    // The ad is used up without reaching the screen. Nothing is on screen, so there is no
    // ticket: a caller that got one would count a success and stop looking for another ad.
    s.state = SlotState::Idle;
    if (settings_.refill && initialised_) ScheduleRefill(s, 0);
    return 0;
  }

  AdShow show;
  show.network = name_;
  show.slot = slot;
  show.format = shownFormat;
  show.length = shownFormat == AdFormat::Rewarded ? settings_.videoLength : settings_.adLength;
  show.closeDelay = settings_.closeDelay;
  show.skipDelay = settings_.skipDelay;
  show.personalised = personalised_;
  show.testMode = options_.testMode;
  show.picture = PickPicture();
  // Weak, because the network holds the screen and the callbacks must not hold the network in
  // turn. It is empty unless a shared_ptr owns the network, and clicks and closes are then
  // dropped.
  std::weak_ptr<LocalNetwork> self = weak_from_this();
  const std::string name = s.name;
  show.onClicked = [self, name, shownFormat](uint64_t ticket) {
    auto n = self.lock();
    if (!n) return;
    AdEvent e;
    e.type = AdEvent::Type::Clicked;
    e.network = n->name_;
    e.slot = name;
    e.format = shownFormat;
    e.ticket = ticket;
    n->queued_.push_back(std::move(e));
  };
  show.onClosed = [self, key, name, shownFormat](uint64_t ticket, CloseReason reason) {
    if (auto n = self.lock()) n->OnShowClosed(ticket, key, name, shownFormat, reason);
  };
  uint64_t ticket = screen_->Open(std::move(show));
  if (!ticket) return 0;
  s.state = SlotState::Showing;
  s.showTicket = ticket;
  s.expiresAt = 0;
  AdEvent impression = Event(AdEvent::Type::Impression, s);
  impression.ticket = ticket;
  // Load numbers start at 1, so 0 ties the impression to no load.
  impression.load = 0;
  queued_.push_back(std::move(impression));
  return ticket;
}

void LocalNetwork::OnShowClosed(uint64_t ticket, const std::string& key, const std::string& slot, AdFormat format,
                                CloseReason reason) {
  AdEvent base;
  base.type = AdEvent::Type::Closed;
  base.network = name_;
  base.slot = slot;
  base.format = format;
  base.ticket = ticket;
  // Rewarded at most once per show: the screen closes a show exactly once, and only a video
  // watched to its end earns it.
  if (reason == CloseReason::Finished && format == AdFormat::Rewarded) {
    // Queued ahead of Closed, so the reward arrives before the show is reported as over.
    AdEvent r = base;
    r.type = AdEvent::Type::Rewarded;
    r.reward = settings_.rewardAmount;
    queued_.push_back(std::move(r));
  }
  base.reason = reason;
  queued_.push_back(std::move(base));
  // A newer load of the slot started while the ad was up keeps the slot.
  auto it = slots_.find(key);
  if (it == slots_.end()) return;
  Slot& s = it->second;
  if (s.state == SlotState::Showing && s.showTicket == ticket) {
    s.state = SlotState::Idle;
    if (settings_.refill && initialised_) ScheduleRefill(s, 0);
  }
}

}  // namespace sr::adnet
