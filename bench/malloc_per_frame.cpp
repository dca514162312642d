// Heap allocations per frame counted at malloc, where every allocation of the process ends up
// (ours through operator new, Bullet's, the C and C++ runtimes'): course_01 (or the course
// SR_MALLOC_SCENE names) played whole with the autopilot as the headless run plays it, with the
// null renderer walking the draw lists after each frame as a window's renderer would. No GL
// driver is loaded: its own allocations are the GL allocation bench's to count
// (bench_frame_allocations).
//
// The frames up to the first physics step are told apart: they build what a course makes once
// (bodies, lists); every frame after them, steady or eventful (bursts, hits, the finish), is
// counted.
//
// Bullet's share (any allocation with Bullet on the caller's stack) is printed apart.
// SR_BENCH_LANG=CODE plays it in that language (as --lang does): each text on screen is then
// looked up in its table every frame, which must allocate no more than English once warm.
//
// SR_MALLOC_STORE=disk keeps the progress in the SQLite store of the data folder (point
// XDG_DATA_HOME at a scratch folder) in place of the memory store, so the finish's save is
// counted as a player's would be.
//
// SR_MALLOC_TRACE=N prints the N callers (three frames up) that allocate most after the start,
// as "module(+offset)" lines for addr2line -f -C -i -e module offset.
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstring>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/frame_loop.h"
#include "bench_headless.h"
#include "platform/render/renderer.h"

#if !defined(__SANITIZE_ADDRESS__)
// glibc's own entry points, under the names it keeps for those who wrap malloc.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long> gMallocs{0}, gFrees{0};
// Of the counted ones after the start, those with Bullet on the stack (its allocations reach
// malloc through the kept blocks' operator new, so the caller tells them apart).
std::atomic<long> gBulletMallocs{0};
bool gSplitting = false;
thread_local bool tInSplit = false;

bool FromBullet() {
  void* frames[16];
  int n = backtrace(frames, 16);
  for (int i = 2; i < n; ++i) {
    Dl_info info{};
    if (dladdr(frames[i], &info) && info.dli_fname &&
        (std::strstr(info.dli_fname, "libBullet") || std::strstr(info.dli_fname, "libLinearMath")))
      return true;
  }
  return false;
}

void Split() {
  if (!gSplitting || tInSplit) return;
  tInSplit = true;
  if (FromBullet()) gBulletMallocs.fetch_add(1, std::memory_order_relaxed);
  tInSplit = false;
}

// Callers of counted allocations, in fixed storage: the counter cannot allocate.
constexpr int kDepth = 6, kSlots = 2048;
struct Site {
  void* frames[kDepth];
  long count;
};
Site gSites[kSlots];
bool gTracing = false;
thread_local bool tInTrace = false;

void Record() {
  if (!gTracing || tInTrace) return;
  tInTrace = true;
  void* frames[kDepth + 2] = {};
  if (backtrace(frames, kDepth + 2) == kDepth + 2) {
    std::size_t h = 0;
    for (int i = 2; i < kDepth + 2; ++i) h = h * 31 + reinterpret_cast<std::size_t>(frames[i]);
    for (int probe = 0; probe < kSlots; ++probe) {
      Site& s = gSites[(h + std::size_t(probe)) % kSlots];
      if (s.count == 0) std::memcpy(s.frames, frames + 2, sizeof s.frames);
      else if (std::memcmp(s.frames, frames + 2, sizeof s.frames)) continue;
      ++s.count;
      break;
    }
  }
  tInTrace = false;
}

void PrintSites(int top) {
  for (int n = 0; n < top; ++n) {
    Site* best = nullptr;
    for (Site& s : gSites)
      if (s.count > 0 && (!best || s.count > best->count)) best = &s;
    if (!best) return;
    std::printf("site: %ld mallocs\n", best->count);
    for (void* f : best->frames) {
      Dl_info info{};
      if (dladdr(f, &info) && info.dli_fname)
        std::printf("  %s(+%#lx)\n", info.dli_fname,
                    static_cast<unsigned long>(static_cast<char*>(f) - static_cast<char*>(info.dli_fbase) - 1));
    }
    best->count = -1;
  }
}
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
  gMallocs.fetch_add(1, std::memory_order_relaxed);
  Record();
  Split();
  return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) {
  gMallocs.fetch_add(1, std::memory_order_relaxed);
  Split();
  return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) {
  gMallocs.fetch_add(1, std::memory_order_relaxed);
  Split();
  return __libc_realloc(p, n);
}
void free(void* p) {
  if (p) gFrees.fetch_add(1, std::memory_order_relaxed);
  __libc_free(p);
}
}

