// The UI of one world: canvases in draw order, canvas scaling, and the tap handler.
#pragma once
#include <functional>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace sr {

class UiSystem : public TapHandler {
 public:
  explicit UiSystem(World& w);
  ~UiSystem() override;

  // Enabled canvases on active objects, lowest sortOrder first (ties: creation order).
  std::vector<Canvas*> Canvases() const;

  // A canvas keeps its reference size's proportions loosely: the scale is the geometric mean
  // of the width and height ratios, so a wider window shows more canvas units across.
  static float Scale(const Canvas& c, Vec2 screenPixels);
  static Vec2 CanvasSize(const Canvas& c, Vec2 screenPixels);  // in canvas units
  // The canvas an object is drawn by: itself or its nearest ancestor with a Canvas.
  static Canvas* CanvasOf(const GameObject& obj);

  // Active objects under the canvas with a RectTransform, in draw order (parents before
  // children, children in order). Nested canvases are left to their own walk.
  static void Walk(Canvas& c, const std::function<void(GameObject&, RectTransform&)>& visit);

  // Topmost element under the point that takes taps, or null. Point is normalised (y down).
  GameObject* HitTest(Vec2 normalizedPoint) const;

  bool HandleTap(World& world, Vec2 normalizedPoint) override;

 private:
  World& world_;
};

}  // namespace sr
