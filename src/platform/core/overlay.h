// Overlays: full-screen layers kept outside the world's objects (dialogs, the ad screen, the
// rate box). They never touch the state hash, count their own time on the unscaled clock and
// take input before the UI and the world. The renderer draws them last, lowest layer first.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/math.h"

namespace sr {

class World;
class GameContext;
class UiTexts;

// One thing to draw, in screen pixels (x, y of the top-left corner, y down; then width, height).
struct OverlayItem {
  enum class Kind { Quad, Text };
  Kind kind = Kind::Quad;
  Vec4 rect{0.f};
  Color color{1.f};
  std::string picture;  // Quad: asset path of a picture ("pictures/medal_3.png"); empty: flat colour
  std::string text;     // Text: UTF-8, drawn inside rect
  int pixelSize = 24;   // Text: font size in pixels
  int alignment = 1;    // Text: 0 left, 1 centre, 2 right
};

// Items in draw order; later items cover earlier ones. Cleared items keep their strings'
// storage for the next frame's, so an overlay drawn every frame allocates nothing once warm.
struct OverlayDraw {
  // Made with room for a frame with a dialog over the ad screen and a toast, so the first
  // frame one of them shows does not grow the lists either.
  OverlayDraw();
  std::vector<OverlayItem> items;
  void Clear();
  void Quad(Vec4 rect, Color color, std::string_view picture = {});
  void Label(Vec4 rect, std::string_view text, int pixelSize, Color color, int alignment = 1);

 private:
  OverlayItem& Next();
  static void MakeRoom(OverlayItem& it);
  std::vector<OverlayItem> spare_;
};

// Input order, highest first. The dialog sits above the ad screen, which sits above the game.
// A toast is drawn above everything and takes nothing.
enum OverlayLayer : int { kLayerRateBox = 100, kLayerAdScreen = 200, kLayerDialog = 300, kLayerToast = 400 };

class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual int layer() const = 0;
  // Only visible overlays are drawn and asked for input.
  virtual bool visible() const = 0;
  // Once per frame, paused or not, with the frame's unscaled seconds.
  virtual void Tick(World& /*world*/, float /*unscaledSeconds*/) {}
  // A tap at a normalised point (0..1, y down). True when taken: it then reaches nothing
  // behind. A visible full-screen overlay takes every tap, on a button or not.
  virtual bool HandleTap(World& /*world*/, Vec2 /*normalizedPoint*/, Vec2 /*screenPixels*/) { return visible(); }
  // Whether HandleTap would take a tap now, asked without tapping (scripted presses check
  // what a player's tap would reach).
  virtual bool TakesTaps() const { return visible(); }
  // The back key pressed this frame. True when taken.
  virtual bool HandleBack(World& /*world*/) { return false; }
  // Appends what to draw for a screen of this many pixels.
  virtual void Draw(OverlayDraw& /*out*/, Vec2 /*screenPixels*/) const {}
  // Pixel rects of the buttons a gamepad's or the keyboard's focus can land on now, in reading
  // order (the first is focused first); a tap at a rect's centre presses that button.
  virtual void FocusRects(std::vector<Vec4>& /*out*/, Vec2 /*screenPixels*/) const {}

  // The language and text size an overlay shows its texts in: the world it is added to sets
  // them. Its logic (labels pressed by name, log lines) stays in English.
  void SetTexts(const UiTexts* texts) { texts_ = texts; }

 protected:
  // The text as the player reads it, and the text size (1 without a world's settings).
  std::string Shown(const std::string& english) const;
  // Likewise without a copy: the English text itself, the table's, or `scratch` filled.
  const std::string& Shown(const std::string& english, std::string& scratch) const;
  float TextScale() const;
  // What a layout cached for the shown texts depends on besides the screen.
  std::pair<std::string, int> ShownAs() const;

 private:
  const UiTexts* texts_ = nullptr;
};

// Pixel rect of a rect given in normalised screen units (0..1).
inline Vec4 ScreenRect(Vec4 normalized, Vec2 screen) {
  return Vec4(normalized.x * screen.x, normalized.y * screen.y, normalized.z * screen.x, normalized.w * screen.y);
}
inline bool RectContains(Vec4 r, Vec2 p) { return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w; }
// True when `inner` lies wholly inside `outer`.
inline bool RectInside(Vec4 inner, Vec4 outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.z <= outer.x + outer.z &&
         inner.y + inner.w <= outer.y + outer.w;
}

// The text renderer breaks lines only at '\n' and cannot measure here, so overlays wrap their
// own text with a glyph counted as this share of the pixel size (DejaVu Sans averages ~0.55).
constexpr float kGlyphWidth = 0.55f;
// Estimated width in pixels of one line of UTF-8 text (code points, not bytes).
float TextWidth(const std::string& line, int pixelSize);
// The text with '\n' inserted so that no line is wider than `widthPixels`: breaks at spaces,
// keeps the text's own '\n', and cuts a word longer than a whole line between code points.
std::string WrapText(const std::string& text, int pixelSize, float widthPixels);
// Likewise into `out`, whose room is reused.
void WrapText(std::string_view text, int pixelSize, float widthPixels, std::string& out);
// Lines of a text as the renderer draws it (one more than its '\n's; 0 when empty).
int LineCount(const std::string& text);

// A centred modal panel in pixels: title, a wrapped body and a row of buttons side by side.
// Sizes follow the screen's height (on a screen narrower than 4:3, three quarters of its
// width), the width is capped so that wide screens keep short lines, and a long body shrinks
// its type until the panel fits the screen.
struct PanelLayout {
  Vec4 panel{0.f};
  Vec4 titleRect{0.f}, messageRect{0.f};
  std::string title, message;  // with the line breaks the renderer needs
  int titleSize = 0, messageSize = 0, buttonSize = 0;
  std::vector<Vec4> buttons;        // one per label, left to right, inside the panel
  std::vector<std::string> labels;  // the buttons' texts as laid out, kept for each frame's drawing
};
// `messageScale` enlarges the body's type (the rate box's stars); `textScale` every text's (the
// player's text size).
PanelLayout LayOutPanel(const std::string& title, const std::string& message, const std::vector<std::string>& labels,
                        Vec2 screenPixels, float messageScale = 1.f, float textScale = 1.f);
// Room for a usual panel's texts and buttons, made with the overlay that keeps the layout: the
// first time a panel opens it allocates nothing either.
void ReservePanel(PanelLayout& layout);
// Likewise into `out`, reusing its texts' and lists' room: a panel laid out again (another
// screen size, a box shown again) allocates nothing once they are large enough.
void LayOutPanel(PanelLayout& out, std::string_view title, std::string_view message,
                 const std::vector<std::string>& labels, Vec2 screenPixels, float messageScale, float textScale);

}  // namespace sr
