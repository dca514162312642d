// The rate box overlay.
#include "platform/services/ratebox.h"

#include "platform/core/world.h"

namespace sr {

void RateBox::Show(World& world) {
  // World keeps one entry per Pause, so a second Show must not add one that the single Resume in
  // Hide would leave behind.
  if (shown_) return;
  shown_ = true;
  world.Pause("ratebox");
}

void RateBox::Hide(World& world) {
  if (!shown_) return;
  shown_ = false;
  world.Resume("ratebox");
}

bool RateBox::Press(World& world, const std::string& label) {
  if (!shown_) return false;
  if (label == "Rate now") {
    std::string url = storePageTemplate;
    // Only the first {id} is filled in; a template without one is opened unchanged.
    if (auto at = url.find("{id}"); at != std::string::npos) url.replace(at, 4, storeId);
    Hide(world);
    world.app().OpenURL(url);
    return true;
  }
  if (label == "Later") {
    Hide(world);
    return true;
  }
  return false;
}

// Takes each tap while shown, so none reaches the game or an overlay below.
bool RateBox::HandleTap(World&, Vec2, Vec2) { return shown_; }
bool RateBox::HandleBack(World& world) {
  if (!shown_) return false;
  Hide(world);
  return true;
}
void RateBox::Draw(OverlayDraw&, Vec2) const {}

}  // namespace sr
