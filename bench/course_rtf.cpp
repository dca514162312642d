// Headless real-time factor of every shipped course, with the autopilot and untouched: the
// simulated seconds of the run over the wall time from the scene's first step to the end of
// the run. Each run is a forked child of its own (a fresh asset store, as a real start has),
// taken three times; the median and range are printed, with the run's line to show it still
// ends as it should. `bench_course_rtf course_01 auto` runs one course once, for a profiler;
// `bench_course_rtf course_01 auto trace` also prints the physics counters every second.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_headless.h"
#include "bench_temp_dir.h"
#include "platform/core/world.h"
#include "platform/physics/backend/physics_probe.h"

using namespace sr;

namespace {
constexpr int kRepeats = 3;
constexpr float kStepSeconds = 0.02f;  // the courses' fixed step
const char* const kCourses[] = {"course_tutorial", "course_01", "course_02", "course_03", "course_04",
                                "course_05",       "course_06", "course_07", "course_08", "course_09",
                                "course_10",       "course_11", "course_12"};

// The headless clock, printing what the physics holds once a simulated second when asked to.
class TracedClock final : public TimedClock {
 public:
  explicit TracedClock(bool trace) : trace_(trace) {}
  // Once a simulated second: what the physics holds, and the cost of its last step.
  void End(World& world) override {
    if (!trace_) return;
    const int64_t second = world.time().fixedStepCount / 50;
    if (second == lastSecond_) return;
    lastSecond_ = second;
    PhysicsCounters c = GetPhysicsCounters(world);
    std::printf("  t=%3lds bodies %4d awake %4d manifolds %4d step %7.1f us (Bullet %7.1f)\n", long(second), c.bodies,
                c.awake, c.manifolds, c.lastStepMicros, c.lastSimulateMicros);
  }

 private:
  bool trace_;
  int64_t lastSecond_ = -1;
};

struct Result {
  double ms = 0;
  long steps = 0;
  char line[256] = {};
};

bool RunOnce(const std::string& scene, bool autopilot, Result& out, bool trace = false) {
  BenchTempDir dir("sr_bench_rtf");
  Options opt;
  opt.scene = scene;
  opt.dataDir = dir.path.string();
  opt.autopilot = autopilot;
  auto world = OpenHeadlessCourse(opt);
  if (!world) return false;
  TracedClock clock(trace);
  out.ms = PlayTimed(*world, clock);
  out.steps = long(world->time().fixedStepCount);
  std::snprintf(out.line, sizeof out.line, "%s", RunReportJson(*world).c_str());
  return true;
}

// One run in a child process, its result sent back through a pipe.
bool RunForked(const std::string& scene, bool autopilot, Result& out) {
  int fd[2];
  if (pipe(fd) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fd[0]);
    Result r;
    bool ok = RunOnce(scene, autopilot, r);
    if (ok && write(fd[1], &r, sizeof r) != ssize_t(sizeof r)) ok = false;
    close(fd[1]);
    _exit(ok ? 0 : 1);
  }
  close(fd[1]);
  ssize_t n = read(fd[0], &out, sizeof out);
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return n == ssize_t(sizeof out) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Rtf(const Result& r) { return double(r.steps) * kStepSeconds * 1000.0 / std::max(r.ms, 1e-6); }
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    Result r;
    if (!RunOnce(argv[1], argc >= 3 && std::string(argv[2]) == "auto", r, argc >= 4)) return 1;
    std::printf("%s: %.0fx, %ld steps in %.1f ms\n%s\n", argv[1], Rtf(r), r.steps, r.ms, r.line);
    return 0;
  }
  std::printf("headless real-time factor, first step to the end of the run (goal >= 300x), median of %d (range)\n",
              kRepeats);
  double worst = 1e30, worstAutopilot = 1e30;
  for (const char* course : kCourses) {
    for (int autopilot = 1; autopilot >= 0; --autopilot) {
      std::vector<double> v;
      Result last;
      for (int rep = 0; rep < kRepeats; ++rep) {
        if (!RunForked(course, autopilot != 0, last)) {
          std::fprintf(stderr, "bench: %s failed\n", course);
          return 1;
        }
        v.push_back(Rtf(last));
      }
      std::sort(v.begin(), v.end());
      worst = std::min(worst, v[v.size() / 2]);
      if (autopilot) worstAutopilot = std::min(worstAutopilot, v[v.size() / 2]);
      std::printf("  %-16s %-9s %5ld steps %6.0fx (%.0f-%.0f)  %s\n", course, autopilot ? "autopilot" : "untouched",
                  last.steps, v[v.size() / 2], v.front(), v.back(), last.line);
      std::fflush(stdout);
    }
  }
  std::printf("lowest median: %.0fx\n", worst);
  std::printf("real-time factor slowest: %.0f\n", worstAutopilot);  // the slowest course with the autopilot
  return 0;
}
