// The worst shatter burst a course holds: ten large panes (2.4 x 2.4, 40 pieces each) tapped
// one every 0.1 s, each broken by the game's own ShardSet from where a pick hit it, in a world
// set up as a course (50 Hz, shards not meeting shards), with a floor to land on. Reports our
// full fixed step (components, physics, contacts) against the 25 % of the fixed step it may take.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/physics/backend/physics_probe.h"
#include "platform/physics/rigidbody.h"
#include "tappables/ShardSet.h"
#include "tappables/register.h"

namespace sr {
namespace {

constexpr float kDt = 0.02f;
constexpr int kPanes = 10, kPieces = 40, kStepsBetweenTaps = 5, kSteps = 250, kRuns = 5;
constexpr int kShardLayer = 2;

struct Run {
  std::vector<double> steps;  // microseconds per step
  int peakAwake = 0;
};

Run RunOnce() {
  World world;
  InstallPhysics(world);
  world.time().fixedDeltaTime = kDt;
  SetLayerCollision(world, kShardLayer, kShardLayer, false);
  GameObject& floor = world.CreateObject("Floor");
  floor.transform().SetPosition(Vec3(0.f, -0.5f, 30.f));
  floor.AddComponent<BoxCollider>().size = Vec3(20.f, 1.f, 80.f);

  auto broken = std::make_shared<Template>();
  broken->objects.push_back(std::make_unique<GameObject>(nullptr, "pane_broken"));
  auto& set = broken->objects[0]->AddComponent<ShardSet>();
  set.Size = Vec3(2.4f, 2.4f, 0.04f);
  set.Pieces = kPieces;
  set.ShardLayer = kShardLayer;

  std::vector<GameObject*> panes;
  for (int i = 0; i < kPanes; ++i) {
    GameObject& pane = world.CreateObject("Pane");
    pane.transform().SetPosition(Vec3(0.f, 1.6f, 6.f + 4.f * float(i)));
    pane.AddComponent<BoxCollider>().size = Vec3(2.4f, 2.4f, 0.04f);
    panes.push_back(&pane);
  }
  // Each tap aims at a different spot of its pane, so several fractures are in play.
  int target = 0;
  SetPickRayProvider(world, [&](World&, Vec2, Vec3& origin, Vec3& dir, float& length) {
    Vec3 p = panes[size_t(target)]->transform().position();
    origin = Vec3(0.6f * float(target % 3 - 1), 1.6f + 0.5f * float(target % 2), p.z - 3.f);
    dir = Vec3(0.f, 0.f, 1.f);
    length = 10.f;
    return true;
  });

  Run r;
  using Clock = std::chrono::steady_clock;
  for (int k = 0; k < kSteps; ++k) {
    if (k % kStepsBetweenTaps == 0 && target < kPanes) {
      GameObject* hit = world.physics()->Pick(world, Vec2(0.5f));
      if (hit) {
        world.Instantiate(*broken, hit->transform().position(), QuatIdentity(), hit);
      }
      ++target;
    }
    auto t0 = Clock::now();
    world.Step();
    r.steps.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    r.peakAwake = std::max(r.peakAwake, GetPhysicsCounters(world).awake);
  }
  return r;
}

double Percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

}  // namespace
}  // namespace sr

int main() {
  using namespace sr;
  RegisterPlatformComponents();
  RegisterTappablesComponents();
  // The machine is shared: each step's cost is the least over a few identical runs.
  Run best = RunOnce();
  for (int i = 1; i < kRuns; ++i) {
    Run r = RunOnce();
    for (size_t k = 0; k < best.steps.size(); ++k) best.steps[k] = std::min(best.steps[k], r.steps[k]);
  }
  const double budget = 0.25 * kDt * 1e6;
  double worst = *std::max_element(best.steps.begin(), best.steps.end());
  std::printf("ten-pane burst: %d panes of %d pieces, one every %.2f s; %d bodies awake at the peak\n", kPanes,
              kPieces, kStepsBetweenTaps * kDt, best.peakAwake);
  std::printf("%-12s %10s %12s\n", "step", "us", "of fixed step");
  for (auto [name, v] : {std::pair{"median", Percentile(best.steps, 0.5)}, std::pair{"p99", Percentile(best.steps, 0.99)},
                         std::pair{"worst", worst}})
    std::printf("%-12s %10.1f %11.1f%%\n", name, v, 100.0 * v / (kDt * 1e6));
  std::printf("budget: %.0f us (25%% of the fixed step): %s\n", budget, worst <= budget ? "met" : "MISSED");
  return 0;
}
