// The ad screen shared by the local networks.
#include "platform/adnet/ad_screen.h"

#include <algorithm>
#include <cmath>

#include "platform/core/asset.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr::adnet {

namespace {
int64_t Micros(double seconds) { return int64_t(std::llround(seconds * 1e6)); }

// Whole seconds left, rounded up, so a countdown reads 1 until the very end.
std::string SecondsLeft(int64_t micros) {
  if (micros < 0) micros = 0;
  return std::to_string((micros + 999999) / 1000000);
}
}  // namespace

uint64_t AdScreen::Open(AdShow show) {
  if (up()) return 0;
  show_ = std::move(show);
  // Looked up once per show, not per frame: the house ad is only a picture of our own.
  resolvedPicture_.clear();
  if (!show_.picture.empty() && !AssetStore::Get().Resolve(show_.picture).empty()) resolvedPicture_ = show_.picture;
  elapsedMicros_ = 0;
  ticket_ = IssueTicket();
  world_.Pause("ad");
  // What actually reached the screen, for a run's log: the networks' own lines only say
  // what they were asked.
  Log::Info("ad screen: " + show_.network + (show_.format == AdFormat::Rewarded ? " rewarded video" : " interstitial") +
            " at " + show_.slot);
  return ticket_;
}

int64_t AdScreen::LengthMicros() const { return Micros(show_.length); }

bool AdScreen::Alive(std::string_view button) const {
  if (!up()) return false;
  bool rewarded = show_.format == AdFormat::Rewarded;
  if (button == "close") return !rewarded && elapsedMicros_ >= Micros(show_.closeDelay);
  if (button == "skip") return rewarded && elapsedMicros_ >= Micros(show_.skipDelay);
  if (button == "ad") return true;
  return false;
}

void AdScreen::FocusRects(std::vector<Vec4>& out, Vec2 screen) const {
  if (!up()) return;
  // The way out is always first, and while it counts down it is all there is: a player who
  // presses A to get rid of the ad must never click it instead. Pressed early, it does nothing,
  // as a tap there would. The same place keeps the focus on it once it comes alive.
  const bool rewarded = show_.format == AdFormat::Rewarded;
  out.push_back(ScreenRect(rewarded ? SkipRect() : CloseRect(), screen));
  if (Alive(rewarded ? "skip" : "close")) out.push_back(ScreenRect(PictureRect(), screen));
}

bool AdScreen::Press(std::string_view button) {
  if (!Alive(button)) return false;
  if (button == "ad") {
    if (show_.onClicked) show_.onClicked(ticket_);
    return true;
  }
  // Closing an interstitial is its normal end; skipping a video forfeits the reward.
  Close(button == "skip" ? CloseReason::Skipped : CloseReason::Finished);
  return true;
}

void AdScreen::Abort(CloseReason reason) {
  if (up()) Close(reason);
}

void AdScreen::Close(CloseReason reason) {
  uint64_t ticket = ticket_;
  auto onClosed = std::move(show_.onClosed);
  ticket_ = 0;
  show_ = AdShow{};
  resolvedPicture_.clear();
  world_.Resume("ad");
  // Last: the callback may put the next ad up.
  if (onClosed) onClosed(ticket, reason);
}

void AdScreen::Tick(World& /*world*/, float unscaledSeconds) {
  if (!up()) return;
  if (unscaledSeconds > 0.f) elapsedMicros_ += Micros(unscaledSeconds);
  if (elapsedMicros_ >= LengthMicros()) Close(CloseReason::Finished);
}

bool AdScreen::HandleTap(World& /*world*/, Vec2 p, Vec2 screen) {
  if (!up()) return false;
  Vec2 px = p * screen;
  if (RectContains(ScreenRect(CloseRect(), screen), px)) {
    Press("close");
  } else if (RectContains(ScreenRect(SkipRect(), screen), px)) {
    Press("skip");
  } else if (RectContains(ScreenRect(PictureRect(), screen), px)) {
    Press("ad");
  }
  // Taps beside the buttons, or on buttons not yet alive, reach nothing behind either.
  return true;
}

bool AdScreen::HandleBack(World& /*world*/) {
  if (!up()) return false;
  // The back key acts as the live button, if any; either way the game does not hear it.
  if (!Press("close")) Press("skip");
  return true;
}

void AdScreen::Draw(OverlayDraw& out, Vec2 screen) const {
  if (!up()) return;
  // Type follows the height, or on a phone held upright three quarters of the width.
  const float h = std::min(screen.y, 0.75f * screen.x);
  const Color white(1.f), grey(0.55f, 0.55f, 0.6f, 1.f);
  out.Quad(Vec4(0, 0, screen.x, screen.y), Color(0.05f, 0.05f, 0.07f, 1.f));
  Vec4 pic = ScreenRect(PictureRect(), screen);
  if (!resolvedPicture_.empty()) {
    out.Quad(pic, Color(1.f), resolvedPicture_);
  } else {
    out.Quad(pic, Color(0.16f, 0.3f, 0.5f, 1.f));
    out.Label(pic, "shardrun", int(h * 0.08f), white);
  }
  // The badge and the network's name, top left.
  Vec4 badge = ScreenRect(Vec4(0.03f, 0.03f, 0.05f, 0.06f), screen);
  out.Quad(badge, Color(0.95f, 0.75f, 0.1f, 1.f));
  out.Label(badge, "Ad", int(h * 0.035f), Color(0.1f, 0.1f, 0.1f, 1.f));
  out.Label(ScreenRect(Vec4(0.09f, 0.03f, 0.4f, 0.06f), screen), show_.network, int(h * 0.032f), white, 0);
  if (show_.testMode) out.Label(ScreenRect(Vec4(0.4f, 0.03f, 0.2f, 0.06f), screen), "Test Ad", int(h * 0.03f), grey);
  if (!show_.personalised)
    out.Label(ScreenRect(Vec4(0.2f, 0.81f, 0.6f, 0.04f), screen), "non-personalised", int(h * 0.026f), grey);

  if (show_.format == AdFormat::Interstitial) {
    Vec4 close = ScreenRect(CloseRect(), screen);
    bool alive = Alive("close");
    out.Quad(close, alive ? Color(0.85f, 0.85f, 0.88f, 1.f) : Color(0.25f, 0.25f, 0.28f, 1.f));
    out.Label(close, alive ? "X" : SecondsLeft(Micros(show_.closeDelay) - elapsedMicros_), int(h * 0.035f),
              alive ? Color(0.1f, 0.1f, 0.1f, 1.f) : grey);
  } else {
    out.Label(ScreenRect(Vec4(0.03f, 0.86f, 0.4f, 0.09f), screen),
              "Reward in " + SecondsLeft(LengthMicros() - elapsedMicros_), int(h * 0.035f), white, 0);
    Vec4 skip = ScreenRect(SkipRect(), screen);
    bool alive = Alive("skip");
    out.Quad(skip, alive ? Color(0.85f, 0.85f, 0.88f, 1.f) : Color(0.25f, 0.25f, 0.28f, 1.f));
    out.Label(skip, alive ? "Skip" : "Skip in " + SecondsLeft(Micros(show_.skipDelay) - elapsedMicros_),
              int(h * 0.032f), alive ? Color(0.1f, 0.1f, 0.1f, 1.f) : grey);
  }
}

}  // namespace sr::adnet
