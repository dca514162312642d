// Screen-space UI: canvases, rects, images, texts, buttons.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/registry.h"

namespace sr {

class Picture : public Asset {
 public:
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
};

// Root of a UI tree; objects below it with a RectTransform are drawn over the 3D view.
class Canvas : public Component {
 public:
  static const char* KindName() { return "Canvas"; }
  static void Describe(Fields<Canvas>& f);
  int sortOrder = 0;               // higher draws on top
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
class RectTransform : public Component {
 public:
  static const char* KindName() { return "RectTransform"; }
  static void Describe(Fields<RectTransform>& f);
  Vec3 anchorMin{0.5f, 0.5f, 0.f};
  Vec3 anchorMax{0.5f, 0.5f, 0.f};
  Vec3 pivot{0.5f, 0.5f, 0.f};
  Vec3 anchoredPosition{0.f};
  float width = 100.f;
  float height = 100.f;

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
};

class Text : public Component {
 public:
  static const char* KindName() { return "Text"; }
  static void Describe(Fields<Text>& f);
  std::string text;
  Color color{1.f, 1.f, 1.f, 1.f};
  int fontSize = 32;          // canvas units; DejaVu Sans; '\n' breaks lines
  int alignment = 1;          // 0 left, 1 centre, 2 right
  bool raycastTarget = false;
};

// A press on the button's rect calls the bound operation by name on a component of the
// target object ("Continie" on PauseGame...). onDown: fire on press rather than on release.
class Button : public Component {
 public:
  static const char* KindName() { return "Button"; }
  static void Describe(Fields<Button>& f);
  Ref<GameObject> target;
  std::string component;  // kind name on target
  std::string operation;  // registered operation of that kind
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
