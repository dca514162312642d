// The world's services, overlays, tickers, tap takers and pause: what it holds for its
// components besides their objects, made on first use where nothing else was set.
#include "platform/core/world.h"

#include <algorithm>

#include "platform/core/dialog.h"
#include "platform/core/ratebox.h"
#include "platform/core/texts.h"
#include "platform/core/toast.h"
#include "platform/services/analytics.h"

namespace sr {

Dialogs& World::dialogs() {
  if (!dialogs_) SetDialogs(std::make_shared<Dialogs>());
  return *dialogs_;
}

void World::SetDialogs(std::shared_ptr<Dialogs> d) {
  if (dialogs_) RemoveOverlay(dialogs_.get());
  dialogs_ = std::move(d);
  if (dialogs_) AddOverlay(dialogs_.get());
}

Toasts& World::toasts() {
  if (!toasts_) {
    toasts_ = std::make_shared<Toasts>();
    AddOverlay(toasts_.get());
  }
  return *toasts_;
}

Analytics& World::analytics() {
  if (!analytics_) analytics_ = std::make_shared<Analytics>();
  return *analytics_;
}

void World::SetAnalytics(std::shared_ptr<Analytics> a) { analytics_ = std::move(a); }

void World::SetRateBox(std::shared_ptr<RateBox> r) {
  if (rateBox_ == r) return;
  if (rateBox_) {
    // A box replaced while shown would hold its "ratebox" pause for ever.
    rateBox_->Hide(*this);
    RemoveOverlay(rateBox_.get());
  }
  rateBox_ = std::move(r);
  if (rateBox_) AddOverlay(rateBox_.get());
}

RateBox& GameContext::MakeRateBox(const std::string& storeId) {
  World& w = self();
  if (!w.rateBox()) {
    auto box = std::make_shared<RateBox>();
    box->storeId = storeId;
    w.SetRateBox(std::move(box));
  }
  return *w.rateBox();
}

void World::AddOverlay(Overlay* o) {
  if (!o || std::find(overlays_.begin(), overlays_.end(), o) != overlays_.end()) return;
  o->SetTexts(&TextsOf(*this));
  // Stable by layer: equal layers keep the order they were added in.
  auto at = std::upper_bound(overlays_.begin(), overlays_.end(), o,
                             [](const Overlay* a, const Overlay* b) { return a->layer() < b->layer(); });
  overlays_.insert(at, o);
}

void World::RemoveOverlay(Overlay* o) {
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), o), overlays_.end());
}

int World::AddTicker(std::function<void(World&, float)> tick) {
  tickers_.emplace_back(nextTicker_, std::move(tick));
  return nextTicker_++;
}

void World::RemoveTicker(int id) {
  for (auto& t : tickers_)
    if (t.first == id) t.second = nullptr;  // swept after the walk: a ticker may remove itself
}

void World::Pause(const std::string& reason) {
  bool was = paused();
  pauseReasons_.push_back(reason);
  if (!was && onPausedChanged) onPausedChanged(true);
}

void World::Resume(const std::string& reason) {
  auto it = std::find(pauseReasons_.begin(), pauseReasons_.end(), reason);
  if (it == pauseReasons_.end()) return;  // an unmatched Resume must not lift another's pause
  pauseReasons_.erase(it);
  if (!paused() && onPausedChanged) onPausedChanged(false);
}

void World::RemoveTapHandler(TapHandler* h) {
  tapHandlers_.erase(std::remove(tapHandlers_.begin(), tapHandlers_.end(), h), tapHandlers_.end());
}

}  // namespace sr
