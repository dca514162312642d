// Cost of our full fixed step (components, physics, contact delivery) against the bare
// stepSimulation of an identical Bullet world: shard-sized convex bodies falling onto a floor
// and settling, 600 steps at 50 Hz, both worlds stepped side by side in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/physics/backend/physics_probe.h"
#include "platform/physics/rigidbody.h"

namespace sr {
namespace {

constexpr int kSteps = 600;
constexpr float kDt = 0.02f;
constexpr int kShardLayer = 9;

struct SizeResult {
  int shards;
  bool shardsMeetShards;
  double oursMedian, oursP99, bareMedian, bareP99;
  double physicsMedian, simulateMedian;  // parts of our step
  int oursAwake, bareAwake;
  bool identical;
};
std::vector<SizeResult> gResults;

// A pane fragment: 0.2 × 0.05 × 0.16, narrower at one end.
std::vector<Vec3> ShardHull() {
  std::vector<Vec3> pts;
  for (int i = 0; i < 8; ++i)
    pts.push_back(
        Vec3((i & 1 ? 0.1f : -0.1f) * (i & 4 ? 0.7f : 1.f), i & 2 ? 0.025f : -0.025f, i & 4 ? 0.08f : -0.08f));
  return pts;
}

double Percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
  return v[i];
}

struct RunTimes {
  std::vector<double> ours, bare;         // microseconds per step
  std::vector<double> physics, simulate;  // parts of ours: the physics backend, its stepSimulation
  int oursAwake = 0, bareAwake = 0;
  bool identical = true;
};

// One run of both worlds from the same start, stepped in turn.
RunTimes RunOnce(int n, bool shardsMeetShards) {
  World world;
  InstallPhysics(world);
  world.time().fixedDeltaTime = kDt;
  BareWorld bare(Vec3(0.f, -9.81f, 0.f));
  if (!shardsMeetShards) {
    SetLayerCollision(world, kShardLayer, kShardLayer, false);
    bare.SetLayerCollision(kShardLayer, kShardLayer, false);
  }

  const Vec3 floorSize(80.f, 1.f, 80.f), floorPos(0.f, -0.5f, 0.f);
  GameObject& floor = world.CreateObject("Floor");
  floor.transform().SetPosition(floorPos);
  floor.AddComponent<BoxCollider>().size = floorSize;
  BareBody floorDesc;
  floorDesc.boxSize = floorSize;
  floorDesc.position = floorPos;
  bare.Add(floorDesc);

  // Spread out as the pieces of many panes are: a grid, dropped from different heights with
  // different turns, so that they land, slide, touch now and then and fall asleep.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  const std::vector<Vec3> hull = ShardHull();
  const int side = int(std::ceil(std::sqrt(double(n))));
  std::vector<GameObject*> shards;
  for (int i = 0; i < n; ++i) {
    BareBody s;
    s.hull = hull;
    s.mass = 0.05f;
    s.angularDrag = 0.2f;
    s.layer = kShardLayer;
    s.position = Vec3(float(i % side - side / 2) * 0.7f, 0.3f + unit(rng) * 1.5f, float(i / side - side / 2) * 0.7f);
    s.rotation = glm::normalize(Quat(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f));
    GameObject& o = world.CreateObject("Shard");
    o.SetLayer(kShardLayer);
    o.transform().SetPosition(s.position);
    o.transform().SetRotation(s.rotation);
    o.AddComponent<ConvexCollider>().points = hull;
    auto& rb = o.AddComponent<Rigidbody>();
    rb.mass = s.mass;
    rb.angularDrag = s.angularDrag;
    // The transform keeps its rotation normalised: start the bare body from the same bits.
    s.position = o.transform().position();
    s.rotation = o.transform().rotation();
    bare.Add(s);
    shards.push_back(&o);
  }
  // Our bodies are built lazily (at the next step or pick): build them before the clock runs,
  // as the bare world built its own in Add.
  (void)world.physics()->Pick(world, Vec2(0.5f));

  RunTimes r;
  r.ours.reserve(kSteps);
  r.bare.reserve(kSteps);
  using Clock = std::chrono::steady_clock;
  GetPhysicsCounters(world);  // our steps are timed from here on
  for (int k = 0; k < kSteps; ++k) {
    // Alternate which goes first so that neither always meets a warm or a cold cache.
    for (int turn = 0; turn < 2; ++turn) {
      bool oursNow = (turn == 0) == (k % 2 == 0);
      auto t0 = Clock::now();
      if (oursNow) world.Step();
      else bare.Step(kDt);
      double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      (oursNow ? r.ours : r.bare).push_back(us);
      if (oursNow) {
        PhysicsCounters c = GetPhysicsCounters(world);
        r.physics.push_back(c.lastStepMicros);
        r.simulate.push_back(c.lastSimulateMicros);
      }
    }
  }
  // Both worlds must have run the very same simulation for the comparison to mean anything.
  for (size_t i = 0; i < shards.size(); ++i)
    if (shards[i]->transform().position() != bare.Position(i + 1)) r.identical = false;
  r.oursAwake = GetPhysicsCounters(world).awake;
  r.bareAwake = bare.AwakeCount();
  return r;
}

// The machine is shared: each step's cost is the least of a few identical runs, which drops
// the time other processes took from us and keeps the cost of the work itself.
void PhysicsStep(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool shardsMeetShards = state.range(1) != 0;
  const int runs = 7;
  for (auto _ : state) {
    RunTimes best;
    for (int run = 0; run < runs; ++run) {
      RunTimes r = RunOnce(n, shardsMeetShards);
      if (run == 0) {
        best = r;
        continue;
      }
      for (int k = 0; k < kSteps; ++k) {
        best.ours[size_t(k)] = std::min(best.ours[size_t(k)], r.ours[size_t(k)]);
        best.bare[size_t(k)] = std::min(best.bare[size_t(k)], r.bare[size_t(k)]);
        best.physics[size_t(k)] = std::min(best.physics[size_t(k)], r.physics[size_t(k)]);
        best.simulate[size_t(k)] = std::min(best.simulate[size_t(k)], r.simulate[size_t(k)]);
      }
      best.identical = best.identical && r.identical;
    }
    SizeResult r{n,
                 shardsMeetShards,
                 Percentile(best.ours, 0.5),
                 Percentile(best.ours, 0.99),
                 Percentile(best.bare, 0.5),
                 Percentile(best.bare, 0.99),
                 Percentile(best.physics, 0.5),
                 Percentile(best.simulate, 0.5),
                 best.oursAwake,
                 best.bareAwake,
                 best.identical};
    gResults.push_back(r);
    state.SetIterationTime(1e-6 * r.oursMedian);
    state.counters["ours_median_us"] = r.oursMedian;
    state.counters["bare_median_us"] = r.bareMedian;
    state.counters["ours_p99_us"] = r.oursP99;
    state.counters["bare_p99_us"] = r.bareP99;
    state.counters["physics_median_us"] = r.physicsMedian;
    state.counters["simulate_median_us"] = r.simulateMedian;
  }
}
// {shards, shards collide with shards}
BENCHMARK(PhysicsStep)
    ->Args({500, 1})
    ->Args({1000, 1})
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sr

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The goal holds for every row, medians and 99th percentiles alike: the row without
  // shard-to-shard contacts is how the courses run their shards, so it counts as much as the rest.
  double worst = 0.0;
  std::printf("\n%7s %6s %12s %12s %12s %12s %8s %8s %6s %6s %s\n", "shards", "s-s", "ours med us", "bare med us",
              "ours p99 us", "bare p99 us", "median", "p99", "awake", "bare", "same run");
  for (const auto& r : sr::gResults) {
    double ratio = r.oursMedian / r.bareMedian, ratio99 = r.oursP99 / r.bareP99;
    worst = std::max(worst, std::max(ratio, ratio99));
    std::printf("%7d %6s %12.1f %12.1f %12.1f %12.1f %8.3f %8.3f %6d %6d %s\n", r.shards,
                r.shardsMeetShards ? "on" : "off", r.oursMedian, r.bareMedian, r.oursP99, r.bareP99, ratio, ratio99,
                r.oursAwake, r.bareAwake, r.identical ? "yes" : "NO");
  }
  std::printf("\nwhere our median step goes (us): components = the World's start and FixedUpdate passes\n");
  std::printf("%7s %6s %12s %12s %12s %12s\n", "shards", "s-s", "components", "sync+contacts", "simulate", "bare");
  for (const auto& r : sr::gResults)
    std::printf("%7d %6s %12.1f %12.1f %12.1f %12.1f\n", r.shards, r.shardsMeetShards ? "on" : "off",
                r.oursMedian - r.physicsMedian, r.physicsMedian - r.simulateMedian, r.simulateMedian, r.bareMedian);
  if (!sr::gResults.empty()) std::printf("physics step ratio worst row: %.3f\n", worst);
  return 0;
}
