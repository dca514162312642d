// The UI of one world: canvases in draw order, canvas scaling, and the tap handler.
#pragma once
#include <type_traits>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace sr {

// A borrowed callable: walking a canvas every frame through std::function would allocate
// whenever the visitor captures more than two references.
template <class Sig>
class FunctionRef;
template <class R, class... A>
class FunctionRef<R(A...)> {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
  FunctionRef(F&& f)  // NOLINT: implicit, as a lambda argument
      : object_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* o, A... a) -> R { return (*static_cast<std::remove_reference_t<F>*>(o))(a...); }) {}
  R operator()(A... a) const { return call_(object_, a...); }

 private:
  void* object_;
  R (*call_)(void*, A...);
};

class UiSystem : public TapHandler {
 public:
  explicit UiSystem(World& w);
  ~UiSystem() override;

  // Enabled canvases on active objects, lowest sortOrder first (ties: creation order). The
  // list is kept and re-sorted in place, so asking every frame allocates nothing once it has
  // grown; it is valid until the next call.
  const std::vector<Canvas*>& Canvases() const;

  // The whole reference size stays in view at any aspect: a screen narrower than the reference
  // matches its width (a phone in portrait shows more canvas units down), a wider one its
  // height (an ultrawide shows more across). Rects anchored to edges and corners follow them.
  static float Scale(const Canvas& c, Vec2 screenPixels);
  static Vec2 CanvasSize(const Canvas& c, Vec2 screenPixels);  // in canvas units
  // The canvas an object is drawn by: itself or its nearest ancestor with a Canvas.
  static Canvas* CanvasOf(const GameObject& obj);

  // Active objects under the canvas with a RectTransform, in draw order (parents before
  // children, children in order). Nested canvases are left to their own walk.
  static void Walk(Canvas& c, FunctionRef<void(GameObject&, RectTransform&)> visit);

  // What the drawing walk hands over for an element: its image and text (null when absent)
  // and its rect as RectTransform::ScreenRect(canvasSize) gives it.
  struct Element {
    GameObject& object;
    RectTransform& rectTransform;
    Image* image;
    Text* text;
    Vec4 rect;
    float textScale;  // what the rect's portrait arrangement scales its text by
  };
  // Walk's elements in Walk's order, each rect placed from its parent's on the way down (not
  // again from the canvas up for every element) and the components found in one pass: a
  // menu of a thousand images is walked every frame.
  static void WalkLaidOut(Canvas& c, Vec2 canvasSize, FunctionRef<void(const Element&)> visit);

  // Topmost element under the point that takes taps, or null. Point is normalised (y down).
  GameObject* HitTest(Vec2 normalizedPoint) const;

  bool HandleTap(World& world, Vec2 normalizedPoint) override;
  // Buttons a tap pressed that called their operation: how many, and the last one's object id.
  uint64_t buttonPresses() const { return buttonPresses_; }
  uint64_t lastPressedId() const { return lastPressedId_; }

 private:
  World& world_;
  mutable std::vector<Canvas*> canvases_;
  uint64_t buttonPresses_ = 0;
  uint64_t lastPressedId_ = 0;
};

}  // namespace sr
