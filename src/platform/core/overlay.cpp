// Overlay draw lists and the text wrapping overlays share.
#include "platform/core/overlay.h"

#include <algorithm>

#include "platform/core/texts.h"

namespace sr {

OverlayDraw::OverlayDraw() {
  constexpr size_t kItems = 48;
  items.reserve(kItems);
  spare_.resize(kItems);
  for (OverlayItem& it : spare_) MakeRoom(it);
}

// Items are handed out again in any order: each has room for a dialog's wrapped text and a
// picture's path, so a long text landing on an item that held a short one does not grow it.
void OverlayDraw::MakeRoom(OverlayItem& it) {
  it.text.reserve(256);
  it.picture.reserve(64);
}

// Moving from the back reverses the order in spare_, and Next also takes from the back. The first
// item of the next frame therefore gets the first item of this one, with strings already grown to
// about the right size.
void OverlayDraw::Clear() {
  while (!items.empty()) {
    spare_.push_back(std::move(items.back()));
    items.pop_back();
  }
}

OverlayItem& OverlayDraw::Next() {
  if (spare_.empty()) {
    OverlayItem& it = items.emplace_back();
    MakeRoom(it);
    return it;
  }
  items.push_back(std::move(spare_.back()));
  spare_.pop_back();
  return items.back();
}

void OverlayDraw::Quad(Vec4 rect, Color color, std::string_view picture) {
  OverlayItem& it = Next();
  it.kind = OverlayItem::Kind::Quad;
  it.rect = rect;
  it.color = color;
  it.picture.assign(picture);
  it.text.clear();
  it.pixelSize = 24;
  it.alignment = 1;
}

void OverlayDraw::Label(Vec4 rect, std::string_view text, int pixelSize, Color color, int alignment) {
  OverlayItem& it = Next();
  it.kind = OverlayItem::Kind::Text;
  it.rect = rect;
  it.color = color;
  it.picture.clear();
  it.text.assign(text);
  it.pixelSize = pixelSize;
  it.alignment = alignment;
}

}  // namespace sr

namespace sr {

namespace {
// UTF-8 bytes after the first of a character have the form 10xxxxxx. In "é" (C3 A9) only A9
// matches, so CodePoints counts one.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t CodePoints(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += IsContinuation(c) ? 0 : 1;
  return n;
}

// Byte length of the first `count` code points of s.
size_t PrefixBytes(std::string_view s, size_t count) {
  size_t i = 0, seen = 0;
  while (i < s.size()) {
    if (!IsContinuation(s[i])) {
      if (seen == count) break;
      ++seen;
    }
    ++i;
  }
  return i;
}
}  // namespace

float TextWidth(const std::string& line, int pixelSize) {
  return float(CodePoints(line)) * kGlyphWidth * float(pixelSize);
}

std::string WrapText(const std::string& text, int pixelSize, float widthPixels) {
  std::string out;
  WrapText(text, pixelSize, widthPixels, out);
  return out;
}

// Written straight into `out`: a line is appended word by word as it grows, and what a
// line holds is told by its code points, so no word or line is copied on the way.
void WrapText(std::string_view text, int pixelSize, float widthPixels, std::string& out) {
  out.clear();
  float glyph = kGlyphWidth * float(pixelSize > 0 ? pixelSize : 1);
  // At least one glyph per line, or a narrow rect would never finish.
  size_t perLine = widthPixels > glyph ? size_t(widthPixels / glyph) : 1;
  bool firstParagraph = true;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view paragraph = text.substr(start, end - start);
    if (!firstParagraph) out += '\n';
    firstParagraph = false;
    bool anyLine = false;   // a line of this paragraph is done
    bool lineEmpty = true;  // the line being filled
    size_t lineGlyphs = 0;
    // A new line of this paragraph starts with its break.
    auto begin = [&]() {
      if (anyLine) out += '\n';
      lineEmpty = true;
      lineGlyphs = 0;
    };
    auto append = [&](std::string_view piece) {
      if (lineEmpty) begin();
      out.append(piece);
      lineGlyphs += CodePoints(piece);
      lineEmpty = lineEmpty && piece.empty();
    };
    auto flush = [&]() {
      anyLine = true;
      lineEmpty = true;
      lineGlyphs = 0;
    };
    size_t at = 0;
    while (at < paragraph.size()) {
      size_t space = paragraph.find(' ', at);
      if (space == std::string_view::npos) space = paragraph.size();
      std::string_view word = paragraph.substr(at, space - at);
      at = space + 1;
      if (word.empty()) continue;  // runs of spaces collapse
      const size_t wordGlyphs = CodePoints(word);
      if ((lineEmpty ? wordGlyphs : lineGlyphs + 1 + wordGlyphs) <= perLine) {
        if (!lineEmpty) append(" ");
        append(word);
        continue;
      }
      if (!lineEmpty) flush();
      while (CodePoints(word) > perLine) {
        size_t cut = PrefixBytes(word, perLine);
        append(word.substr(0, cut));
        flush();
        word.remove_prefix(cut);
      }
      if (!word.empty()) append(word);
    }
    if (!lineEmpty || !anyLine) flush();
    if (end == text.size()) break;
    start = end + 1;
  }
}

