// The UI's shared texture, kept in memory: a white block for flat rects, the small pictures
// and the glyphs of every text size in use, so that most of the UI draws from one texture.
// It starts at 1024 pixels a side and doubles, keeping what it holds, when something does not
// fit: a hi-DPI screen rasterises every text size two or three times larger. No GL here: the
// GL renderer uploads the rows that changed. A course fills the top few hundred rows; the
// rows below stay zero and are never written, so their memory is never touched (here, nor in
// the texture, which gets only the rows held).
#pragma once
#include "platform/backend_only.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/services/kept_room.h"

typedef struct _TTF_Font TTF_Font;

namespace sr {

class Picture;

class UiAtlas {
 public:
  static constexpr int kStartSize = 1024;  // pixels a side, RGBA
  static constexpr int kLargestSize = 4096;
  UiAtlas();
  ~UiAtlas();
  UiAtlas(const UiAtlas&) = delete;
  UiAtlas& operator=(const UiAtlas&) = delete;

  // Opens the font once; false (texts are then not drawn) when SDL_ttf or the font is missing.
  bool OpenFont(const std::string& path, std::string& error);
  bool HasFont() const { return font_ != nullptr; }

  // Texture coordinates (u0, v0, u1, v1) of a plain white texel.
  Vec4 WhiteUv() const;
  // The picture's coordinates, placing it on first use. False when the atlas is full.
  bool PictureUv(const std::shared_ptr<Picture>& pic, Vec4& uv);

  // Pixels a side now; every coordinate handed out is relative to it.
  int size() const { return size_; }
  // The side it may grow to (the GL renderer passes its texture limit); at least kStartSize.
  void SetLargestSize(int side);
  // True once after the atlas grew: coordinates handed out before are stale and must be
  // asked for again.
  bool TakeGrown() {
    bool g = grew_;
    grew_ = false;
    return g;
  }

  struct GlyphQuad {
    Vec4 rect;  // pixels: x, y (top-left, y down), w, h
    Vec4 uv;
  };
  // Quads of a UTF-8 text drawn at `pixelSize` in a rect: lines break at '\n' and, where a
  // line would be wider than the rect, at spaces; each line is aligned (0 left, 1 centre,
  // 2 right) within the widest; the block is aligned the same way in the rect and centred
  // vertically. A text the rect cannot hold even so is drawn smaller, down to 60 % (Fit).
  // Appends to `out`; false when the atlas filled up.
  bool LayOut(const std::string& text, int pixelSize, int alignment, Vec4 rect, std::vector<GlyphQuad>& out);

  // How a text lays out in a rect (pixels): the size it is drawn at, its widest line, its
  // block's height and its lines; `fits` when the rect holds it (its width and inkHeight). A rect side of 0 or less
  // holds any extent along it (and does not wrap).
  struct TextExtent {
    int pixelSize = 0;
    int width = 0, height = 0, lines = 0;
    int inkHeight = 0;  // the lines' em boxes: the size, plus a line skip per further line
    bool fits = true;
  };
  // At `pixelSize`, wrapped as LayOut wraps it.
  TextExtent Measure(const std::string& text, int pixelSize, Vec4 rect);
  // The size LayOut draws it at: `pixelSize` when that fits, else the largest smaller one
  // that does, down to 60 % (where `fits` may still be false).
  TextExtent Fit(const std::string& text, int pixelSize, Vec4 rect);

  // Rows changed since the last upload ([first, end)); empty when end <= first.
  int dirtyFirst() const { return dirtyFirst_; }
  int dirtyEnd() const { return dirtyEnd_; }
  void MarkUploaded() { dirtyFirst_ = size_, dirtyEnd_ = 0; }
  // Rows from the top that may hold anything, with the zero row under the lowest shelf that
  // filtering at its lower edge reads; every row from here down is zero and never read.
  int rowsHeld() const { return std::min(size_, shelfY_ + shelfH_ + 1); }
  const uint8_t* pixels() const { return pixels_.get(); }
  // Something did not fit even at the largest size: Reset() empties the atlas (keeping its
  // size) and the frame is laid out again. Logged once, the first time.
  bool full() const { return full_; }
  void Reset();

 private:
  struct Glyph {
    int advance = 0;
    int offsetX = 0;  // the bitmap's left edge from the pen
    int w = 0, h = 0;
    int x = 0, y = 0;  // place in the atlas
  };
  struct SizeFacts {
    int height = 0, lineSkip = 0;
  };
  bool Place(int w, int h, int& x, int& y);
  bool Grow();
  const Glyph* GlyphOf(uint32_t codepoint, int pixelSize);
  const SizeFacts& FactsOf(int pixelSize);
  int Kerning(uint32_t prev, uint32_t codepoint, int pixelSize);
  bool UseSize(int pixelSize);
  void Dirty(int y0, int y1);
  TextExtent MeasureLines(const std::string& text, int pixelSize, float wrapWidth);
  static bool Fits(const TextExtent& e, Vec4 rect);

  struct PictureSlot {
    std::weak_ptr<Picture> owner;
    int x = 0, y = 0, w = 0, h = 0;  // the picture itself, inside its copied border
  };
  Vec4 UvOf(int x, int y, int w, int h) const;
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  // From calloc: the pages of rows never written are not made resident.
  static std::unique_ptr<uint8_t[], Free> Zeroed(int side);
  std::unique_ptr<uint8_t[], Free> pixels_;
  int size_ = kStartSize, largest_ = kLargestSize;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  int dirtyFirst_ = 0, dirtyEnd_ = kStartSize;
  bool full_ = false, grew_ = false, toldFull_ = false;
  std::unordered_map<const Picture*, PictureSlot> pictures_;
  // Glyphs and kerning pairs met for the first time (a text new on screen) take their entries
  // from room made with the atlas, so that frame allocates nothing.
  static constexpr size_t kEntryRoom = 256 * 1024;
  std::unique_ptr<std::byte[]> entryRoom_{new std::byte[kEntryRoom]};  // left unzeroed: touched as used
  kept::Buffer entryBuffer_{entryRoom_.get(), kEntryRoom};
  kept::Pool entryPool_{&entryBuffer_};
  kept::UnorderedMap<uint64_t, Glyph> glyphs_{&entryPool_};  // pixel size and code point
  kept::UnorderedMap<uint64_t, int> kerning_{&entryPool_};   // pixel size and code point pair
  std::unordered_map<int, SizeFacts> sizes_;
  struct PenStep {
    const Glyph* glyph;  // null: the end of a line
    int kerning;         // before the glyph
  };
  std::vector<PenStep> pen_;     // scratch of LayOut, kept for its storage
  std::vector<int> lineWidths_;  // the same
  TTF_Font* font_ = nullptr;
  int fontSize_ = 0;
  bool ttfStarted_ = false;
};

}  // namespace sr
