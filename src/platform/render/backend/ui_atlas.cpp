// The UI atlas: shelf packing, pictures with a copied border, glyphs rasterised by SDL_ttf
// one by one and laid out here, so a label that changes every frame only reads the cache.
#include "platform/render/backend/ui_atlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/render/backend/sdl_library.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/services/log.h"
#include "platform/ui/ui.h"

namespace sr {

namespace {
constexpr int kWhite = 4;  // the white block's side; its centre texel is sampled

// Next code point of UTF-8 text at `i`; a broken sequence gives U+FFFD and moves one byte.
uint32_t NextCodepoint(const std::string& s, size_t& i) {
  uint32_t c = uint8_t(s[i]);
  int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
  if (extra == 0) {
    ++i;
    return c;
  }
  if (extra < 0 || i + size_t(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  uint32_t cp = c & (0x3Fu >> extra);
  for (int k = 1; k <= extra; ++k) {
    uint32_t b = uint8_t(s[i + size_t(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += size_t(extra) + 1;
  return cp;
}
}  // namespace

UiAtlas::UiAtlas() : pixels_(Zeroed(kStartSize)) {
  // Their tables at the size a few screens of text reach: growing one leaves its old buckets
  // unused in the room.
  glyphs_.reserve(1024);
  kerning_.reserve(4096);
  Reset();
}

std::unique_ptr<uint8_t[], UiAtlas::Free> UiAtlas::Zeroed(int side) {
  void* p = std::calloc(size_t(side) * size_t(side), 4);
  if (!p) throw std::bad_alloc();
  return std::unique_ptr<uint8_t[], Free>(static_cast<uint8_t*>(p));
}

UiAtlas::~UiAtlas() {
  if (font_) TTF_CloseFont(font_);
  if (ttfStarted_) TTF_Quit();
}

bool UiAtlas::OpenFont(const std::string& path, std::string& error) {
  if (font_) return true;
  if (!ttfStarted_) {
    std::string why;
    if (!LoadSdlTtf(why)) {
      error = "text disabled: " + why;
      return false;
    }
    if (TTF_Init() != 0) {
      error = std::string("text disabled: ") + TTF_GetError();
      return false;
    }
    ttfStarted_ = true;
  }
  font_ = TTF_OpenFont(path.c_str(), 32);
  if (!font_) {
    error = std::string("texts are not drawn: no font: ") + TTF_GetError();
    return false;
  }
  fontSize_ = 32;
  return true;
}

void UiAtlas::Reset() {
  // Only the rows held were ever written.
  std::memset(pixels_.get(), 0, size_t(rowsHeld()) * size_t(size_) * 4);
  for (int y = 0; y < kWhite; ++y) std::memset(&pixels_[size_t(y) * size_t(size_) * 4], 255, size_t(kWhite) * 4);
  shelfX_ = kWhite + 1;
  shelfY_ = 0;
  shelfH_ = kWhite;
  pictures_.clear();
  glyphs_.clear();
  full_ = false;
  Dirty(0, size_);
}

void UiAtlas::SetLargestSize(int side) { largest_ = std::max(side, kStartSize); }

// Doubles the side with the pixels kept where they are: the shelves go on, now wider.
bool UiAtlas::Grow() {
  if (size_ * 2 > largest_) return false;
  const int side = size_ * 2;
  auto grown = Zeroed(side);
  for (int y = 0, held = rowsHeld(); y < held; ++y)
    std::memcpy(&grown[size_t(y) * size_t(side) * 4], &pixels_[size_t(y) * size_t(size_) * 4], size_t(size_) * 4);
  pixels_ = std::move(grown);
  size_ = side;
  grew_ = true;
  dirtyFirst_ = 0, dirtyEnd_ = size_;
  Log::Info("UI atlas: grown to " + std::to_string(size_) + "x" + std::to_string(size_) + " pixels");
  return true;
}

Vec4 UiAtlas::UvOf(int x, int y, int w, int h) const {
  const float inv = 1.f / float(size_);
  return Vec4(float(x) * inv, float(y) * inv, float(x + w) * inv, float(y + h) * inv);
}

void UiAtlas::Dirty(int y0, int y1) {
  dirtyFirst_ = std::min(dirtyFirst_, y0);
  dirtyEnd_ = std::max(dirtyEnd_, y1);
}

Vec4 UiAtlas::WhiteUv() const {
  float c = (float(kWhite) * 0.5f) / float(size_);
  return Vec4(c, c, c, c);
}

// Shelves left to right, top to bottom, a free pixel between neighbours; the atlas grows
// rather than turn anything away.
bool UiAtlas::Place(int w, int h, int& x, int& y) {
  for (;;) {
    if (w <= size_ && h <= size_) {
      if (shelfX_ + w > size_) {
        shelfY_ += shelfH_ + 1;
        shelfX_ = 0;
        shelfH_ = 0;
      }
      if (shelfY_ + h <= size_) break;
    }
    if (Grow()) continue;
    full_ = true;
    if (!toldFull_)
      Log::Warn("UI atlas: full at " + std::to_string(size_) + "x" + std::to_string(size_) +
                " pixels; emptied, and the frame is laid out again");
    toldFull_ = true;
    return false;
  }
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

bool UiAtlas::PictureUv(const std::shared_ptr<Picture>& pic, Vec4& uv) {
  auto found = pictures_.find(pic.get());
  if (found != pictures_.end() && !found->second.owner.expired()) {
    const PictureSlot& s = found->second;
    uv = UvOf(s.x, s.y, s.w, s.h);
    return true;
  }
  const int w = pic->width, h = pic->height;
  if (w <= 0 || h <= 0 || pic->rgba.size() < size_t(w) * size_t(h) * 4) {
    uv = WhiteUv();  // as an unreadable picture always drew: a flat rect
    return true;
  }
  int x = 0, y = 0;
  // A copied one-pixel border: filtering at the edge reads the picture's own edge, as a
  // texture of its own clamped at its edge would.
  if (!Place(w + 2, h + 2, x, y)) return false;
  for (int row = -1; row <= h; ++row) {
    int sy = std::clamp(row, 0, h - 1);
    uint8_t* dst = &pixels_[(size_t(y + 1 + row) * size_t(size_) + size_t(x)) * 4];
    const uint8_t* src = &pic->rgba[size_t(sy) * size_t(w) * 4];
    std::memcpy(dst, src, 4);
    std::memcpy(dst + 4, src, size_t(w) * 4);
    std::memcpy(dst + 4 + size_t(w) * 4, src + size_t(w - 1) * 4, 4);
  }
  Dirty(y, y + h + 2);
  uv = UvOf(x + 1, y + 1, w, h);
  pictures_[pic.get()] = PictureSlot{pic, x + 1, y + 1, w, h};
  return true;
}

bool UiAtlas::UseSize(int pixelSize) {
  if (!font_) return false;
  if (fontSize_ == pixelSize) return true;
  if (TTF_SetFontSize(font_, pixelSize) != 0) return false;
  fontSize_ = pixelSize;
  return true;
}

const UiAtlas::SizeFacts& UiAtlas::FactsOf(int pixelSize) {
  auto found = sizes_.find(pixelSize);
  if (found != sizes_.end()) return found->second;
  SizeFacts f;
  if (UseSize(pixelSize)) {
    f.height = TTF_FontHeight(font_);
    f.lineSkip = TTF_FontLineSkip(font_);
  }
  return sizes_[pixelSize] = f;
}

int UiAtlas::Kerning(uint32_t prev, uint32_t codepoint, int pixelSize) {
  uint64_t key = (uint64_t(pixelSize) << 42) | (uint64_t(prev) << 21) | codepoint;
  auto found = kerning_.find(key);
  if (found != kerning_.end()) return found->second;
  int k = UseSize(pixelSize) ? TTF_GetFontKerningSizeGlyphs32(font_, prev, codepoint) : 0;
  return kerning_[key] = k;
}

const UiAtlas::Glyph* UiAtlas::GlyphOf(uint32_t codepoint, int pixelSize) {
  uint64_t key = (uint64_t(pixelSize) << 21) | codepoint;
  auto found = glyphs_.find(key);
  if (found != glyphs_.end()) return &found->second;
  if (!UseSize(pixelSize)) return nullptr;
  Glyph g;
  int minx = 0, maxx = 0, miny = 0, maxy = 0;
  if (TTF_GlyphMetrics32(font_, codepoint, &minx, &maxx, &miny, &maxy, &g.advance) != 0) {
    codepoint = 0xFFFD;  // drawn as the font's replacement, as a whole-string render would
    TTF_GlyphMetrics32(font_, codepoint, &minx, &maxx, &miny, &maxy, &g.advance);
  }
  // The bitmap is the glyph as a one-letter string: the font's full height, starting at the
  // pen unless the glyph reaches left of it.
  g.offsetX = std::min(0, minx);
  if (maxx > minx) {
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderGlyph32_Blended(font_, codepoint, white);
    SDL_Surface* rgba = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
    if (s) SDL_FreeSurface(s);
    if (rgba) {
      if (Place(rgba->w, rgba->h, g.x, g.y)) {
        g.w = rgba->w;
        g.h = rgba->h;
        for (int row = 0; row < g.h; ++row)
          std::memcpy(&pixels_[(size_t(g.y + row) * size_t(size_) + size_t(g.x)) * 4],
                      static_cast<const uint8_t*>(rgba->pixels) + row * rgba->pitch, size_t(g.w) * 4);
        Dirty(g.y, g.y + g.h);
      }
      SDL_FreeSurface(rgba);
      if (full_) return nullptr;  // not kept: tried again once the atlas is emptied
    }
  }
  return &(glyphs_[key] = g);
}

// Looks every glyph and kerning up and measures the lines at one size; a line wider than
// `wrapWidth` (when above 0) breaks at its last space that keeps it within, or at its first
// space when its first word alone is too wide. The placing pass reads what it kept (the
// glyphs' records stay where they are while the table grows).
UiAtlas::TextExtent UiAtlas::MeasureLines(const std::string& text, int pixelSize, float wrapWidth) {
  pen_.clear();
  lineWidths_.clear();
  int width = 0;
  uint32_t prev = 0;
  size_t lineStart = 0;         // in pen_
  size_t lastSpace = SIZE_MAX;  // in pen_, of the line being measured
  int widthBeforeSpace = 0, widthAfterSpace = 0;
  for (size_t i = 0; i <= text.size();) {
    if (i == text.size() || text[i] == '\n') {
      lineWidths_.push_back(width);
      pen_.push_back({nullptr, 0});  // the end of a line
      width = 0;
      prev = 0;
      lineStart = pen_.size();
      lastSpace = SIZE_MAX;
      ++i;
      continue;
    }
    uint32_t cp = NextCodepoint(text, i);
    const Glyph* g = GlyphOf(cp, pixelSize);
    if (!g) continue;
    int kerning = prev ? Kerning(prev, cp, pixelSize) : 0;
    if (cp == ' ' && wrapWidth > 0.f) {
      // A space past the edge ends the line where it stands.
      if (float(width) > wrapWidth && pen_.size() > lineStart) {
        lineWidths_.push_back(width);
        pen_.push_back({nullptr, 0});
        width = 0;
        prev = 0;
        lineStart = pen_.size();
        lastSpace = SIZE_MAX;
        continue;
      }
      lastSpace = pen_.size();
      widthBeforeSpace = width;
      widthAfterSpace = width + kerning + g->advance;
    }
    width += kerning + g->advance;
    pen_.push_back({g, kerning});
    prev = cp;
    if (wrapWidth > 0.f && float(width) > wrapWidth && lastSpace != SIZE_MAX && cp != ' ') {
      // The space becomes the line's end; what followed it starts the next line.
      pen_[lastSpace] = {nullptr, 0};
      lineWidths_.push_back(widthBeforeSpace);
      width -= widthAfterSpace;
      if (lastSpace + 1 < pen_.size()) {
        width -= pen_[lastSpace + 1].kerning;
        pen_[lastSpace + 1].kerning = 0;
      }
      lineStart = lastSpace + 1;
      lastSpace = SIZE_MAX;
    }
  }
  TextExtent e;
  e.pixelSize = pixelSize;
  e.lines = int(lineWidths_.size());
  e.width = *std::max_element(lineWidths_.begin(), lineWidths_.end());
  const SizeFacts& facts = FactsOf(pixelSize);
  e.height = facts.height + (e.lines - 1) * facts.lineSkip;
  e.inkHeight = pixelSize + (e.lines - 1) * facts.lineSkip;
  return e;
}

UiAtlas::TextExtent UiAtlas::Measure(const std::string& text, int pixelSize, Vec4 rect) {
  if (!font_ || text.empty() || pixelSize <= 0) return TextExtent{pixelSize, 0, 0, 0, 0, true};
  TextExtent e = MeasureLines(text, pixelSize, rect.z);
  e.fits = Fits(e, rect);
  return e;
}

bool UiAtlas::Fits(const TextExtent& e, Vec4 rect) {
  // Half a pixel of slack: rects and sizes are rounded to whole pixels on the way here. Down
  // the rect holds the lines' em boxes: the font's own height adds room under the descenders
  // that no glyph inks.
  if (rect.z > 0.f && float(e.width) > rect.z + 0.5f) return false;
  if (rect.w > 0.f && float(e.inkHeight) > rect.w + 0.5f) return false;
  return true;
}

UiAtlas::TextExtent UiAtlas::Fit(const std::string& text, int pixelSize, Vec4 rect) {
  TextExtent e = Measure(text, pixelSize, rect);
  // A text its rect cannot hold at its size (a word longer than a translation was laid out
  // for) is drawn smaller rather than over its neighbours; the layouts shipped never need it,
  // which the string-table check measures.
  const int smallest = std::max(1, pixelSize * 6 / 10);
  for (int size = pixelSize; !e.fits && size > smallest;) {
    size = std::max(smallest, std::min(size - 1, int(float(size) * 0.92f)));
    e = MeasureLines(text, size, rect.z);
    e.fits = Fits(e, rect);
  }
  return e;
}

bool UiAtlas::LayOut(const std::string& text, int pixelSize, int alignment, Vec4 rect, std::vector<GlyphQuad>& out) {
  if (!font_ || text.empty() || pixelSize <= 0) return true;
  // Fit leaves the chosen size's lines in pen_ and lineWidths_.
  const TextExtent e = Fit(text, pixelSize, rect);
  const int lines = e.lines;
  const int widest = e.width;
  const SizeFacts& facts = FactsOf(e.pixelSize);
  const int blockH = e.height;
  float x = rect.x;
  if (alignment == 1) x = rect.x + (rect.z - float(widest)) * 0.5f;
  if (alignment == 2) x = rect.x + rect.z - float(widest);
  const int left = int(std::round(x));
  const int top = int(std::round(rect.y + (rect.w - float(blockH)) * 0.5f));
  const float inv = 1.f / float(size_);
  size_t k = 0;
  for (int line = 0; line < lines; ++line) {
    int lineWidth = lineWidths_[size_t(line)];
    int pen = left + (alignment == 1 ? (widest - lineWidth) / 2 : alignment == 2 ? widest - lineWidth : 0);
    int y = top + line * facts.lineSkip;
    for (; pen_[k].glyph; ++k) {
      const Glyph* g = pen_[k].glyph;
      pen += pen_[k].kerning;
      if (g->w > 0)
        out.push_back({Vec4(float(pen + g->offsetX), float(y), float(g->w), float(g->h)),
                       Vec4(float(g->x) * inv, float(g->y) * inv, float(g->x + g->w) * inv, float(g->y + g->h) * inv)});
      pen += g->advance;
    }
    ++k;  // past the line's end
  }
  return !full_;
}

}  // namespace sr
