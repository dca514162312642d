// The first presented frame of the menu and of course_01 against an empty SDL+GL window, and a
// `--screenshot` run of the game's own binary against the empty window's whole process, each in
// fresh processes with a fresh preference store. The samples of one round run back to back, so
// that whatever else the machine does falls on the yardstick and the game alike; the ratios are
// taken round by round and their median printed. Quicker than the start-up bench, which
// measures these beside the headless runs and the memory of whole courses.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "bench_temp_dir.h"
#include "bench_window.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

using namespace sr;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int kW = 1280, kH = 720;
constexpr int kRounds = 7;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The time until the command's first line of output (its teardown after it not counted), or,
// with `toExit`, until it ends; -1 when it failed.
double TimeOf(const std::string& cmd, bool toExit) {
  auto t0 = Clock::now();
  FILE* p = popen(("exec " + cmd).c_str(), "r");
  if (!p) return -1;
  char buf[256] = {};
  bool ok = std::fgets(buf, sizeof buf, p) != nullptr;
  double ms = Ms(Clock::now() - t0);
  if (toExit) {
    while (std::fgets(buf, sizeof buf, p)) {
    }
    ok = pclose(p) == 0;
    return ok ? Ms(Clock::now() - t0) : -1;
  }
  pclose(p);
  return ok ? ms : -1;
}

// As the game opens (src/app/window_run.cpp): the world loads on a second thread from the moment
// the GL driver is in, while the window, its context and the renderer are made; then one frame
// is drawn and presented.
int Child(const std::string& what, const std::string& dataDir) {
  std::string error;
  if (what == "empty") {
    auto w = OpenWindow(HiddenWindow(kW, kH), error);
    if (!w) return 1;
    w->Clear(Color(0.1f, 0.1f, 0.1f, 1.f));
    w->Swap();
    w->Finish();
  } else {
    Options opt;
    opt.scene = what;
    opt.dataDir = dataDir;
    opt.offline = true;
    std::string loadError;
    std::unique_ptr<World> world;
    std::thread loader;
    Window::Options wo = HiddenWindow(kW, kH);
    wo.driverLoaded = [&] {
      loader = std::thread([&] {
        AudioSystem::Init(AudioBackend::Null);
        world = MakeGameWorld(opt, loadError);
        if (world && !PrepareRun(*world, opt, loadError)) world.reset();
      });
    };
    auto w = OpenWindow(wo, error);
    std::unique_ptr<Renderer> r;
    if (w) r = CreateGLRenderer(error);
    if (loader.joinable()) loader.join();
    if (!w || !r || !world) {
      std::fprintf(stderr, "bench: %s%s\n", error.c_str(), loadError.c_str());
      return 1;
    }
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }
}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (argc == 3 && std::string(argv[1]).rfind("--first-frame=", 0) == 0)
    return Child(std::string(argv[1]).substr(14), argv[2]);
  const char* gameCopy = std::getenv("SR_BENCH_GAME");
  const std::string game = gameCopy ? gameCopy : SR_GAME_BINARY;
  char buf[4096] = {};
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  const std::string self = n > 0 ? std::string(buf, size_t(n)) : std::string(argv[0]);

  std::vector<double> empty, menu, course, emptyWhole, shot, menuRatio, courseRatio, shotRatio;
  for (int round = 0; round < kRounds; ++round) {
    BenchTempDir a("sr_bench_first"), b("sr_bench_first"), c("sr_bench_first"), d("sr_bench_first");
    const std::string child = Quote(self) + " --first-frame=";
    double e = TimeOf(child + "empty " + Quote(a.path.string()), false);
    double m = TimeOf(child + "menu " + Quote(b.path.string()), false);
    double g = TimeOf(child + "course_01 " + Quote(c.path.string()), false);
    double ew = TimeOf(child + "empty " + Quote(a.path.string()), true);
    double s = TimeOf(Quote(game) + " --offline --data-dir " + Quote(d.path.string()) +
                          " --scene course_01 --seconds 0.017 --screenshot " + Quote((d.path / "shot.png").string()),
                      true);
    if (e <= 0 || m <= 0 || g <= 0 || ew <= 0 || s <= 0) {
      std::fprintf(stderr, "bench: a child failed\n");
      return 1;
    }
    empty.push_back(e);
    menu.push_back(m);
    course.push_back(g);
    emptyWhole.push_back(ew);
    shot.push_back(s);
    menuRatio.push_back(m / e);
    courseRatio.push_back(g / e);
    shotRatio.push_back(s / ew);
  }
  std::printf("first presented frame, hidden %dx%d window, fresh process each, median of %d rounds\n", kW, kH, kRounds);
  std::printf("  empty SDL+GL window  %7.1f ms (launch to exit %.1f ms)\n", Median(empty), Median(emptyWhole));
  std::printf("  menu                 %7.1f ms\n", Median(menu));
  std::printf("  course_01            %7.1f ms\n", Median(course));
  std::printf("  course_01 screenshot %7.1f ms, launch to exit\n", Median(shot));
  std::printf("first frame ratio: menu %.2f course_01 %.2f screenshot %.2f\n", Median(menuRatio), Median(courseRatio),
              Median(shotRatio));
  return 0;
}
