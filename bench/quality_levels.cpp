// What each graphics quality level costs: CPU per frame on all threads (ours and the software
// rasteriser's) for the menu and for course_01 with the autopilot, at levels 1, 2 and 3, and
// what the menu costs against the course at the same level (the worst of the three). The
// three levels play three worlds of the same scene frame by frame in turn, so that whatever else
// the machine does falls on all three alike; each frame is finished before the clock stops, so
// that no level's pixels are drawn on another's time.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench_window.h"
#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/fx/fx.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

using namespace sr;

namespace {
constexpr int kW = 1280, kH = 720;
constexpr int kWarmFrames = 30, kFrames = 240;
constexpr float kDt = 1.f / 60.f;

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

struct LevelRun {
  std::unique_ptr<World> world;
  std::vector<double> ms;  // CPU on all threads, per frame
};

// Mean and median CPU per frame at levels 1..3; false when the scene cannot be played.
bool Measure(const char* scene, bool autopilot, Window& window, Renderer& renderer, double mean[3], double median[3]) {
  LevelRun runs[3];
  for (int level = 1; level <= 3; ++level) {
    Options opt;
    opt.scene = scene;
    opt.memoryPrefs = true;
    opt.offline = true;
    opt.autopilot = autopilot;
    opt.answer = "Ok";  // the first launch's terms dialog
    std::string error;
    Quality::SetLevel(level);
    auto world = MakeGameWorld(opt, error);
    if (!world || !PrepareRun(*world, opt, error)) {
      std::fprintf(stderr, "bench: %s: %s\n", scene, error.c_str());
      return false;
    }
    world->input().screenSize = Vec2(kW, kH);
    runs[level - 1].world = std::move(world);
  }
  for (int frame = 0; frame < kWarmFrames + kFrames; ++frame)
    for (int level = 1; level <= 3; ++level) {
      LevelRun& run = runs[level - 1];
      Quality::SetLevel(level);
      double t0 = ProcessCpuMs();
      run.world->Frame(kDt);
      renderer.Render(*run.world, kW, kH);
      window.Swap();
      window.Finish();
      if (frame >= kWarmFrames) run.ms.push_back(ProcessCpuMs() - t0);
    }
  for (int k = 0; k < 3; ++k) {
    double sum = 0.0;
    for (double ms : runs[k].ms) sum += ms;
    mean[k] = sum / double(runs[k].ms.size());
    median[k] = Median(runs[k].ms);
  }
  return true;
}
}  // namespace

int main() {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  if (!OpenBenchGl(kW, kH, window, renderer)) return 1;
  struct Scene {
    const char* name;
    bool autopilot;
  } const scenes[] = {{"menu", false}, {"course_01", true}};
  std::printf("CPU per frame on all threads, %dx%d, %d frames after %d, levels played in turn\n", kW, kH, kFrames,
              kWarmFrames);
  std::vector<std::string> lines;
  double means[2][3];
  for (int k = 0; k < 2; ++k) {
    const Scene& s = scenes[k];
    double* mean = means[k];
    double median[3];
    if (!Measure(s.name, s.autopilot, *window, *renderer, mean, median)) return 1;
    std::printf("  %-10s level 1 %6.2f ms (median %6.2f), level 2 %6.2f ms (%6.2f), level 3 %6.2f ms (%6.2f)\n", s.name,
                mean[0], median[0], mean[1], median[1], mean[2], median[2]);
    char line[128];
    std::snprintf(line, sizeof line, "quality ratio %s: level1 %.2f level2 %.2f", s.name, mean[0] / mean[2],
                  mean[1] / mean[2]);
    lines.push_back(line);
  }
  double menuVsCourse = 0.0;
  for (int level = 0; level < 3; ++level) menuVsCourse = std::max(menuVsCourse, means[0][level] / means[1][level]);
  for (const std::string& l : lines) std::printf("%s\n", l.c_str());
  std::printf("menu vs course frame: %.2f\n", menuVsCourse);
  return 0;
}
