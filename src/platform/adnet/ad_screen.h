// The ad screen: the full-screen overlay on which the local networks show their ads, with an
// "Ad" badge, the network's name, a house-ad picture, a close button or a rewarded countdown.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/adnet/adnet.h"
#include "platform/core/overlay.h"

namespace sr::adnet {

// One ad put on the screen.
struct AdShow {
  std::string network;
  std::string slot;
  AdFormat format = AdFormat::Interstitial;
  float length = 5.f;      // s: an interstitial closes by itself, a video is watched to the end
  float closeDelay = 2.f;  // s before the close button comes alive (interstitial)
  float skipDelay = 5.f;   // s before the skip button comes alive (rewarded)
  bool personalised = false;
  bool testMode = false;
  std::string picture;  // asset path; a picture that cannot be found is drawn as a flat panel
  std::function<void(uint64_t ticket)> onClicked;
  // Called once per show, as it leaves the screen.
  std::function<void(uint64_t ticket, CloseReason reason)> onClosed;
};

// Shared by the five stand-ins: one ad at a time. While up it pauses the world (reason "ad"),
// takes every tap and the back key, and counts its time on the unscaled clock, so it closes
// even when the game's time scale is 0.
class AdScreen : public Overlay {
 public:
  explicit AdScreen(World& world) : world_(world) {}
  // Deliberately leaves the world alone: it is destroyed with the world's services.
  ~AdScreen() override = default;

  // Puts the ad up and returns its ticket, or 0 when an ad is already up.
  uint64_t Open(AdShow show);
  // The next show's ticket, unique among the shows.
  uint64_t IssueTicket() { return nextTicket_++; }
  bool up() const { return ticket_ != 0; }
  uint64_t ticket() const { return ticket_; }
  // The ad on screen, or null.
  const AdShow* showing() const { return up() ? &show_ : nullptr; }
  // Unscaled seconds the current ad has been up.
  float elapsed() const { return float(elapsedMicros_) / 1e6f; }
  // The picture drawn, or empty when it could not be found.
  const std::string& picture() const { return resolvedPicture_; }

  // Buttons by name: "close" (interstitial, after its delay), "skip" (rewarded, after its
  // delay) and "ad" (the picture: a click). Alive tells whether a press would act.
  bool Alive(std::string_view button) const;
  // Presses a button as a tap on it would. False when no ad is up or the button is not alive.
  bool Press(std::string_view button);
  // Takes the ad down at once (the network gave up on it): Closed with the reason.
  void Abort(CloseReason reason = CloseReason::Failed);

  // Normalised rects (0..1) of the buttons and the picture; drawing and tapping agree.
  static Vec4 CloseRect() { return Vec4(0.88f, 0.03f, 0.09f, 0.08f); }
  static Vec4 SkipRect() { return Vec4(0.80f, 0.86f, 0.17f, 0.09f); }
  static Vec4 PictureRect() { return Vec4(0.2f, 0.16f, 0.6f, 0.64f); }

  int layer() const override { return kLayerAdScreen; }
  bool visible() const override { return up(); }
  void Tick(World& world, float unscaledSeconds) override;
  bool HandleTap(World& world, Vec2 normalizedPoint, Vec2 screenPixels) override;
  bool HandleBack(World& world) override;
  void Draw(OverlayDraw& out, Vec2 screenPixels) const override;
  // The close or skip button (inert until alive), then, once it is alive, the picture (a click).
  void FocusRects(std::vector<Vec4>& out, Vec2 screenPixels) const override;

 private:
  void Close(CloseReason reason);
  int64_t LengthMicros() const;
  World& world_;
  AdShow show_;
  std::string resolvedPicture_;
  uint64_t ticket_ = 0;
  uint64_t nextTicket_ = 1;
  int64_t elapsedMicros_ = 0;
};

}  // namespace sr::adnet
