// The windowed main loop and the screenshot command.
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include <stb/stb_image.h>

#include "app/app.h"
#include "app/frame_loop.h"
#include "app/watch.h"
#include "platform/boot.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/services/quote.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/services/log.h"
#include "platform/ui/focus.h"

namespace sr {

namespace {
// A long stall (a drag of the window, a breakpoint) must not turn into a burst of steps.
constexpr float kMaxFrameSeconds = 0.1f;
// Frames per second without vsync when the display does not say its rate.
constexpr double kDefaultCap = 60.0;

// Sound for the window's lifetime; falls back to silence (one log line) without a device.
struct AudioScope {
  explicit AudioScope(AudioBackend b) { AudioSystem::Init(b); }
  ~AudioScope() { AudioSystem::Shutdown(); }
};

// The desktop icon the launcher shows: installed in the prefix's share/icons, or painted beside
// the executable in a build folder (no build path is compiled in); a window without one is only
// the poorer for it.
void LoadIcon(Window::Options& wo) {
  namespace fs = std::filesystem;
  const std::string name = std::string("icons/hicolor/64x64/apps/") + SR_APP_ID + ".png";
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  std::vector<fs::path> candidates;
  if (!ec) candidates.push_back(exe.parent_path().parent_path() / "share" / name);
  if (!ec) candidates.push_back(exe.parent_path() / "generated-icons" / name.substr(std::string("icons/").size()));
  for (const fs::path& p : candidates) {
    int w = 0, h = 0, channels = 0;
    if (!fs::exists(p, ec)) continue;
    stbi_uc* data = stbi_load(p.string().c_str(), &w, &h, &channels, 4);
    if (!data) continue;
    if (w == h && w > 0) {
      wo.iconRgba.assign(data, data + size_t(w) * size_t(h) * 4);
      wo.iconSide = w;
    }
    stbi_image_free(data);
    if (wo.iconSide > 0) return;
  }
  Log::Debug("window: no icon found");
}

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
// ("window"): one frame of no time runs then, so the course knows to put its pause table up on
// return, and again whenever the window is exposed, so that it is drawn; otherwise none. On
// return the clock restarts, so the time away is not game time. Without vsync a limiter holds
// the frame rate to the cap.
class WindowClock : public FrameClock {
 public:
  WindowClock(Window& window, Renderer& renderer, SceneWatcher* watcher, double cap)
      : window_(window), renderer_(renderer), watcher_(watcher), last_(Clock::now()), started_(last_) {
    if (cap > 0.0) period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cap));
    next_ = last_;
  }

  int64_t frames() const { return frames_; }
  double seconds() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }

  bool Begin(World& world, float& seconds) override {
    for (;;) {
      WindowEvent e;
      while (window_.Poll(e)) {
        switch (e.type) {
          case WindowEvent::Type::Exposed:
            if (suspended_) repaint_ = true;
            break;
          case WindowEvent::Type::Swipe:
            if (!suspended_) world.SwipeScreen(e.travel);
            break;
          case WindowEvent::Type::Quit: return false;
          case WindowEvent::Type::Tap:
            if (!suspended_) world.TapScreen(e.point);
            break;
          case WindowEvent::Type::Back:
            if (!suspended_) {
              world.PressBack();
              world.SetBackHeld(true);
            }
            break;
          case WindowEvent::Type::BackUp: world.SetBackHeld(false); break;
          case WindowEvent::Type::PadPress:
            if (!suspended_) FocusOf(world).Press(e.button);
            break;
          case WindowEvent::Type::PadHeld: FocusOf(world).SetHeld(e.button, e.held && !suspended_); break;
          case WindowEvent::Type::Stick: FocusOf(world).SetStick(e.travel); break;
          case WindowEvent::Type::Pointer: FocusOf(world).PointerUsed(); break;
          case WindowEvent::Type::Resized:
            // A window moved to another display may change its pixels per point as well.
            world.input().screenSize = e.size;
            world.input().pixelRatio = window_.pixelRatio();
            break;
          case WindowEvent::Type::Suspend:
            if (!suspended_) world.Pause("window"), repaint_ = true;
            suspended_ = true;
            break;
          case WindowEvent::Type::Resume:
            if (suspended_) world.Resume("window");
            suspended_ = false;
            last_ = Clock::now();
            next_ = last_;
            break;
        }
      }
      // Saved files are looked at even while the window is in the background: the designer's
      // editor has the focus when they save.
      if (watcher_ && watcher_->Poll()) {
        last_ = Clock::now();
        if (suspended_) repaint_ = true;  // in the background only a due frame draws: show the new scene now
      }
      if (!suspended_) break;
      if (repaint_) {
        repaint_ = false;
        seconds = 0.f;
        return true;
      }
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
    ++frames_;
    if (period_ == Clock::duration::zero()) return;
    // Frames are due on a fixed beat; one that ran late starts the beat again rather than let
    // the next ones hurry to catch up.
    next_ += period_;
    auto now = Clock::now();
    if (next_ < now - period_) next_ = now;
    else std::this_thread::sleep_until(next_);
  }

 private:
  using Clock = std::chrono::steady_clock;
  Window& window_;
  Renderer& renderer_;
  SceneWatcher* watcher_;
  Clock::time_point last_, started_, next_;
  Clock::duration period_{0};  // zero: no limiter (vsync paces the swaps)
  int64_t frames_ = 0;
  bool suspended_ = false;
  bool repaint_ = false;  // suspended: a frame of no time is due (entering, or exposed)
};

