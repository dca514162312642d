// Heap allocations per frame once a course has warmed up: course_02 played headless with the
// null renderer for 5 s, then `operator new` calls counted per frame over the next 10 s, apart
// for the scene's draw list, the whole null renderer (draw list and UI walk) and the world's frame.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "app/app.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"

namespace {
std::atomic<long> gNews{0};
}  // namespace

// Counting replacements of the global allocation functions; the deletes pair with malloc.
void* operator new(std::size_t n) {
  gNews.fetch_add(1, std::memory_order_relaxed);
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
constexpr int kWarmFrames = 300;   // 5 s
constexpr int kCountedFrames = 600;

struct Count {
  long total = 0, max = 0, framesWithAny = 0;
  void Add(long n) {
    total += n;
    max = std::max(max, n);
    framesWithAny += n > 0;
  }
  void Print(const char* what) const {
    std::printf("  %-28s %6.2f per frame, most %ld in a frame, %ld of %d frames with any\n", what,
                double(total) / kCountedFrames, max, framesWithAny, kCountedFrames);
  }
};

template <class F>
long Counted(F&& f) {
  long before = gNews.load(std::memory_order_relaxed);
  f();
  return gNews.load(std::memory_order_relaxed) - before;
}

bool Play(const char* scene, bool autopilot) {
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
  if (autopilot) InstallAutopilot(*world);
  auto renderer = Renderer::CreateNull();
  FrameScene lists;
  RenderStats stats;
  Count drawList, nullRenderer, worldFrame;
  for (int i = 0; i < kWarmFrames + kCountedFrames; ++i) {
    long inFrame = Counted([&] { world->Frame(1.f / kFps); });
    long inRender = Counted([&] { renderer->Render(*world, 1280, 720); });
    long inLists = Counted([&] { CollectScene(*world, 16.f / 9.f, lists, stats); });
    if (i < kWarmFrames) continue;
    worldFrame.Add(inFrame);
    nullRenderer.Add(inRender);
    drawList.Add(inLists);
  }
  std::printf("%s %s, frames %d..%d at %.0f fps (%s at the end):\n", scene, autopilot ? "with the autopilot" : "untouched",
              kWarmFrames, kWarmFrames + kCountedFrames - 1, double(kFps), RunOutcome(*world).c_str());
  drawList.Print("scene draw list:");
  nullRenderer.Print("null renderer (lists + UI):");
  worldFrame.Print("world frame:");
  return true;
}

}  // namespace

int main() {
  AudioSystem::Init(AudioBackend::Null);
  bool ok = Play("course_02", false);
  ok = Play("course_02", true) && ok;
  return ok ? 0 : 1;
}
