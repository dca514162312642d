// Toasts: a short line at the foot of the screen that says a press did something the game
// cannot show itself (a link opened outside, a reward not earned). It takes no input and
// pauses nothing; it fades on the unscaled clock, so it goes away under a paused game too.
#pragma once
#include <string>

#include "platform/core/overlay.h"

namespace sr {

class Toasts : public Overlay {
 public:
  // Seconds a toast stays up; a new one replaces the one on screen.
  static constexpr float kSeconds = 2.5f;
  // Shows the text and logs "toast: TEXT".
  void Show(const std::string& text);
  const std::string& text() const { return text_; }
  float left() const { return left_; }

  int layer() const override { return kLayerToast; }
  bool visible() const override { return left_ > 0.f; }
  void Tick(World& world, float unscaledSeconds) override;
  bool HandleTap(World&, Vec2, Vec2) override { return false; }
  // A notice covers nothing: taps, drags and the focus go past it.
  bool TakesTaps() const override { return false; }
  void Draw(OverlayDraw& out, Vec2 screenPixels) const override;
  // Pixel rect of the plate for a screen of this size (drawing and tests agree).
  Vec4 PlateRect(Vec2 screenPixels) const;

 private:
  // The text broken into lines for this screen, kept while the text and screen stay.
  const std::string& Wrapped(Vec2 screenPixels, int pixelSize) const;
  std::string text_;
  float left_ = 0.f;
  mutable std::string wrapped_;
  mutable Vec2 wrappedFor_{-1.f};
  mutable std::pair<std::string, int> wrappedAs_;  // language and text size
  mutable bool wrapStale_ = true;
};

class World;
class GameContext;
// Opens an http or https link outside the game and tells the player whether it went:
// "Opened in your browser" or "Could not open the link". Returns whether it opened.
bool OpenLink(GameContext& world, const std::string& url);

}  // namespace sr