int RunWindow(const Options& opt) {
  std::string error;
  // Declared in this order so that the world (and its sound players) goes first.
  std::unique_ptr<AudioScope> audio;
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<World> world;
  Window::Options wo;
  if (opt.width > 0) wo.width = opt.width, wo.height = opt.height;
  else wo.fitScreen = true;
  wo.appId = SR_APP_ID;
  LoadIcon(wo);
  // A limit of our own asks for no vsync, which would round it to the display's rate.
  wo.vsync = opt.maxFps <= 0.f;
  if (!OpenGame(opt, wo, AudioBackend::Device, audio, window, renderer, world, error)) {
    std::fprintf(stderr, "shardrun: %s\n", error.c_str());
    return 1;
  }
  world->input().screenSize = window->drawableSize();
  world->input().pixelRatio = window->pixelRatio();
  std::unique_ptr<SceneWatcher> watcher;
  if (opt.watch) watcher = std::make_unique<SceneWatcher>(*world);
  double cap = opt.maxFps;
  if (cap <= 0.0 && !window->vsync()) cap = window->refreshRate() > 0 ? window->refreshRate() : kDefaultCap;
  Log::Info(cap > 0.0 ? "window: frames held to " + std::to_string(int(std::lround(cap))) + " per second"
                      : std::string("window: frames paced by vsync"));
  WindowClock clock(*window, *renderer, watcher.get(), cap);
  LoopStop stop;
  if (opt.seconds) stop.afterSeconds = double(*opt.seconds);
  RunFrames(*world, clock, stop);
  char line[96];
  std::snprintf(line, sizeof line, "window: %lld frames in %.1f s", static_cast<long long>(clock.frames()),
                clock.seconds());
  Log::Info(line);
  world->Quit();
  return 0;
}

int RunScreenshot(const Options& opt) {
  int width = 0, height = 0;
  DrawableSize(opt, width, height);
  std::string error;
  Window::Options wo;
  wo.width = width;
  wo.height = height;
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
  world->input().screenSize = Vec2(float(width), float(height));
  // Whole frames of the simulated clock up to --seconds, counted as World::Advance counts them.
  int64_t frameUs = std::llround(1e6 / double(opt.fps));
  int64_t totalUs = std::llround(double(opt.seconds.value_or(0.f)) * 1e6);
  int64_t frames = 0;
  for (int64_t t = 0; t + frameUs / 2 < totalUs; t += frameUs) ++frames;
  FixedClock clock(opt.fps, frames);
  RunFrames(*world, clock, LoopStop{});
  renderer->Render(*world, width, height);
  std::vector<uint8_t> rgba;
  if (!renderer->ReadPixels(width, height, rgba)) {
    std::fprintf(stderr, "shardrun: --screenshot: %s: cannot read the picture back\n",
                 BareName(opt.screenshot).c_str());
    return 1;
  }
  // The picture is compressed on a second thread while the renderer and the window close (the
  // software GL driver takes a while to let go): neither waits for the other.
  bool saved = false;
  auto save = [&] { saved = SavePng(opt.screenshot, width, height, rgba, error); };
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
