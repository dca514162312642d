// Heap allocations per frame once a scene has warmed up: course_01, course_02 and the demo
// played for 5 s, then `operator new` calls counted per frame over the next 10 s, apart for
// the scene's draw list, the renderer (null, or GL in an offscreen window) and the world's
// frame. A dialog and the ad screen are up for part of the warm-up and again while counting.
//
// The GL driver's own allocations: Mesa's driver is C and allocates with malloc, which is not
// counted; what reaches `operator new` from a shared library other than the C++ runtime (the
// shader compiler) is counted apart, by the first caller outside the C++ runtime.
//
// SR_ALLOC_SCENES=a,b,... plays those scenes in place of the three.
//
// SR_ALLOC_TRACE=N prints the N most frequent call stacks of the counted allocations, as
// "module(+offset)" lines for addr2line (-f -C -i -e module offset), to find where each comes from.
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench_window.h"
#include "platform/boot.h"
#include "platform/adnet/ad_screen.h"
#include "platform/render/window.h"
#include "platform/core/dialog.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"

namespace {
std::atomic<long> gNews{0};
std::atomic<long> gDriverNews{0};
bool gClassify = false;  // set while counting GL frames: dladdr per call is slow

// Stacks of counted allocations, kept in fixed storage: the allocator cannot use itself.
constexpr int kTraceDepth = 14, kTraceSlots = 4096;
struct TraceSlot {
  void* frames[kTraceDepth];
  int depth;
  long count;
};
TraceSlot gTrace[kTraceSlots];
bool gTracing = false;  // on while counting, when SR_ALLOC_TRACE is set
thread_local bool tInTrace = false;

void RecordStack() {
  if (tInTrace) return;
  tInTrace = true;
  void* frames[kTraceDepth + 2];
  int depth = backtrace(frames, kTraceDepth + 2) - 2;  // this function and operator new
  if (depth > 0) {
    std::size_t h = 0;
    for (int i = 0; i < depth; ++i) h = h * 31 + reinterpret_cast<std::size_t>(frames[i + 2]);
    for (int probe = 0; probe < kTraceSlots; ++probe) {
      TraceSlot& s = gTrace[(h + std::size_t(probe)) % kTraceSlots];
      if (s.count == 0) {
        std::memcpy(s.frames, frames + 2, sizeof(void*) * std::size_t(depth));
        s.depth = depth;
      } else if (s.depth != depth || std::memcmp(s.frames, frames + 2, sizeof(void*) * std::size_t(depth))) {
        continue;
      }
      ++s.count;
      break;
    }
  }
  tInTrace = false;
}

void PrintStacks(int top) {
  for (int n = 0; n < top; ++n) {
    TraceSlot* best = nullptr;
    for (TraceSlot& s : gTrace)
      if (s.count > 0 && (!best || s.count > best->count)) best = &s;
    if (!best) break;
    std::printf("stack: %ld allocations\n", best->count);
    for (int i = 0; i < best->depth; ++i) {
      Dl_info info{};
      if (dladdr(best->frames[i], &info) && info.dli_fname)
        std::printf(
            "  %s(+%#lx)\n", info.dli_fname,
            static_cast<unsigned long>(static_cast<char*>(best->frames[i]) - static_cast<char*>(info.dli_fbase) - 1));
      else std::printf("  ?\n");
    }
    best->count = -1;
  }
}

// True when the allocation is made for a shared library that is neither ours (linked
// statically into this program) nor the C++ runtime: the first caller outside the C++
// runtime decides, so the driver's compiler allocating through the runtime (its strings and
// containers) is told as the driver's.
bool FromDriver() {
  static void* self = nullptr;
  Dl_info info{};
  if (!self) {
    dladdr(reinterpret_cast<void*>(&FromDriver), &info);
    self = info.dli_fbase;
  }
  void* frames[12];
  const int n = backtrace(frames, 12);
  for (int i = 2; i < n; ++i) {                  // past this function and operator new
    if (!dladdr(frames[i], &info)) return true;  // code of no library: the driver's compiled shaders
    if (info.dli_fbase == self) return false;
    if (!std::strstr(info.dli_fname ? info.dli_fname : "", "libstdc++")) return true;
  }
  return false;
}
}  // namespace

