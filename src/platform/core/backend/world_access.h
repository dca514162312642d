// The loop's side of a world, for platform code that game code hands its narrow side
// (GameContext) or an object: opening a dialog, picking, finding the main camera.
#pragma once
#include "platform/backend_only.h"
#include "platform/core/world.h"

namespace sr {

struct WorldAccess {
  // Every GameContext is a World's: the World is the only class that derives from it.
  static World& Of(GameContext& c) { return static_cast<World&>(c); }
  // Null for template objects.
  static World* Of(const GameObject& o) { return o.world_; }
};

}  // namespace sr
