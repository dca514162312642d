// The toast overlay and the link opener that uses it.
#include "platform/core/toast.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/services/app.h"
#include "platform/services/log.h"

namespace sr {

void Toasts::Show(const std::string& text) {
  text_ = text;
  left_ = kSeconds;
  wrapStale_ = true;
  Log::Info("toast: " + text);
}

void Toasts::Tick(World&, float unscaledSeconds) {
  if (left_ > 0.f) left_ = std::max(0.f, left_ - unscaledSeconds);
}

namespace {
int ToastSize(Vec2 screen, float textScale) {
  return std::max(14, int(std::min(screen.x, screen.y) * 0.035f * textScale));
}
}  // namespace

const std::string& Toasts::Wrapped(Vec2 screen, int size) const {
  if (wrapStale_ || wrappedFor_ != screen || wrappedAs_ != ShownAs()) {
    wrapped_ = WrapText(Shown(text_), size, screen.x * 0.9f - float(size) * 2.f);
    wrappedFor_ = screen;
    wrappedAs_ = ShownAs();
    wrapStale_ = false;
  }
  return wrapped_;
}

Vec4 Toasts::PlateRect(Vec2 screen) const {
  int size = ToastSize(screen, TextScale());
  float px = float(size);
  const std::string& lines = Wrapped(screen, size);
  float widest = 0.f;
  size_t start = 0;
  while (start <= lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    widest = std::max(widest, TextWidth(lines.substr(start, end - start), size));
    start = end + 1;
  }
  float w = std::min(screen.x * 0.9f, widest + px * 2.f);
  float h = px * (0.8f + 1.25f * float(std::max(1, LineCount(lines))));
  // Low on the screen, clear of the HUD's bar at the top and of the tables in the middle.
  float y = std::min(screen.y * 0.82f - h * 0.5f, screen.y - h - px * 0.5f);
  return Vec4((screen.x - w) * 0.5f, std::max(0.f, y), w, h);
}

void Toasts::Draw(OverlayDraw& out, Vec2 screen) const {
  if (!visible()) return;
  // Fades over its last half second; a dark plate keeps the white line readable over any
  // scenery or panel behind it.
  float a = std::min(1.f, left_ / 0.5f);
  int size = ToastSize(screen, TextScale());
  Vec4 r = PlateRect(screen);
  out.Quad(r, Color(0.05f, 0.06f, 0.09f, 0.88f * a));
  out.Label(r, Wrapped(screen, size), size, Color(1.f, 1.f, 1.f, a));
}

bool OpenLink(GameContext& world, const std::string& url) {
  bool opened = world.app().OpenURL(url);
  world.toasts().Show(opened ? "Opened in your browser" : "Could not open the link");
  return opened;
}

}  // namespace sr