using namespace sr;

namespace {

struct Tally {
  long mallocs = 0, frees = 0, worst = 0, framesWithAny = 0;
  int frames = 0, worstFrame = -1;
};

// The headless clock, counting around each frame; the null renderer draws at its end.
class CountingClock : public FixedClock {
 public:
  CountingClock() : FixedClock(60.f, 60 * 600) {}
  bool Begin(World& world, float& seconds) override {
    mallocsAtBegin_ = gMallocs.load(std::memory_order_relaxed);
    freesAtBegin_ = gFrees.load(std::memory_order_relaxed);
    return FixedClock::Begin(world, seconds);
  }
  void End(World& world) override {
    renderer_->Render(world, 1280, 720);
    long m = gMallocs.load(std::memory_order_relaxed) - mallocsAtBegin_;
    long f = gFrees.load(std::memory_order_relaxed) - freesAtBegin_;
    ++frame_;
    if (!started_) {
      startMallocs += m;
      startFrees += f;
      ++startFrames;
      started_ = world.time().fixedStepCount > 0;
      gTracing = started_ && std::getenv("SR_MALLOC_TRACE");
      gSplitting = started_;
      return;
    }
    after.mallocs += m;
    after.frees += f;
    after.framesWithAny += m > 0;
    if (m > after.worst) after.worst = m, after.worstFrame = frame_ - 1;
    ++after.frames;
  }

  long startMallocs = 0, startFrees = 0;
  int startFrames = 0;
  Tally after;

 private:
  std::unique_ptr<Renderer> renderer_ = CreateNullRenderer();
  long mallocsAtBegin_ = 0, freesAtBegin_ = 0;
  int frame_ = 0;
  bool started_ = false;
};

}  // namespace

int main() {
  {
    // backtrace loads its unwinder on first use: before anything is counted.
    void* warm[4];
    backtrace(warm, 4);
  }
  Options opt;
  opt.scene = std::getenv("SR_MALLOC_SCENE") ? std::getenv("SR_MALLOC_SCENE") : "course_01";
  opt.autopilot = true;
  opt.memoryPrefs = !(std::getenv("SR_MALLOC_STORE") && std::string(std::getenv("SR_MALLOC_STORE")) == "disk");
  if (const char* lang = std::getenv("SR_BENCH_LANG")) opt.language = lang;
  auto world = OpenHeadlessCourse(opt);
  if (!world) return 1;
  world->input().screenSize = Vec2(1280.f, 720.f);
  CountingClock clock;
  LoopStop stop;
  stop.whenRunIsOver = true;
  RunFrames(*world, clock, stop);
  const Tally& t = clock.after;
  const double frames = t.frames > 0 ? double(t.frames) : 1.0;
  gTracing = false;
  gSplitting = false;
  const long bullet = gBulletMallocs.load();
  std::printf("%s with the autopilot, headless, null renderer, in %s: %d frames (%s at the end)\n", opt.scene.c_str(),
              opt.language.empty() ? "en" : opt.language.c_str(), t.frames + clock.startFrames,
              RunOutcome(*world).c_str());
  std::printf("  to the first physics step (%d frames): %ld mallocs, %ld frees\n", clock.startFrames,
              clock.startMallocs, clock.startFrees);
  std::printf("  after it: %.3f mallocs and %.3f frees per frame, %ld of %d frames with any, worst %ld (frame %d)\n",
              double(t.mallocs) / frames, double(t.frees) / frames, t.framesWithAny, t.frames, t.worst, t.worstFrame);
  std::printf("  of them: ours %ld, Bullet's %ld (Bullet on the caller's stack)\n", t.mallocs - bullet, bullet);
  std::printf("mallocs per frame: %.3f (ours %.3f, Bullet's %.3f)\n", double(t.mallocs) / frames,
              double(t.mallocs - bullet) / frames, double(bullet) / frames);
  if (const char* top = std::getenv("SR_MALLOC_TRACE")) PrintSites(std::atoi(top));
  return 0;
}
#else
int main() {
  std::printf("mallocs are not counted under AddressSanitizer, which owns malloc\n");
  return 0;
}
#endif
