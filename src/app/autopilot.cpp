// The autopilot: plays as a player would. It looks only at what is drawn (where visible
// meshes are and what they look like) and acts only by tapping screen points.
//
// What it counts as tappable is what a player would try: a whole glass pane, anything drawn
// with a glow, and free-standing props in the way (boxes and balls between a third of a unit
// and three units on every side). Floors, walls and trims are too large or too flat; broken
// glass is drawn from shard meshes and left alone.
#include <cmath>
#include <memory>
#include <set>

#include "app/app.h"
#include "platform/core/world.h"
#include "platform/render/render.h"

namespace sr {

namespace {

constexpr float kReach = 16.f;         // world units ahead of the camera
constexpr float kNear = 0.6f;          // closer than this it is already passing by
constexpr float kTapInterval = 0.12f;  // seconds between two taps: a quick thumb, not a machine
// The middle of the screen: the corners hold the pause button and the counters.
constexpr float kMinX = 0.06f, kMaxX = 0.94f, kMinY = 0.14f, kMaxY = 0.94f;

struct Autopilot {
  std::set<uint64_t> tapped;  // what it already tapped, by object
  double nextTapAt = 0.0;     // unscaled seconds
  std::function<void(World&)> chained;
};

bool LooksTappable(const MeshRenderer& m, const Transform& t) {
  bool wholePane = m.glass && !m.mesh;
  bool glows = m.emission.r + m.emission.g + m.emission.b > 0.15f;
  if (wholePane || glows) return true;
  if (m.mesh || m.glass) return false;
  Mat4 w = t.localToWorld();
  for (int axis = 0; axis < 3; ++axis) {
    float extent = glm::length(Vec3(w[axis]));
    if (extent < 0.3f || extent > 3.f) return false;
  }
  return true;
}

void ChooseAndTap(World& world, Autopilot& a) {
  if (world.time().unscaledTime < a.nextTapAt) return;
  Camera* cam = Camera::Main(world);
  if (!cam) return;
  Vec2 screen = world.input().screenSize;
  float aspect = screen.y > 0.f ? screen.x / screen.y : 16.f / 9.f;
  Vec3 eye = cam->transform().position();
  Vec3 ahead = cam->transform().forward();

  GameObject* best = nullptr;
  Vec2 bestPoint(0.f);
  float bestDistance = 1e30f;
  for (auto& o : world.objects()) {
    if (o->destroyed() || !o->activeInHierarchy() || a.tapped.count(o->id())) continue;
    auto* mesh = o->GetComponent<MeshRenderer>();
    if (!mesh || !mesh->enabled() || !LooksTappable(*mesh, o->transform())) continue;
    Vec3 p = o->transform().position();
    float along = glm::dot(p - eye, ahead);
    if (along < kNear || along > kReach) continue;
    Vec3 s = cam->WorldToScreen(p, aspect);
    if (s.z <= 0.f || s.x < kMinX || s.x > kMaxX || s.y < kMinY || s.y > kMaxY) continue;
    float d = glm::length(p - eye);
    if (d < bestDistance) {
      bestDistance = d;
      best = o.get();
      bestPoint = Vec2(s.x, s.y);
    }
  }
  if (!best) return;
  world.TapScreen(bestPoint);
  a.tapped.insert(best->id());
  a.nextTapAt = world.time().unscaledTime + kTapInterval;
}

}  // namespace

void InstallAutopilot(World& world) {
  auto state = std::make_shared<Autopilot>();
  state->chained = world.onInput;
  world.onInput = [state](World& w) {
    if (state->chained) state->chained(w);
    ChooseAndTap(w, *state);
  };
}

}  // namespace sr
