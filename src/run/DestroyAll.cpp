// Left-behind sweeper: checks every 2 s of game time rather than every frame.
#include "run/DestroyAll.h"

#include "platform/core/world.h"

namespace sr {

void DestroyAll::Describe(Fields<DestroyAll>& f) {
  f.Required("Cam_Object", &DestroyAll::Cam_Object).Add("Distance", &DestroyAll::Distance);
}

void DestroyAll::Update() {
  if (Rest == 0) {
    Rest = 1;
    StartRoutine("Search", Search());
  }
}

Routine DestroyAll::Search() {
  co_await WaitSeconds{2.f};
  if (Cam_Object && transform().position().z < Cam_Object->transform().position().z - Distance) {
    world().Destroy(gameObject());
  } else {
    Rest = 0;
  }
}

}  // namespace sr
