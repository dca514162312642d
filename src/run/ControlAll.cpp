// Gravity setter of a course, and the store-page link.
#include "run/ControlAll.h"

#include "platform/core/world.h"
#include "platform/core/toast.h"

namespace sr {

void ControlAll::Describe(Fields<ControlAll>& f) {
  f.Add("GravityTrue", &ControlAll::GravityTrue)
      .Add("GravityFalse", &ControlAll::GravityFalse)
      .Add("GravityAnti", &ControlAll::GravityAnti)
      .Add("GravityDefault", &ControlAll::GravityDefault)
      .Add("GravityDefaultX", &ControlAll::GravityDefaultX)
      .Add("GravityDefaultY", &ControlAll::GravityDefaultY)
      .Add("GravityDefaultZ", &ControlAll::GravityDefaultZ)
      .Operation("RateUs", &ControlAll::RateUs);
}

void ControlAll::Awake() {
  // Each flag that is set overwrites the one before; none set leaves gravity alone.
  bool any = false;
  Vec3 g(0.f);
  if (GravityTrue) g = Vec3(0.f, -9.81f, 0.f), any = true;
  if (GravityFalse) g = Vec3(0.f, 0.f, 0.f), any = true;
  if (GravityAnti) g = Vec3(0.f, 9.81f, 0.f), any = true;
  if (GravityDefault) g = Vec3(GravityDefaultX, GravityDefaultY, GravityDefaultZ), any = true;
  if (any) world().SetGravity(g);
}

std::string ControlAll::StoreLink(const std::string& appId) { return "https://store.shardrun.example/apps/" + appId; }

void ControlAll::RateUs() {
  // The opener takes http(s) only and starts the browser with an argument vector.
  OpenLink(world(), StoreLink(world().app().appId));
}

}  // namespace sr
