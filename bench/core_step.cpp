// What the core costs per component: one fixed step over 10 000 components, and the heap
// allocations of a steady-state frame (counted by replacing the global operator new; the
// goal is none at all, so a long run never fragments or stalls in the allocator).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"

namespace {
std::atomic<uint64_t> gAllocations{0};
}  // namespace

// g++ sees malloc behind the replaced operator new and warns about free() in delete: the
// pair is ours and matched.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace sr {
namespace {

constexpr int kComponents = 10000;

// The cheapest useful step: the cost measured is the World's walk and dispatch.
class Ticker : public Component {
 public:
  int ticks = 0;

 protected:
  void FixedUpdate() override { ++ticks; }
};

// A moving object, as most of a course's components are.
class Mover : public Component {
 protected:
  void FixedUpdate() override { transform().SetLocalPosition(transform().localPosition() + Vec3(0.f, 0.f, 0.01f)); }
};

// Everything a steady frame touches: per-frame and per-step hooks and waiting routines.
class Busy : public Component {
 public:
  float t = 0.f;
  void Begin(int i) {
    if (i % 4 == 0) StartRoutine("Blink", Blink());
    if (i % 4 == 1) StartRoutine("EveryFrame", EveryFrame());
  }

 protected:
  void FixedUpdate() override { t += 0.02f; }
  void Update() override { t += world().time().deltaTime; }
  void LateUpdate() override { t *= 0.999f; }
  Routine Blink() {
    for (;;) {
      t += 1.f;
      co_await WaitSeconds{0.05f};
    }
  }
  Routine EveryFrame() {
    for (;;) {
      t -= 1.f;
      co_await NextFrame{};
    }
  }
};

template <class C>
void FillWorld(World& world, int n) {
  for (int i = 0; i < n; ++i) world.CreateObject("o").AddComponent<C>();
}

template <class C>
void BM_FixedStep(benchmark::State& state) {
  World world;
  FillWorld<C>(world, kComponents);
  world.Step();  // Start runs before the first step; keep it out of the figures
  for (auto _ : state) world.Step();
  state.counters["per_component"] = benchmark::Counter(static_cast<double>(state.iterations()) * kComponents,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_FixedStep, Ticker)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_FixedStep, Mover)->Unit(benchmark::kMicrosecond);

void BM_SteadyFrame(benchmark::State& state) {
  World world;
  for (int i = 0; i < kComponents; ++i) world.CreateObject("o").AddComponent<Busy>().Begin(i);
  // Warm up: every vector the frame uses reaches its working size.
  for (int i = 0; i < 120; ++i) world.Frame(1.f / 60.f);
  uint64_t before = gAllocations.load();
  uint64_t frames = 0;
  for (auto _ : state) {
    world.Frame(1.f / 60.f);
    ++frames;
  }
  double perFrame = static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames);
  state.counters["allocs_per_frame"] = perFrame;
  state.counters["per_component"] = benchmark::Counter(static_cast<double>(state.iterations()) * kComponents,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);

// The same frame in a game world: physics and UI installed, a floor and a stack of resting
// boxes, so the figure includes the physics step and contact delivery.
void BM_SteadyFrameWithPhysics(benchmark::State& state) {
  World world;
  InstallPhysics(world);
  InstallUi(world);
  GameObject& floor = world.CreateObject("floor");
  floor.transform().SetPosition(Vec3(0.f, -0.5f, 0.f));
  floor.AddComponent<BoxCollider>().size = Vec3(100.f, 1.f, 100.f);
  for (int i = 0; i < 200; ++i) {
    GameObject& box = world.CreateObject("box");
    box.transform().SetPosition(Vec3(float(i % 20) * 2.f, 0.5f, float(i / 20) * 2.f));
    box.AddComponent<BoxCollider>();
    box.AddComponent<Rigidbody>();
  }
  for (int i = 0; i < kComponents; ++i) world.CreateObject("o").AddComponent<Busy>().Begin(i);
  for (int i = 0; i < 300; ++i) world.Frame(1.f / 60.f);
  uint64_t before = gAllocations.load();
  uint64_t frames = 0;
  for (auto _ : state) {
    world.Frame(1.f / 60.f);
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_SteadyFrameWithPhysics)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sr

BENCHMARK_MAIN();
