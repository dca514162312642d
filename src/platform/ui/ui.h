// Screen-space UI: canvases, rects, images, texts, buttons.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/registry.h"

namespace sr {

// A picture's RGBA bytes, top row first. Read from a file, they stay undecoded until first
// used (a draw, or any call here but size() and empty()), so that loading a scene reads only
// its pictures' headers and a headless run decodes none. Reading or changing them works as on
// a vector.
class PicturePixels {
 public:
  PicturePixels();
  ~PicturePixels();
  PicturePixels(const PicturePixels&) = delete;
  PicturePixels& operator=(const PicturePixels&) = delete;

  size_t size() const;  // known before decoding
  bool empty() const { return size() == 0; }
  uint8_t& operator[](size_t i) { return Decoded()[i]; }
  uint8_t operator[](size_t i) const { return Decoded()[i]; }
  const uint8_t* data() const { return Decoded().data(); }
  uint8_t* data() { return Decoded().data(); }
  std::vector<uint8_t>::const_iterator begin() const { return Decoded().begin(); }
  std::vector<uint8_t>::const_iterator end() const { return Decoded().end(); }
  void resize(size_t n) { Decoded().resize(n); }
  void assign(size_t n, uint8_t v) { Decoded().assign(n, v); }
  const std::vector<uint8_t>& vector() const { return Decoded(); }
  bool decoded() const { return !undecoded_.load(std::memory_order_acquire); }

  void Set(std::vector<uint8_t> bytes);  // replaces them, decoded

  // Where undecoded bytes come from: the picture file and the size its header gave.
  struct Source;
  // The bytes become `bytes` bytes decoded from `source` on first use.
  void Defer(std::unique_ptr<Source> source, size_t bytes);

 private:
  std::vector<uint8_t>& Decoded() const {
    if (undecoded_.load(std::memory_order_acquire)) Decode();
    return v_;
  }
  void Decode() const;
  mutable std::vector<uint8_t> v_;
  mutable std::unique_ptr<Source> source_;
  size_t deferredBytes_ = 0;
  mutable std::atomic<bool> undecoded_{false};
  mutable std::mutex decoding_;  // a picture loaded on one thread may be first drawn on another
};

class Picture : public Asset {
 public:
  int width = 0, height = 0;  // from the file's header, right before the pixels are decoded
  PicturePixels rgba;         // width * height * 4
};

// Root of a UI tree; objects below it with a RectTransform are drawn over the 3D view.
class Canvas final : public Component {
 public:
  static const char* KindName() { return "Canvas"; }
  static void Describe(Fields<Canvas>& f);
  int sortOrder = 0;                       // higher draws on top
  Vec3 referenceSize{1280.f, 720.f, 0.f};  // layout units the rects are written in

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// A rect relative to its parent rect: anchors (0..1, y up from the parent's bottom), pivot
// (0..1), position (canvas units, y up) and size in canvas units. Along an axis whose anchors
// coincide the rect is exactly `width` (`height`) wide; where they are apart it spans them plus
// `width`. The object's Transform adds its local x/y position (animated slides) and scales the
// rect about its pivot with its local scale, children included.
class RectTransform final : public Component {
 public:
  static const char* KindName() { return "RectTransform"; }
  static void Describe(Fields<RectTransform>& f);
  Vec3 anchorMin{0.5f, 0.5f, 0.f};
  Vec3 anchorMax{0.5f, 0.5f, 0.f};
  Vec3 pivot{0.5f, 0.5f, 0.f};
  Vec3 anchoredPosition{0.f};
  float width = 100.f;
  float height = 100.f;
  // On a canvas taller than wide (a phone held upright) a rect may be arranged otherwise:
  // with `portrait` set it sits at portraitPosition instead of anchoredPosition, scaled by
  // portraitScale about its pivot (children included).
  bool portrait = false;
  Vec3 portraitPosition{0.f};
  float portraitScale = 1.f;
  Vec3 portraitSize{0.f};  // x, y above 0: the width and height it has there
  // Above 0: the rect grows about its pivot, children included, until one of its canvas units
  // shows at least this many points, so that what it holds stays large enough to touch on a
  // small screen (a phone, a small window). Animated scales are not counted.
  float minUnitPoints = 0.f;

  // Screen rect in canvas units: x, y (top-left, y down), w, h; for the screen size of the
  // world's input.
  Vec4 ScreenRect() const;
  // The same for a canvas of `canvasSize` units.
  Vec4 ScreenRect(Vec2 canvasSize) const;
};

enum class FillMethod { Horizontal = 0, Vertical = 1, Radial = 2 };

class Image : public Component {
 public:
  static const char* KindName() { return "Image"; }
  static void Describe(Fields<Image>& f);
  Color color{1.f, 1.f, 1.f, 1.f};
  std::shared_ptr<Picture> sprite;  // null: a plain coloured rect
  bool filled = false;              // draw only fillAmount of the rect
  int fillMethod = 0;               // FillMethod: from the left, from the bottom, or
                                    // clockwise from twelve o'clock
  float fillAmount = 1.f;           // 0..1 (drawn clamped; games step it past the bounds)
  bool raycastTarget = true;        // takes taps over it
  Color paletteColor{0.f};          // red, green and blue shown in the colour-vision palette;
                                    // alpha 0: the same colour in both palettes
  bool effect = false;              // a decoration (a glow): drawn only at quality levels with effects
};

class Text final : public Component {
 public:
  static const char* KindName() { return "Text"; }
  static void Describe(Fields<Text>& f);
  std::string text;
  Color color{1.f, 1.f, 1.f, 1.f};
  int fontSize = 32;  // canvas units; DejaVu Sans; '\n' breaks lines
  int alignment = 1;  // 0 left, 1 centre, 2 right
  bool raycastTarget = false;
  Color paletteColor{0.f};  // as Image's: the colour-vision palette's red, green and blue
};

// A press on the button's rect calls the bound operation by name on a component of the
// target object ("Continie" on PauseGame...). onDown: fire on press rather than on release.
class Button final : public Component {
 public:
  static const char* KindName() { return "Button"; }
  static void Describe(Fields<Button>& f);
  Ref<GameObject> target;
  std::string component;       // kind name on target
  std::string operation;       // registered operation of that kind
  OperationArgument argument;  // passed to an operation that takes one (int, bool or string)
  bool onDown = false;
  bool interactable = true;

  // Calls the bound operation, as a tap would (tests). Taps are instantaneous, so a button
  // fires at the tap whether or not it is `onDown`. False (with a log line) when the target,
  // component or operation is missing or the button is not interactable.
  bool Press();
};

// Canvas for the tap handler and the renderer.
class UiSystem;
UiSystem& UiOf(World& world);

}  // namespace sr
