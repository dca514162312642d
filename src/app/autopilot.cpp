// The autopilot: plays as a player would. It looks only at what is drawn (where visible
// meshes are and what they look like) and acts only by tapping screen points.
//
// What it counts as tappable is what a player would try: a whole glass pane, and free-standing
// props (boxes and balls between a third of a unit and three units on every side), glowing
// ones first, then the nearest. Floors, walls, lamps and trims are too large or too flat; broken
// glass is drawn from shard meshes and left alone. Its memory of what it tapped is its own.
// It looks and taps just before physics steps and keeps time on the step clock, so its taps
// land on the same steps at any frame rate (a frozen world gets no taps from it). It taps only
// while the run is being played: not while the world is paused or stands at time scale 0, and
// never through the interface: a target under a table or a button (the pause table fading in
// while the course still runs) is not tapped, as a player would not tap the table's buttons
// meaning to hit the glass behind them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/app.h"
#include "platform/core/world.h"
#include "platform/render/render.h"
#include "platform/ui/ui_system.h"

namespace sr {

namespace {

constexpr float kReach = 16.f;         // world units ahead of the camera
constexpr float kNear = 0.6f;          // closer than this it is already passing by
constexpr float kTapInterval = 0.12f;  // scaled seconds between two taps: a quick thumb, not a machine
// The middle of the screen: the corners hold the pause button and the counters.
constexpr float kMinX = 0.06f, kMaxX = 0.94f, kMinY = 0.14f, kMaxY = 0.94f;

// A tap can fall on a cover that is still fading or on something that moved into the way;
// like a player, it tries again when the thing it tapped still looks the same a moment later.
constexpr float kRetryAfter = 0.4f;  // scaled seconds
constexpr int kMaxTries = 3;

struct Tapped {
  double at = 0.0;  // step-clock seconds of the last tap
  Vec3 where{0.f};  // where the thing stood then
  int tries = 0;
};

// What it already tapped, by object id, in id order: a list with room kept for a course's
// worth of objects, so a new entry during play takes no memory.
class TappedList {
 public:
  void Reserve(size_t n) { entries_.reserve(n); }
  Tapped* Find(uint64_t id) {
    auto it = LowerBound(id);
    return it != entries_.end() && it->first == id ? &it->second : nullptr;
  }
  Tapped& operator[](uint64_t id) {
    auto it = LowerBound(id);
    if (it == entries_.end() || it->first != id) it = entries_.insert(it, {id, Tapped{}});
    return it->second;
  }

 private:
  std::vector<std::pair<uint64_t, Tapped>>::iterator LowerBound(uint64_t id) {
    return std::lower_bound(entries_.begin(), entries_.end(), id,
                            [](const std::pair<uint64_t, Tapped>& e, uint64_t key) { return e.first < key; });
  }
  std::vector<std::pair<uint64_t, Tapped>> entries_;
};

struct Autopilot {
  TappedList tapped;
  double nextTapAt = 0.0;  // step-clock seconds
  std::function<void(World&)> chained;
};

bool WorthAnotherTap(const Tapped& t, Vec3 now, double time) {
  return t.tries < kMaxTries && time - t.at >= kRetryAfter && glm::length(now - t.where) < 0.05f;
}

// 0: a whole pane or a glowing prop, tried first; 1: a plain prop; -1: not worth a tap.
// `w` is the object's world matrix, read once by the caller (a deep transform costs).
int TapClass(const MeshRenderer& m, const Mat4& w) {
  if (m.glass && !m.mesh) return 0;
  if (m.mesh || m.glass) return -1;
  for (int axis = 0; axis < 3; ++axis) {
    float extent = glm::length(Vec3(w[axis]));
    if (extent < 0.3f || extent > 3.f) return -1;
  }
  bool glows = m.emission.r + m.emission.g + m.emission.b > 0.15f;
  return glows ? 0 : 1;
}

const MeshRenderer* MeshOf(const GameObject& o) { return o.GetComponent<MeshRenderer>(); }

void ChooseAndTap(World& world, Autopilot& a) {
  // A step run by hand (a test, a replay) may come while the world is frozen.
  if (world.paused() || world.time().timeScale <= 0.f) return;
  const double now = double(world.time().stepMicros) / 1e6;
  if (now < a.nextTapAt) return;
  Camera* cam = Camera::Main(world);
  if (!cam) return;
  Vec2 screen = world.input().screenSize;
  float aspect = screen.y > 0.f ? screen.x / screen.y : 16.f / 9.f;
  Vec3 eye = cam->transform().position();
  Vec3 ahead = cam->transform().forward();

  GameObject* best = nullptr;
  Vec2 bestPoint(0.f);
  int bestClass = 2;
  float bestDistance = 1e30f;
  for (auto& o : world.objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    const MeshRenderer* mesh = MeshOf(*o);
    // Anything drawn with a mesh of its own (shards, scenery) is never worth a tap: skipped
    // before its transform is read.
    if (!mesh || !mesh->enabled() || mesh->mesh) continue;
    const Mat4 w = o->transform().localToWorld();
    const Vec3 p(w[3]);
    // Out of reach first: most of a course is, and the test is cheap.
    float along = glm::dot(p - eye, ahead);
    if (along < kNear || along > kReach) continue;
    int kind = TapClass(*mesh, w);
    if (kind < 0 || kind > bestClass) continue;
    if (const Tapped* t = a.tapped.Find(o->id()); t && !WorthAnotherTap(*t, p, now)) continue;
    Vec3 s = cam->WorldToScreen(p, aspect);
    if (s.z <= 0.f || s.x < kMinX || s.x > kMaxX || s.y < kMinY || s.y > kMaxY) continue;
    float d = glm::length(p - eye);
    if (kind < bestClass || d < bestDistance) {
      bestClass = kind;
      bestDistance = d;
      best = o.get();
      bestPoint = Vec2(s.x, s.y);
    }
  }
  if (!best) return;
  // What the interface covers the player does not see: no tap, and nothing remembered, so the
  // thing is tried once the table has gone.
  if (UiOf(world).HitTest(bestPoint)) return;
  world.TapScreen(bestPoint);
  Tapped& t = a.tapped[best->id()];
  t.at = now;
  t.where = best->transform().position();
  ++t.tries;
  a.nextTapAt = now + kTapInterval;
}

}  // namespace

void InstallAutopilot(World& world) {
  auto state = std::make_shared<Autopilot>();
  // An entry per object tapped: the course's own objects are room enough.
  state->tapped.Reserve(world.objects().size());
  state->chained = world.onBeforeFixedStep;
  world.onBeforeFixedStep = [state](World& w) {
    if (state->chained) state->chained(w);
    ChooseAndTap(w, *state);
  };
}

}  // namespace sr
