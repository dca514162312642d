// The rate box overlay: a "rate the game" panel that opens the store page on request.
#include "platform/core/ratebox.h"

#include "platform/services/quote.h"
#include "platform/core/world.h"
#include "platform/services/log.h"
#include "platform/core/toast.h"

namespace sr {

namespace {

bool IsStoreIdChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// Five filled stars (DejaVu Sans has the glyph).
constexpr const char* kStars = "\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85";

// The texts as strings for the lookups, made with the program rather than at the box's first showing.
const std::string kTitleText = RateBox::kTitle, kRateNowText = RateBox::kRateNow, kLaterText = RateBox::kLater;

}  // namespace

RateBox::RateBox() { ReservePanel(layout_); }

// Laid out again only for another screen, language or text size: the box is drawn and asked
// for its buttons every frame it is up, and those frames allocate nothing.
const PanelLayout& RateBox::LayOut(Vec2 screen) const {
  if (layoutScreen_ == screen && layoutShownAs_ == ShownAs()) return layout_;
  labels_.resize(2);
  labels_[0].assign(Shown(kRateNowText, scratch_));
  labels_[1].assign(Shown(kLaterText, scratch_));
  LayOutPanel(layout_, Shown(kTitleText, scratch_), kStars, labels_, screen, 1.8f, TextScale());
  layoutScreen_ = screen;
  layoutShownAs_ = ShownAs();
  return layout_;
}

void RateBox::Show(GameContext& world) {
  if (shown_) return;
  shown_ = true;
  Log::Debug("rate box shown");
  world.Pause("ratebox");
}

void RateBox::Hide(World& world) {
  if (!shown_) return;
  shown_ = false;
  world.Resume("ratebox");
}

std::string RateBox::StorePage() const {
  // An id of path characters only: no '/', '?', '#', '%', '@' or spaces that could point the
  // link somewhere else than our page.
  bool ok = !storeId.empty();
  for (char c : storeId) ok = ok && IsStoreIdChar(c);
  if (!ok) {
    Log::Warn("rate box: store id " + QuoteName(storeId) +
              " may hold only letters, digits, '.', '_' and '-'; the store page is not opened");
    return {};
  }
  if (storePageTemplate.rfind("https://", 0) != 0 || storePageTemplate.find("{id}") == std::string::npos) {
    Log::Warn("rate box: store page " + QuoteName(storePageTemplate) +
              " must be an https link holding {id}; the store page is not opened");
    return {};
  }
  std::string url = storePageTemplate;
  for (size_t at = url.find("{id}"); at != std::string::npos; at = url.find("{id}", at + storeId.size()))
    url.replace(at, 4, storeId);
  return url;
}

bool RateBox::Press(World& world, const std::string& label) {
  if (!shown_) return false;
  if (label == kRateNow) {
    std::string url = StorePage();
    // Hidden first: opening the browser may take the window's focus and pause the world.
    Hide(world);
    if (!url.empty()) OpenLink(world, url);
    return true;
  }
  if (label == kLater) {
    Hide(world);
    return true;
  }
  return false;
}

bool RateBox::HandleTap(World& world, Vec2 p, Vec2 screen) {
  if (!shown_) return false;
  auto rects = ButtonRects(screen);
  Vec2 px = p * screen;
  if (RectContains(rects[0], px)) Press(world, kRateNow);
  else if (RectContains(rects[1], px)) Press(world, kLater);
  // Modal: whatever it hits, a tap reaches nothing behind the panel.
  return true;
}

bool RateBox::HandleBack(World& world) {
  if (!shown_) return false;
  Hide(world);
  return true;
}

std::vector<Vec4> RateBox::ButtonRects(Vec2 screen) const { return LayOut(screen).buttons; }
void RateBox::FocusRects(std::vector<Vec4>& out, Vec2 screen) const {
  if (!shown_) return;
  for (const Vec4& r : LayOut(screen).buttons) out.push_back(r);
}
Vec4 RateBox::PanelRect(Vec2 screen) const { return LayOut(screen).panel; }

void RateBox::Draw(OverlayDraw& out, Vec2 screen) const {
  if (!shown_) return;
  const PanelLayout& L = LayOut(screen);
  out.Quad(Vec4(0.f, 0.f, screen.x, screen.y), Color(0.f, 0.f, 0.f, 0.6f));
  out.Quad(L.panel, Color(0.96f, 0.96f, 0.97f, 1.f));
  out.Label(L.titleRect, L.title, L.titleSize, Color(0.1f, 0.1f, 0.12f, 1.f));
  out.Label(L.messageRect, L.message, L.messageSize, Color(1.f, 0.76f, 0.1f, 1.f));
  const Color fills[] = {Color(0.18f, 0.45f, 0.85f, 1.f), Color(0.55f, 0.57f, 0.62f, 1.f)};
  for (size_t i = 0; i < L.buttons.size(); ++i) {
    out.Quad(L.buttons[i], fills[i]);
    out.Label(L.buttons[i], L.labels[i], L.buttonSize, Color(1.f));
  }
}

}  // namespace sr
