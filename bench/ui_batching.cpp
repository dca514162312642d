// UI submission cost: the menu scene with 0, 100, 500 and 1000 extra images (a mix of the
// generated pictures and plain rects, every 4th carrying a label that changes every frame),
// drawn by the GL renderer under the offscreen driver. Prints draw calls and CPU time per frame.
// The CPU time is our thread's inside Render: a software GL driver runs its vertex stage and
// triangle setup there (a GPU would not), its rasteriser on threads of its own. Beside it, our
// thread's time for the whole frame (step, render, swap) and every thread's, so what the
// player's frame costs is in view; the wall-clock submission is mostly the wait for the last
// frame's pixels, which the offscreen driver does at the next upload rather than at the swap.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench_window.h"
#include "platform/boot.h"
#include "platform/core/asset.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"

using namespace sr;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int kW = 1280, kH = 720;
Window* gWindow = nullptr;
Renderer* gRenderer = nullptr;

struct Figures {
  int drawCalls = 0;
  double submitMs = 0, cpuMs = 0, listsMs = 0, frameCpuMs = 0, allThreadsMs = 0;
};
std::map<int, Figures> gFigures;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double CpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
double ThreadCpuMs() { return CpuMs(CLOCK_THREAD_CPUTIME_ID); }
double ProcessCpuMs() { return CpuMs(CLOCK_PROCESS_CPUTIME_ID); }

// A grid of small images over the menu, on a canvas of its own above the scene's.
std::vector<Text*> AddImages(World& w, int n) {
  std::vector<Text*> labels;
  if (n == 0) return labels;
  const char* pictures[] = {"pictures/button.png", "pictures/ring.png", "pictures/dot.png", "pictures/icon_pause.png",
                            ""};
  GameObject& root = w.CreateObject("BenchCanvas");
  auto& canvas = root.AddComponent<Canvas>();
  canvas.sortOrder = 50;
  root.AddComponent<RectTransform>();
  for (int i = 0; i < n; ++i) {
    GameObject& o = w.CreateObject("Cell", &root);
    auto& rt = o.AddComponent<RectTransform>();
    rt.width = 36;
    rt.height = 24;
    rt.anchoredPosition = Vec3(-620.f + float(i % 40) * 31.f, 340.f - float(i / 40) * 27.f, 0.f);
    auto& im = o.AddComponent<Image>();
    const char* pic = pictures[i % 5];
    if (*pic) im.sprite = AssetStore::Get().Load<Picture>("picture", pic);
    im.color = Color(0.3f + 0.1f * float(i % 7), 0.8f, 0.9f, 0.8f);
    if (i % 3 == 0) {
      im.filled = true;
      im.fillMethod = i % 9 / 3;
      im.fillAmount = 0.7f;
    }
    if (i % 4 == 0) {
      auto& t = o.AddComponent<Text>();
      t.fontSize = 14;
      labels.push_back(&t);
    }
  }
  return labels;
}

void BM_UiFrame(benchmark::State& state) {
  int images = int(state.range(0));
  Options opt;
  opt.scene = "shell_menu";
  opt.memoryPrefs = true;
  std::string error;
  auto world = MakeGameWorld(opt, error);
  if (!world) {
    state.SkipWithError(error.c_str());
    return;
  }
  world->input().screenSize = Vec2(kW, kH);
  world->Advance(1.f);
  auto labels = AddImages(*world, images);
  int frame = 0;
  auto relabel = [&] {
    char buf[16];
    for (size_t i = 0; i < labels.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%d%%", (frame + int(i)) % 101);
      labels[i]->text = buf;
    }
    ++frame;
  };
  for (int i = 0; i < 30; ++i) {  // warm: pictures uploaded, glyphs cached
    relabel();
    world->Frame(1.f / 60.f);
    gRenderer->Render(*world, kW, kH);
    gWindow->Swap();
  }
  // The lists alone, as the null renderer walks them: the part of the CPU time that is ours
  // rather than the GL driver's.
  auto lists = CreateNullRenderer();
  double submitMs = 0, cpuMs = 0, listsMs = 0, frameCpuMs = 0, allThreadsMs = 0;
  int frames = 0;
  for (auto _ : state) {
    relabel();
    double f0 = ThreadCpuMs(), p0 = ProcessCpuMs();
    world->Frame(1.f / 60.f);
    auto t0 = Clock::now();
    double c0 = ThreadCpuMs();
    gRenderer->Render(*world, kW, kH);
    cpuMs += ThreadCpuMs() - c0;
    submitMs += Ms(Clock::now() - t0);
    gWindow->Swap();
    frameCpuMs += ThreadCpuMs() - f0;
    allThreadsMs += ProcessCpuMs() - p0;
    double l0 = ThreadCpuMs();
    lists->Render(*world, kW, kH);
    listsMs += ThreadCpuMs() - l0;
    ++frames;
  }
  Figures f{gRenderer->stats().drawCalls, submitMs / frames,    cpuMs / frames, listsMs / frames,
            frameCpuMs / frames,          allThreadsMs / frames};
  gFigures[images] = f;
  state.counters["draw_calls"] = f.drawCalls;
  state.counters["submit_ms"] = f.submitMs;
  state.counters["cpu_ms"] = f.cpuMs;
  state.counters["lists_ms"] = f.listsMs;
  state.counters["frame_cpu_ms"] = f.frameCpuMs;
  state.counters["all_threads_ms"] = f.allThreadsMs;
}
BENCHMARK(BM_UiFrame)
    ->Arg(0)
    ->Arg(100)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::unique_ptr<Window> w;
  std::unique_ptr<Renderer> r;
  if (!OpenBenchGl(kW, kH, w, r)) return 1;
  gWindow = w.get();
  gRenderer = r.get();
  benchmark::RunSpecifiedBenchmarks();
  gRenderer = nullptr;
  gWindow = nullptr;
  for (auto& [images, f] : gFigures)
    std::printf(
        "ui images %4d: %4d draw calls, %.3f ms submission (%.3f ms CPU, %.3f ms of it the lists) per frame;"
        " whole frame %.3f ms CPU on our thread, %.3f ms on all threads\n",
        images, f.drawCalls, f.submitMs, f.cpuMs, f.listsMs, f.frameCpuMs, f.allThreadsMs);
  if (gFigures.count(0) && gFigures.count(1000))
    std::printf("ui draw calls 1000:0 images = %.2f\n",
                double(gFigures[1000].drawCalls) / std::max(1, gFigures[0].drawCalls));
  return 0;
}
