// Start-up and memory of the shipped courses, each figure side by side with its yardstick in
// one run: the game's process to its first headless step (beside a bare `--version`), the
// headless real-time factor from the first step to the end of the run, the first presented
// frame of a window beside an empty SDL+GL window, and the peak RSS through a whole course in a
// window beside the empty window's. Each is taken three times; the median and range are printed.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/frame_loop.h"
#include "bench_headless.h"
#include "bench_temp_dir.h"
#include "bench_window.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/services/log.h"

using namespace sr;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {
constexpr int kW = 1280, kH = 720;
constexpr int kRepeats = 3;
constexpr float kStepSeconds = 0.02f;  // the courses' fixed step
constexpr int kDrawEvery = 4;          // window frames per drawn frame in the RSS runs
const char* const kCourses[] = {"course_tutorial", "course_01", "course_02"};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs a command and returns the time until its first line of output arrives (the process
// teardown after it is not counted), and that line.
double TimeToLine(const std::string& cmd, std::string* line = nullptr);

// Runs a command to its exit and returns the time it took.
double TimeToExit(const std::string& cmd) {
  auto t0 = Clock::now();
  FILE* p = popen(("exec " + cmd).c_str(), "r");
  if (!p) return -1;
  char buf[1024];
  while (std::fgets(buf, sizeof buf, p)) {
  }
  int status = pclose(p);
  double ms = Ms(Clock::now() - t0);
  return status == 0 ? ms : -1;
}

double TimeToLine(const std::string& cmd, std::string* line) {
  auto t0 = Clock::now();
  FILE* p = popen(("exec " + cmd).c_str(), "r");
  if (!p) return -1;
  char buf[1024] = {};
  bool ok = std::fgets(buf, sizeof buf, p) != nullptr;
  double ms = Ms(Clock::now() - t0);
  pclose(p);
  if (line) *line = buf;
  return ok ? ms : -1;
}

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// --- children: each measures one thing in a process of its own

Options CourseOptions(const std::string& scene, const std::string& dataDir) {
  Options o;
  o.scene = scene;
  o.dataDir = dataDir;
  o.offline = true;
  return o;
}

// As the game opens (src/app/window_run.cpp): the world loads on a second thread from the moment
// the GL driver is in, while the window, its context and the renderer are made.
bool OpenCourse(const Options& opt, std::unique_ptr<Window>& w, std::unique_ptr<Renderer>& r,
                std::unique_ptr<World>& world) {
  std::string error, loadError;
  std::thread loader;
  Window::Options wo = HiddenWindow(kW, kH);
  wo.driverLoaded = [&] {
    loader = std::thread([&] {
      AudioSystem::Init(AudioBackend::Null);
      world = MakeGameWorld(opt, loadError);
      if (world && !PrepareRun(*world, opt, loadError)) world.reset();
    });
  };
  w = OpenWindow(wo, error);
  if (w) r = CreateGLRenderer(error);
  if (loader.joinable()) loader.join();
  if (!w || !r || !world) {
    std::fprintf(stderr, "bench: %s%s\n", error.c_str(), loadError.c_str());
    return false;
  }
  world->input().screenSize = Vec2(kW, kH);
  return true;
}

int FirstFrameChild(const std::string& what, const std::string& dataDir) {
  std::string error;
  if (what == "empty") {
    auto w = OpenWindow(HiddenWindow(kW, kH), error);
    if (!w) return 1;
    w->Clear(Color(0.1f, 0.1f, 0.1f, 1.f));
    w->Swap();
    w->Finish();
  } else {
    std::unique_ptr<Window> w;
    std::unique_ptr<Renderer> r;
    std::unique_ptr<World> world;
    if (!OpenCourse(CourseOptions(what, dataDir), w, r, world)) return 1;
    world->Frame(1.f / 60.f);
    r->Render(*world, kW, kH);
    w->Swap();
    w->Finish();
  }
  std::printf("frame\n");
  std::fflush(stdout);
  return 0;
}

// The window's 60 frames a second on the fixed clock, every `drawEvery`th of them drawn and
// presented. The world runs frame by frame as in a window; the software rasteriser draws at
// well under 60 frames a second, so drawing all of them would take minutes a course. What the
// renderer and driver hold is the same at any rate of drawing.
class DrawnClock final : public FixedClock {
 public:
  DrawnClock(Window& w, Renderer& r, int drawEvery) : FixedClock(60.f, 60 * 600), w_(w), r_(r), drawEvery_(drawEvery) {}
  void End(World& world) override {
    if (frame_++ % drawEvery_ != 0) return;
    r_.Render(world, kW, kH);
    w_.Swap();
    ++drawn_;
  }
  long drawn() const { return drawn_; }

 private:
  Window& w_;
  Renderer& r_;
  int drawEvery_;
  long frame_ = 0, drawn_ = 0;
};

// "empty", or a course drawn every kDrawEvery-th frame, or with ":1" after its name every frame.
int RssChild(std::string what, const std::string& dataDir) {
  int drawEvery = kDrawEvery;
  if (size_t colon = what.find(':'); colon != std::string::npos) {
    drawEvery = std::max(1, std::atoi(what.c_str() + colon + 1));
    what.resize(colon);
  }
  if (what == "empty") {
    std::string error;
    auto w = OpenWindow(HiddenWindow(kW, kH), error);
    if (!w) return 1;
    for (int i = 0; i < 60; ++i) {
      w->Clear(Color(0.1f, 0.1f, 0.1f, 1.f));
      w->Swap();
    }
    w->Finish();
    std::printf("%ld 60\n", PeakRssKb());
  } else {
    std::unique_ptr<Window> w;
    std::unique_ptr<Renderer> r;
    std::unique_ptr<World> world;
    Options opt = CourseOptions(what, dataDir);
    opt.autopilot = true;
    // The terms dialog of a first launch, accepted as a player would: left open, it holds the
    // course back until the clock's ten minutes run out.
    opt.answer = "Ok";
    if (!OpenCourse(opt, w, r, world)) return 1;
    DrawnClock clock(*w, *r, drawEvery);
    LoopStop stop;
    stop.whenRunIsOver = true;
    RunFrames(*world, clock, stop);
    w->Finish();
    std::printf("%ld %ld %ld\n", PeakRssKb(), long(world->time().fixedStepCount), clock.drawn());
  }
  std::fflush(stdout);
  return 0;
}

int HeadlessChild(const std::string& what, const std::string& dataDir) {
  bool autopilot = what.size() > 5 && what.compare(what.size() - 5, 5, ",auto") == 0;
  Options opt = CourseOptions(autopilot ? what.substr(0, what.size() - 5) : what, dataDir);
  opt.autopilot = autopilot;
  auto world = OpenHeadlessCourse(opt);
  if (!world) return 1;
  TimedClock clock;
  double ms = PlayTimed(*world, clock);
  std::printf("%.4f %ld\n", ms, long(world->time().fixedStepCount));
  std::fflush(stdout);
  return 0;
}

// --- the parent

struct Spread {
  std::vector<double> v;
  double Median() const {
    auto s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0.0 : s[s.size() / 2];
  }
  double Min() const { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }
  double Max() const { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }
};

void Print(const char* label, const Spread& s, const char* unit, int decimals = 1) {
  std::printf("  %-34s %8.*f %s  (%.*f-%.*f)\n", label, decimals, s.Median(), unit, decimals, s.Min(), decimals,
              s.Max());
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }
}  // namespace

int main(int argc, char** argv) {
  // SDL's offscreen driver keeps memory for every frame drawn (over 500 MB through a course,
  // flat at about 130 MB under an X server), so without a display the bench runs itself
  // under a virtual one where there is one to be had.
  if (!std::getenv("DISPLAY") && argc == 1 && !std::getenv("SR_BENCH_UNDER_XVFB") &&
      std::system("command -v xvfb-run >/dev/null 2>&1") == 0) {
    setenv("SR_BENCH_UNDER_XVFB", "1", 1);
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                               const_cast<char*>("-screen 0 1280x720x24")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
  }
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (argc == 3) {
    std::string a = argv[1];
    if (a.rfind("--first-frame=", 0) == 0) return FirstFrameChild(a.substr(14), argv[2]);
    if (a.rfind("--rss=", 0) == 0) return RssChild(a.substr(6), argv[2]);
    if (a.rfind("--headless=", 0) == 0) return HeadlessChild(a.substr(11), argv[2]);
  }
  // SR_BENCH_GAME: a copy of the game to measure instead, so that the build may go on meanwhile.
  const char* gameCopy = std::getenv("SR_BENCH_GAME");
  const std::string game = gameCopy ? gameCopy : SR_GAME_BINARY;
  char buf[4096] = {};
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  const std::string self = n > 0 ? std::string(buf, size_t(n)) : std::string(argv[0]);
  const bool window = argc < 2 || std::string(argv[1]) != "--headless-only";

  Spread version;
  struct Course {
    Spread startup, rtfAuto, rtfUntouched, frame, frameRatio, rssMb, screenshotRatio;
    long autoSteps = 0, untouchedSteps = 0;
    long rssSteps = 0, rssDrawn = 0;  // steps of the RSS run and the frames it drew
  };
  std::vector<Course> courses(std::size(kCourses));
  Spread emptyFrame, emptyRss, menuFrameRatio, rssEveryFrameMb;

  for (int rep = 0; rep < kRepeats; ++rep) {
    version.v.push_back(TimeToLine(Quote(game) + " --version"));
    for (size_t c = 0; c < courses.size(); ++c) {
      BenchTempDir dir("sr_bench_startup");
      std::string base =
          Quote(game) + " --headless --offline --data-dir " + Quote(dir.path.string()) + " --scene " + kCourses[c];
      // One frame of the game's own binary (a run shorter than a frame at 60 a second is
      // refused): its start-up to the first step (and the report).
      courses[c].startup.v.push_back(TimeToLine(base + " --seconds 0.017"));
      for (int autopilot = 0; autopilot < 2; ++autopilot) {
        std::string line;
        TimeToLine(
            Quote(self) + " --headless=" + kCourses[c] + (autopilot ? ",auto" : "") + " " + Quote(dir.path.string()),
            &line);
        double ms = std::atof(line.c_str());
        long steps = std::atol(line.c_str() + line.find(' ') + 1);
        (autopilot ? courses[c].autoSteps : courses[c].untouchedSteps) = steps;
        (autopilot ? courses[c].rtfAuto : courses[c].rtfUntouched)
            .v.push_back(double(steps) * kStepSeconds * 1000.0 / std::max(ms, 1e-6));
      }
    }
    if (!window) continue;
    for (size_t c = 0; c < courses.size(); ++c) {
      BenchTempDir dir("sr_bench_startup");
      const std::string d = std::string(" ").append(Quote(dir.path.string()));
      double e = TimeToLine(Quote(self) + " --first-frame=empty" + d);
      double g = TimeToLine(Quote(self) + " --first-frame=" + kCourses[c] + d);
      emptyFrame.v.push_back(e);
      courses[c].frame.v.push_back(g);
      courses[c].frameRatio.v.push_back(g / e);
      // A screenshot run of the game's own binary, launch to exit (its picture written), against
      // the empty window's process launch to exit.
      double emptyWhole = TimeToExit(Quote(self) + " --first-frame=empty" + d);
      double shot = TimeToExit(Quote(game) + " --offline --data-dir" + d + " --scene " + kCourses[c] +
                               " --seconds 0.017 --screenshot " + Quote((dir.path / "shot.png").string()));
      courses[c].screenshotRatio.v.push_back(shot / emptyWhole);
    }
    {
      BenchTempDir dir("sr_bench_startup");
      const std::string d = std::string(" ").append(Quote(dir.path.string()));
      double e = TimeToLine(Quote(self) + " --first-frame=empty" + d);
      menuFrameRatio.v.push_back(TimeToLine(Quote(self) + " --first-frame=menu" + d) / e);
    }
    {
      BenchTempDir dir("sr_bench_startup");
      std::string line;
      TimeToLine(Quote(self) + " --rss=empty " + Quote(dir.path.string()), &line);
      emptyRss.v.push_back(double(std::atol(line.c_str())) / 1024.0);
    }
    for (size_t c = 0; c < courses.size(); ++c) {
      BenchTempDir dir("sr_bench_startup");
      std::string line;
      TimeToLine(Quote(self) + " --rss=" + kCourses[c] + " " + Quote(dir.path.string()), &line);
      courses[c].rssMb.v.push_back(double(std::atol(line.c_str())) / 1024.0);
      char* rest = nullptr;
      std::strtol(line.c_str(), &rest, 10);
      long steps = std::strtol(rest, &rest, 10);
      courses[c].rssSteps = steps;
      courses[c].rssDrawn = std::strtol(rest, nullptr, 10);
    }
    {
      BenchTempDir dir("sr_bench_startup");
      std::string line;
      TimeToLine(Quote(self) + " --rss=course_01:1 " + Quote(dir.path.string()), &line);
      rssEveryFrameMb.v.push_back(double(std::atol(line.c_str())) / 1024.0);
    }
  }

  std::printf("start-up and memory, median of %d (range); own process each; video: %s\n", kRepeats,
              std::getenv("DISPLAY") ? "X display" : "SDL offscreen (RSS grows per frame in the driver)");
  std::printf("process start-up to the first headless step (goal <= 40 ms)\n");
  Print("shardrun --version (exec, linking)", version, "ms");
  for (size_t c = 0; c < courses.size(); ++c) Print(kCourses[c], courses[c].startup, "ms");
  std::printf("start-up ms tutorial: %.1f\n", courses[0].startup.Median());
  std::printf("headless real-time factor, first step to the end of the run (goal >= 300x)\n");
  for (size_t c = 0; c < courses.size(); ++c) {
    std::string a = std::string(kCourses[c]) + " autopilot, " + std::to_string(courses[c].autoSteps) + " steps";
    std::string u = std::string(kCourses[c]) + " untouched, " + std::to_string(courses[c].untouchedSteps) + " steps";
    Print(a.c_str(), courses[c].rtfAuto, "x", 0);
    Print(u.c_str(), courses[c].rtfUntouched, "x", 0);
  }
  if (!window) return 0;
  std::printf("first presented frame, hidden %dx%d window (goal: ratio <= 1.5)\n", kW, kH);
  Print("empty SDL+GL window", emptyFrame, "ms");
  for (size_t c = 0; c < courses.size(); ++c) {
    Print(kCourses[c], courses[c].frame, "ms");
    Print((std::string(kCourses[c]) + " : empty").c_str(), courses[c].frameRatio, "", 2);
    Print((std::string(kCourses[c]) + " --screenshot : empty").c_str(), courses[c].screenshotRatio, "", 2);
  }
  Print("menu : empty", menuFrameRatio, "", 2);
  std::printf("first frame ratio: menu %.2f course_01 %.2f screenshot %.2f\n", menuFrameRatio.Median(),
              courses[1].frameRatio.Median(), courses[1].screenshotRatio.Median());
  std::printf(
      "peak RSS through a whole course with the autopilot, 60 window frames a second, every %dth drawn "
      "(goal <= 110 MB)\n",
      kDrawEvery);
  Print("empty SDL+GL window", emptyRss, "MB");
  for (size_t c = 0; c < courses.size(); ++c) {
    std::string label = std::string(kCourses[c]) + ", " + std::to_string(courses[c].rssSteps) + " steps, " +
                        std::to_string(courses[c].rssDrawn) + " drawn";
    Print(label.c_str(), courses[c].rssMb, "MB");
  }
  Print("course_01, every frame drawn", rssEveryFrameMb, "MB");
  std::printf("peak rss window MB: %.1f\n", rssEveryFrameMb.Median());
  return 0;
}
