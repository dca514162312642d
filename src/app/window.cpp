// The windowed main loop and the screenshot command.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "app/app.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace sr {

namespace {
// A long stall (a drag of the window, a breakpoint) must not turn into a burst of steps.
constexpr float kMaxFrameSeconds = 0.1f;

bool PrepareWorld(World& world, const Options& opt, std::string& error) {
  if (!opt.record.empty()) InstallRecorder(world, opt.record);
  if (opt.autopilot) InstallAutopilot(world);
  if (!opt.replay.empty() && !InstallReplay(world, opt.replay, error)) return false;
  return true;
}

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
    if (world && !PrepareWorld(*world, opt, loadError)) world.reset();
  };
  wo.driverLoaded = [&] {
    try {
      loader = std::thread(load);
    } catch (const std::system_error&) {
      load();  // no thread to be had: load in turn
    }
  };
  window = Window::Open(wo, error);
  if (window) renderer = Renderer::CreateGL(error);
  if (loader.joinable()) loader.join();
  if (!window || !renderer) return false;
  if (!world) {
    error = loadError;
    return false;
  }
  return true;
}
}  // namespace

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

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  double elapsed = 0.0;
  bool running = true, suspended = false;
  while (running) {
    WindowEvent e;
    while (window->Poll(e)) {
      switch (e.type) {
        case WindowEvent::Type::Quit:
          running = false;
          break;
        case WindowEvent::Type::Tap:
          if (!suspended) world->TapScreen(e.point);
          break;
        case WindowEvent::Type::Back:
          if (!suspended) world->PressBack();
          break;
        case WindowEvent::Type::Resized:
          world->input().screenSize = e.size;
          break;
        case WindowEvent::Type::Suspend:
          suspended = true;
          // The output stops; the game's own listener pause (the sound button) stays as it is.
          AudioSystem::Suspend(true);
          break;
        case WindowEvent::Type::Resume:
          suspended = false;
          AudioSystem::Suspend(false);
          // The time away is not game time: start the clock afresh.
          last = Clock::now();
          break;
      }
    }
    if (!running) break;
    if (suspended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    elapsed += dt;
    world->Frame(std::clamp(dt, 0.f, kMaxFrameSeconds));
    Vec2 size = window->drawableSize();
    renderer->Render(*world, int(size.x), int(size.y));
    window->Swap();
    if (world->app().quitRequested) break;
    if (opt.seconds && elapsed >= double(*opt.seconds)) break;
  }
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
  world->Advance(opt.seconds.value_or(0.f));
  renderer->Render(*world, kWidth, kHeight);
  std::vector<uint8_t> rgba;
  if (!renderer->ReadPixels(kWidth, kHeight, rgba) || !SavePng(opt.screenshot, kWidth, kHeight, rgba, error)) {
    std::fprintf(stderr, "shardrun: screenshot %s: %s\n", opt.screenshot.c_str(),
                 error.empty() ? "cannot read the picture back" : error.c_str());
    return 1;
  }
  world->Quit();
  return 0;
}

}  // namespace sr
