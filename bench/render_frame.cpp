// Frame cost of the demo scene with 0, 500 and 2000 live shards (simulation plus render
// submission, and the swap that makes the software rasteriser finish), draw calls per frame,
// and the time to the first frame against an empty window with a GL context.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "bench_window.h"
#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/render/fracture.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "run/DemoDriver.h"

using namespace sr;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int kW = 1280, kH = 720;
Window* gWindow = nullptr;
Renderer* gRenderer = nullptr;
std::map<int, double> gFrameMs;  // shard count -> mean ms per frame (sim + submit)

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

Options DemoOptions() {
  Options o;
  o.scene = "demo";
  o.memoryPrefs = true;
  return o;
}

// Shards spread through the view ahead of the camera, each tumbling a little every frame.
std::vector<GameObject*> AddShards(World& w, int n, Vec3 eye) {
  auto pieces = FracturedPane(Vec3(3.6f, 3.5f, 0.04f), 20, 11u);
  std::vector<GameObject*> out;
  for (int i = 0; i < n; ++i) {
    const ShardPiece& p = (*pieces)[size_t(i) % pieces->size()];
    GameObject& o = w.CreateObject("Shard");
    float fx = float((i * 37) % 61) / 60.f, fy = float((i * 53) % 47) / 46.f, fz = float((i * 29) % 83) / 82.f;
    o.transform().SetPosition(eye + Vec3(-3.f + 6.f * fx, -1.4f + 3.2f * fy, 4.f + 24.f * fz));
    o.transform().SetRotation(QuatFromEuler(Vec3(float(i * 13 % 360), float(i * 7 % 360), 0.f)));
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = p.mesh;
    r.glass = true;
    r.color = Color(0.62f, 0.86f, 0.96f, 0.16f);
    out.push_back(&o);
  }
  return out;
}

void BM_DemoFrame(benchmark::State& state) {
  int shards = int(state.range(0));
  std::string error;
  auto world = MakeGameWorld(DemoOptions(), error);
  if (!world) {
    state.SkipWithError(error.c_str());
    return;
  }
  world->input().screenSize = Vec2(kW, kH);
  world->Advance(1.f);
  // Hold the camera still so that every iteration sees the same view.
  if (auto* d = world->FindComponent<DemoDriver>()) d->Speed = 0.f;
  GameObject* rig = world->Find("CameraRig");
  Vec3 eye = rig ? rig->transform().position() : Vec3(0.f);
  auto live = AddShards(*world, shards, eye);
  world->Frame(1.f / 60.f);

  // The draw lists alone (what the null renderer walks): the CPU side of submission without
  // the software rasteriser's vertex work, which a GPU would take.
  auto lists = CreateNullRenderer();
  double simMs = 0, submitMs = 0, swapMs = 0, listMs = 0;
  int drawCalls = 0, frames = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (size_t i = 0; i < live.size(); ++i) live[i]->transform().Rotate(Vec3(1.5f, 2.5f, 0.f));
    world->Frame(1.f / 60.f);
    auto t1 = Clock::now();
    gRenderer->Render(*world, kW, kH);
    auto t2 = Clock::now();
    gWindow->Swap();
    auto t3 = Clock::now();
    lists->Render(*world, kW, kH);
    listMs += Ms(Clock::now() - t3);
    simMs += Ms(t1 - t0);
    submitMs += Ms(t2 - t1);
    swapMs += Ms(t3 - t2);
    drawCalls = gRenderer->stats().drawCalls;
    ++frames;
  }
  state.counters["draw_calls"] = drawCalls;
  state.counters["instances"] = gRenderer->stats().meshInstances;
  state.counters["sim_ms"] = simMs / frames;
  state.counters["submit_ms"] = submitMs / frames;
  state.counters["swap_ms"] = swapMs / frames;
  state.counters["lists_ms"] = listMs / frames;
  gFrameMs[shards] = (simMs + submitMs) / frames;
}
BENCHMARK(BM_DemoFrame)->Arg(0)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Time from nothing to a first frame on screen: the empty window clears and swaps; the game
// opens its window and renderer, builds the demo world and draws it. Measured in fresh
// processes of this binary, so both pay for loading the GL driver, as a player's launch does.
int FirstFrameChild(const std::string& what) {
  std::string error;
  Window::Options o;
  o.hidden = true;
  o.vsync = false;
  if (what == "empty") {
    auto w = OpenWindow(o, error);
    if (!w) return 1;
    auto r = CreateNullRenderer();
    w->Clear(Color(0.1f, 0.1f, 0.1f, 1.f));
    w->Swap();
    w->Finish();
  } else {
    // As the game starts (src/app/window_run.cpp): the world loads on a second thread from the
    // moment the GL driver is in, while the window, its context and the renderer are made.
    std::unique_ptr<World> world;
    std::string loadError;
    std::thread loader;
    o.driverLoaded = [&] { loader = std::thread([&] { world = MakeGameWorld(DemoOptions(), loadError); }); };
    auto w = OpenWindow(o, error);
    std::unique_ptr<Renderer> r;
    if (w) r = CreateGLRenderer(error);
    if (loader.joinable()) loader.join();
    if (!w || !r || !world) return 1;
    world->input().screenSize = Vec2(kW, kH);
    world->Frame(1.f / 60.f);
    r->Render(*world, kW, kH);
    w->Swap();
    w->Finish();
  }
  std::printf("frame\n");
  std::fflush(stdout);
  return 0;
}

double FirstFrameMs(const std::string& self, const std::string& what) {
  auto t0 = Clock::now();
  std::string cmd = "exec '" + self + "' --first-frame=" + what;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char line[64] = {};
  bool ok = std::fgets(line, sizeof line, p) != nullptr;
  double ms = Ms(Clock::now() - t0);
  pclose(p);
  return ok ? ms : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (argc == 2 && std::string(argv[1]).rfind("--first-frame=", 0) == 0)
    return FirstFrameChild(std::string(argv[1]).substr(14));
  benchmark::Initialize(&argc, argv);
  {
    std::unique_ptr<Window> w;
    std::unique_ptr<Renderer> r;
    if (!OpenBenchGl(kW, kH, w, r)) return 1;
    gWindow = w.get();
    gRenderer = r.get();
    benchmark::RunSpecifiedBenchmarks();
    gRenderer = nullptr;
    gWindow = nullptr;
  }
  if (gFrameMs.count(0) && gFrameMs.count(2000) && gFrameMs[0] > 0)
    std::printf("frame time ratio 2000:0 shards = %.2f (%.3f ms : %.3f ms)\n", gFrameMs[2000] / gFrameMs[0],
                gFrameMs[2000], gFrameMs[0]);

  std::string self = "/proc/self/exe";
  char buf[4096] = {};
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) self.assign(buf, size_t(n));
  std::vector<double> empty, game;
  for (int i = 0; i < 7; ++i) {
    empty.push_back(FirstFrameMs(self, "empty"));
    game.push_back(FirstFrameMs(self, "game"));
  }
  double e = Median(empty), g = Median(game);
  std::printf("first frame (fresh process, median of 7): empty window %.1f ms, demo scene %.1f ms, ratio %.2f\n", e, g,
              g / e);
  benchmark::Shutdown();
  return 0;
}
