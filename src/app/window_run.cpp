// The windowed main loop and the screenshot command.
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "app/app.h"
#include "app/frame_loop.h"
#include "platform/boot.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/quote.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace sr {

namespace {
// A long stall (a drag of the window, a breakpoint) must not turn into a burst of steps.
constexpr float kMaxFrameSeconds = 0.1f;

// Sound for the window's lifetime; falls back to silence (one log line) without a device.
struct AudioScope {
  explicit AudioScope(AudioBackend b) { AudioSystem::Init(b); }
  ~AudioScope() { AudioSystem::Shutdown(); }
};

// The sound output starts and the start world loads on a second thread while the window,
// its context and the renderer are made. Until the join only the loader touches the
// registry (MakeGameWorld registers every kind), the asset store, the sound output and the
// world; this thread touches none of them.
bool OpenGame(const Options& opt, Window::Options wo, AudioBackend sound, std::unique_ptr<AudioScope>& audio,
              std::unique_ptr<Window>& window, std::unique_ptr<Renderer>& renderer, std::unique_ptr<World>& world,
              std::string& error) {
  std::string loadError;
  std::thread loader;
  auto load = [&] {
    audio = std::make_unique<AudioScope>(sound);
    world = MakeGameWorld(opt, loadError);
    if (world && !PrepareRun(*world, opt, loadError)) world.reset();
  };
  wo.driverLoaded = [&] {
    try {
      loader = std::thread(load);
    } catch (const std::system_error&) {
      load();  // no thread to be had: load in turn
    }
  };
  window = OpenWindow(wo, error);
  if (window) renderer = CreateGLRenderer(error);
  if (loader.joinable()) loader.join();
  if (!window || !renderer) return false;
  if (!world) {
    error = loadError;
    return false;
  }
  return true;
}
}  // namespace

// The wall clock and the window's events. Minimised or unfocused the world is paused
// ("window") and no frame runs; on return the clock restarts, so the time away is not game time.
class WindowClock : public FrameClock {
 public:
  WindowClock(Window& window, Renderer& renderer) : window_(window), renderer_(renderer), last_(Clock::now()) {}

  bool Begin(World& world, float& seconds) override {
    for (;;) {
      WindowEvent e;
      while (window_.Poll(e)) {
        switch (e.type) {
          case WindowEvent::Type::Quit:
            return false;
          case WindowEvent::Type::Tap:
            if (!suspended_) world.TapScreen(e.point);
            break;
          case WindowEvent::Type::Back:
            if (!suspended_) {
              world.PressBack();
              world.SetBackHeld(true);
            }
            break;
          case WindowEvent::Type::BackUp:
            world.SetBackHeld(false);
            break;
          case WindowEvent::Type::Resized:
            world.input().screenSize = e.size;
            break;
          case WindowEvent::Type::Suspend:
            if (!suspended_) world.Pause("window");
            suspended_ = true;
            break;
          case WindowEvent::Type::Resume:
            if (suspended_) world.Resume("window");
            suspended_ = false;
            last_ = Clock::now();
            break;
        }
      }
      if (!suspended_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto now = Clock::now();
    // A long stall (a drag of the window, a breakpoint) must not turn into a burst of steps.
    seconds = std::clamp(std::chrono::duration<float>(now - last_).count(), 0.f, kMaxFrameSeconds);
    last_ = now;
    return true;
  }

  void End(World& world) override {
    Vec2 size = window_.drawableSize();
    renderer_.Render(world, int(size.x), int(size.y));
    window_.Swap();
  }

 private:
  using Clock = std::chrono::steady_clock;
  Window& window_;
  Renderer& renderer_;
  Clock::time_point last_;
  bool suspended_ = false;
};

int RunWindow(const Options& opt) {
  std::string error;
  // Declared in this order so that the world (and its sound players) goes first.
  std::unique_ptr<AudioScope> audio;
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<World> world;
  if (!OpenGame(opt, Window::Options{}, AudioBackend::Device, audio, window, renderer, world, error)) {
    std::fprintf(stderr, "shardrun: %s\n", error.c_str());
    return 1;
  }
  world->input().screenSize = window->drawableSize();
  WindowClock clock(*window, *renderer);
  LoopStop stop;
  if (opt.seconds) stop.afterSeconds = double(*opt.seconds);
  RunFrames(*world, clock, stop);
  world->Quit();
  return 0;
}

int RunScreenshot(const Options& opt) {
  constexpr int kWidth = 1280, kHeight = 720;
  std::string error;
  Window::Options wo;
  wo.width = kWidth;
  wo.height = kHeight;
  wo.hidden = true;
  wo.resizable = false;
  wo.vsync = false;
  std::unique_ptr<AudioScope> audio;
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<World> world;
  if (!OpenGame(opt, wo, AudioBackend::Null, audio, window, renderer, world, error)) {
    std::fprintf(stderr, "shardrun: %s\n", error.c_str());
    return 1;
  }
  world->input().screenSize = Vec2(float(kWidth), float(kHeight));
  // Whole frames of the simulated clock up to --seconds, counted as World::Advance counts them.
  int64_t frameUs = std::llround(1e6 / double(opt.fps));
  int64_t totalUs = std::llround(double(opt.seconds.value_or(0.f)) * 1e6);
  int64_t frames = 0;
  for (int64_t t = 0; t + frameUs / 2 < totalUs; t += frameUs) ++frames;
  FixedClock clock(opt.fps, frames);
  RunFrames(*world, clock, LoopStop{});
  renderer->Render(*world, kWidth, kHeight);
  std::vector<uint8_t> rgba;
  if (!renderer->ReadPixels(kWidth, kHeight, rgba)) {
    std::fprintf(stderr, "shardrun: --screenshot: %s: cannot read the picture back\n", BareName(opt.screenshot).c_str());
    return 1;
  }
  // The picture is compressed on a second thread while the renderer and the window close (the
  // software GL driver takes a while to let go): neither waits for the other.
  bool saved = false;
  auto save = [&] { saved = SavePng(opt.screenshot, kWidth, kHeight, rgba, error); };
  std::thread writer;
  try {
    writer = std::thread(save);
  } catch (const std::system_error&) {
    save();
  }
  renderer.reset();
  window.reset();
  if (writer.joinable()) writer.join();
  if (!saved) {
    std::fprintf(stderr, "shardrun: --screenshot: %s\n", error.c_str());
    return 1;
  }
  world->Quit();
  return 0;
}

}  // namespace sr
