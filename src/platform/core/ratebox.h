// The rate box: an in-game "rate the game" panel. It holds the store id it is given and, when
// the player chooses to rate, opens the store page through the app services.
#pragma once
#include <string>
#include <vector>

#include "platform/core/overlay.h"

namespace sr {

class RateBox : public Overlay {
 public:
  RateBox();
  // The store id the page is built from (the ads manager hands it over when the box is made).
  std::string storeId;
  // The page opened by "Rate now": https only; {id} is replaced by storeId, which may hold only
  // letters, digits, '.', '_' and '-' (anything else could change what the link points at).
  std::string storePageTemplate = "https://store.example.com/app/{id}";
  // The store page for storeId, or empty when the id or the template is not acceptable.
  std::string StorePage() const;
  // Shows the panel ("Enjoying shardrun?", five stars, "Rate now", "Later"); the world is
  // paused (reason "ratebox") until it is hidden. Showing it again while shown does nothing.
  virtual void Show(GameContext& world);
  void Hide(World& world);
  bool shown() const { return shown_; }
  // "Rate now" (opens the page and closes), "Later" (closes): presses by label for tests and
  // the command line. False when the panel is not shown or has no such button.
  bool Press(World& world, const std::string& label);

  int layer() const override { return kLayerRateBox; }
  bool visible() const override { return shown_; }
  bool HandleTap(World& world, Vec2 normalizedPoint, Vec2 screenPixels) override;
  bool HandleBack(World& world) override;
  void Draw(OverlayDraw& out, Vec2 screenPixels) const override;
  void FocusRects(std::vector<Vec4>& out, Vec2 screenPixels) const override;
  // Pixel rects of "Rate now" and "Later", in that order (drawing, tapping and tests agree).
  std::vector<Vec4> ButtonRects(Vec2 screenPixels) const;
  Vec4 PanelRect(Vec2 screenPixels) const;
  static constexpr const char* kTitle = "Enjoying shardrun?";
  static constexpr const char* kRateNow = "Rate now";
  static constexpr const char* kLater = "Later";

 private:
  const PanelLayout& LayOut(Vec2 screenPixels) const;
  bool shown_ = false;
  mutable PanelLayout layout_;
  mutable Vec2 layoutScreen_{-1.f};
  mutable std::pair<std::string, int> layoutShownAs_;  // language and text size
  mutable std::vector<std::string> labels_;
  mutable std::string scratch_;
};

}  // namespace sr