int LineCount(const std::string& text) {
  if (text.empty()) return 0;
  int n = 1;
  for (char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

PanelLayout LayOutPanel(const std::string& title, const std::string& message, const std::vector<std::string>& labels,
                        Vec2 screen, float messageScale, float textScale) {
  PanelLayout L;
  LayOutPanel(L, title, message, labels, screen, messageScale, textScale);
  return L;
}

void ReservePanel(PanelLayout& L) {
  constexpr size_t kButtons = 4;
  L.title.reserve(128);
  L.message.reserve(1024);
  L.buttons.reserve(kButtons);
  L.labels.reserve(kButtons);  // the usual labels are short enough to need no room of their own
}

void LayOutPanel(PanelLayout& L, std::string_view title, std::string_view message,
                 const std::vector<std::string>& labels, Vec2 screen, float messageScale, float textScale) {
  // Assigned element by element, so the labels' strings keep their room.
  L.labels.resize(labels.size());
  for (size_t i = 0; i < labels.size(); ++i) L.labels[i].assign(labels[i]);
  L.buttons.clear();
  float sx = screen.x, sy = screen.y;
  // Sizes follow the height of a 4:3 frame that fits the screen: on a landscape screen that is
  // its height; on a phone held upright, three quarters of its width, so type sized for the
  // whole tall screen does not crowd a narrow panel.
  const float unit = std::min(sy, 0.75f * sx);
  float panelW = std::min(0.86f * sx, 1.1f * unit);
  float pad = 0.04f * unit;
  float gap = 0.025f * unit;
  float innerW = panelW - 2.f * pad;
  // A finger is as large on a tall screen as on a wide one: buttons keep to the screen's height.
  float buttonH = labels.empty() ? 0.f : std::max(0.09f * unit, 0.06f * sy);
  constexpr float kLineSpacing = 1.3f;
  constexpr int kSmallest = 8;
  L.titleSize = std::max(kSmallest, int(0.05f * unit * textScale));
  L.messageSize = std::max(kSmallest, int(0.034f * unit * messageScale * textScale));
  float height = 0.f;
  for (;;) {
    WrapText(title, L.titleSize, innerW, L.title);
    WrapText(message, L.messageSize, innerW, L.message);
    float titleH = float(LineCount(L.title)) * kLineSpacing * float(L.titleSize);
    float messageH = float(LineCount(L.message)) * kLineSpacing * float(L.messageSize);
    float between = titleH > 0.f && messageH > 0.f ? gap : 0.f;
    height = pad + titleH + between + messageH + (buttonH > 0.f ? 1.5f * gap + buttonH : 0.f) + pad;
    if (height <= 0.92f * sy || (L.messageSize <= kSmallest && L.titleSize <= kSmallest)) {
      L.titleRect = Vec4(0.f, 0.f, innerW, titleH);
      L.messageRect = Vec4(0.f, titleH + between, innerW, messageH);
      break;
    }
    if (L.messageSize > kSmallest) --L.messageSize;
    else --L.titleSize;
  }
  height = std::min(height, sy);
  L.panel = Vec4(0.5f * (sx - panelW), 0.5f * (sy - height), panelW, height);
  float left = L.panel.x + pad, top = L.panel.y + pad;
  L.titleRect.x += left;
  L.titleRect.y += top;
  L.messageRect.x += left;
  L.messageRect.y += top;

  size_t n = labels.size();
  if (n == 0) return;
  float between = 0.5f * pad;
  float bw = (innerW - between * float(n - 1)) / float(n);
  float by = L.panel.y + L.panel.w - pad - buttonH;
  float longest = 1.f;  // glyphs of the longest label
  for (const auto& label : labels) longest = std::max(longest, TextWidth(label, 1) / kGlyphWidth);
  // One size for every label, so that side-by-side buttons read alike.
  int fit = int(0.9f * bw / (kGlyphWidth * longest));
  L.buttonSize = std::max(kSmallest, std::min(int(0.036f * unit * textScale), fit));
  for (size_t i = 0; i < n; ++i) L.buttons.push_back(Vec4(left + float(i) * (bw + between), by, bw, buttonH));
}

std::string Overlay::Shown(const std::string& english) const {
  std::string scratch;
  return Shown(english, scratch);
}

const std::string& Overlay::Shown(const std::string& english, std::string& scratch) const {
  return texts_ ? texts_->Show(english, scratch) : english;
}

float Overlay::TextScale() const { return texts_ ? texts_->textScale() : 1.f; }

std::pair<std::string, int> Overlay::ShownAs() const {
  return texts_ ? std::pair(texts_->language(), texts_->textSize()) : std::pair(std::string("en"), 100);
}

}  // namespace sr