// Counting replacements of the global allocation functions; the deletes pair with malloc.
void* operator new(std::size_t n) {
  if (gClassify && !tInTrace && FromDriver()) gDriverNews.fetch_add(1, std::memory_order_relaxed);
  else gNews.fetch_add(1, std::memory_order_relaxed);
  if (gTracing) RecordStack();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace sr;

namespace {

constexpr float kFps = 60.f;
constexpr int kWarmFrames = 300;  // 5 s
constexpr int kCountedFrames = 600;

// The worst single frame after warm-up is told with its number, so an event's allocations
// (a dialog, the ad screen, a burst of shards) can be found among the script's frames.
struct Count {
  long total = 0, max = 0, framesWithAny = 0;
  int worstFrame = -1;
  void Add(long n, int frame) {
    total += n;
    if (n > max) max = n, worstFrame = frame;
    framesWithAny += n > 0;
  }
  void Print(const char* what) const {
    std::printf("  %-28s %6.2f per frame, worst frame %ld (frame %d), %ld of %d frames with any\n", what,
                double(total) / kCountedFrames, max, worstFrame, framesWithAny, kCountedFrames);
  }
};

template <class F>
long Counted(F&& f) {
  long before = gNews.load(std::memory_order_relaxed);
  f();
  return gNews.load(std::memory_order_relaxed) - before;
}

constexpr int kW = 1280, kH = 720;

// Frames (from the start) at which a dialog opens and closes, and an ad screen opens; the ad
// closes by itself after its length.
struct Script {
  int frame;
  enum { OpenDialog, CloseDialog, OpenAd } what;
};
constexpr Script kScript[] = {{60, Script::OpenDialog},  {120, Script::CloseDialog}, {150, Script::OpenAd},
                              {400, Script::OpenDialog}, {520, Script::CloseDialog}, {600, Script::OpenAd}};

void RunScript(World& world, adnet::AdScreen& ads, int frame) {
  for (const Script& s : kScript) {
    if (s.frame != frame) continue;
    if (s.what == Script::OpenDialog) {
      DialogContent content;
      content.title = "Rate the game";
      content.message = "If you like playing it, would you mind taking a moment to rate it? Thanks for your support!";
      content.buttons.push_back({"Rate it now", {}});
      content.buttons.push_back({"Later", {}});
      world.dialogs().Show(world, std::move(content));
    } else if (s.what == Script::CloseDialog) {
      world.dialogs().Dismiss(world);
    } else {
      adnet::AdShow show;
      show.network = "Bench";
      show.slot = "interstitial";
      show.length = 3.f;
      show.picture = "pictures/medal_3.png";
      ads.Open(std::move(show));
    }
  }
}

bool Play(const char* scene, bool autopilot, Renderer* gl, Window* window) {
  // SR_ALLOC_ONLY=<scene>[:auto|:still|:gl] plays only the runs it names.
  if (const char* only = std::getenv("SR_ALLOC_ONLY")) {
    std::string want = only, label = std::string(scene) + (gl ? ":gl" : autopilot ? ":auto" : ":still");
    if (label.compare(0, want.size(), want) != 0) return true;
  }
  Options opt;
  opt.scene = scene;
  opt.headless = true;
  opt.memoryPrefs = true;
  std::string error;
  auto world = MakeGameWorld(opt, error);
  if (!world) {
    std::fprintf(stderr, "%s: %s\n", scene, error.c_str());
    return false;
  }
  world->input().screenSize = Vec2(float(kW), float(kH));
  if (autopilot) InstallAutopilot(*world);
  adnet::AdScreen ads(*world);
  world->AddOverlay(&ads);
  auto null = CreateNullRenderer();
  Renderer* renderer = gl ? gl : null.get();
  FrameScene lists;
  RenderStats stats;
  Count drawList, rendererCount, worldFrame, driver;
  const bool tracing = std::getenv("SR_ALLOC_TRACE") != nullptr;
  for (int i = 0; i < kWarmFrames + kCountedFrames; ++i) {
    gTracing = false;  // what the script itself makes is not the frame's
    RunScript(*world, ads, i < kWarmFrames ? i : i - kWarmFrames + 300);
    gTracing = tracing && i >= kWarmFrames;
    long inFrame = Counted([&] { world->Frame(1.f / kFps); });
    long driverBefore = gDriverNews.load();
    gClassify = gl != nullptr;
    long inRender = Counted([&] {
      renderer->Render(*world, kW, kH);
      if (window) window->Swap();
    });
    gClassify = false;
    long inDriver = gDriverNews.load() - driverBefore;
    long inLists = Counted([&] { CollectScene(*world, float(kW) / float(kH), lists, stats); });
    if (i < kWarmFrames) continue;
    worldFrame.Add(inFrame, i);
    rendererCount.Add(inRender, i);
    drawList.Add(inLists, i);
    driver.Add(inDriver, i);
  }
  gTracing = false;
  world->RemoveOverlay(&ads);
  std::printf("%s %s, %s renderer, frames %d..%d at %.0f fps (%s at the end):\n", scene,
              autopilot ? "with the autopilot" : "untouched", gl ? "GL" : "null", kWarmFrames,
              kWarmFrames + kCountedFrames - 1, double(kFps), RunOutcome(*world).c_str());
  drawList.Print("scene draw list:");
  rendererCount.Print(gl ? "GL renderer + swap (ours):" : "null renderer (lists + UI):");
  if (gl) driver.Print("GL renderer (driver, apart):");
  worldFrame.Print("world frame:");
  if (const char* top = std::getenv("SR_ALLOC_TRACE")) {
    PrintStacks(std::atoi(top));
    for (TraceSlot& s : gTrace) s.count = 0;
  }
  return true;
}

}  // namespace

int main() {
  AudioSystem::Init(AudioBackend::Null);
  std::vector<std::string> scenes = {"course_01", "course_02", "demo"};
  if (const char* list = std::getenv("SR_ALLOC_SCENES")) {
    scenes.clear();
    std::string all = list;
    for (size_t at = 0; at <= all.size();) {
      size_t comma = std::min(all.find(',', at), all.size());
      if (comma > at) scenes.push_back(all.substr(at, comma - at));
      at = comma + 1;
    }
  }
  bool ok = true;
  for (const std::string& scene : scenes) {
    ok = Play(scene.c_str(), false, nullptr, nullptr) && ok;
    ok = Play(scene.c_str(), true, nullptr, nullptr) && ok;
  }
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> gl;
  if (!OpenBenchGl(kW, kH, window, gl)) return 1;
  for (const std::string& scene : scenes) ok = Play(scene.c_str(), true, gl.get(), window.get()) && ok;
  return ok ? 0 : 1;
}
