// The UI of one world: canvases in draw order, layout in screen pixels, and the tap handler.
#pragma once
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace sr {

class UiSystem : public TapHandler {
 public:
  explicit UiSystem(World& w);
  ~UiSystem() override;
  bool HandleTap(World& world, Vec2 normalizedPoint) override;

 private:
  World& world_;
};

}  // namespace sr
