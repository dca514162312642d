// The browser's entry point (web build only): the page's frame callback drives World::Frame,
// as the desktop loop does, with no thread and no blocking wait.
//
// The page passes its query as arguments: ?scene=course_01&autopilot&seed=3. A few functions
// are exported for the page and its smoke test: preferences by key, the run's report, and
// where a whole pane stands on the screen.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/frame_loop.h"
#include "platform/boot.h"
#include "platform/audio/audio.h"
#include "platform/core/asset.h"
#include "platform/core/world.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/scenefile/scenefile.h"
#include "platform/services/prefs.h"
#include "platform/ui/focus.h"

namespace sr {
namespace {

// A hidden tab or a long garbage collection must not turn into a burst of steps.
constexpr float kMaxFrameSeconds = 0.1f;

struct WebGame {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<World> world;
  double last = 0.0;  // milliseconds, the page's clock
  bool suspended = false;
  int64_t frames = 0;
  bool waitingShown = false;  // the page shows that a course waits for its data
};

WebGame* game = nullptr;

void Frame(void*) {
  WebGame& g = *game;
  WindowEvent e;
  while (g.window->Poll(e)) {
    switch (e.type) {
      case WindowEvent::Type::Tap:
        if (!g.suspended) g.world->TapScreen(e.point);
        break;
      case WindowEvent::Type::Swipe:
        if (!g.suspended) g.world->SwipeScreen(e.travel);
        break;
      case WindowEvent::Type::Back:
        if (!g.suspended) {
          g.world->PressBack();
          g.world->SetBackHeld(true);
        }
        break;
      case WindowEvent::Type::BackUp: g.world->SetBackHeld(false); break;
      // A gamepad through the page's Gamepad API, or the keyboard standing in for one.
      case WindowEvent::Type::PadPress:
        if (!g.suspended) FocusOf(*g.world).Press(e.button);
        break;
      case WindowEvent::Type::PadHeld: FocusOf(*g.world).SetHeld(e.button, e.held && !g.suspended); break;
      case WindowEvent::Type::Stick: FocusOf(*g.world).SetStick(e.travel); break;
      case WindowEvent::Type::Pointer: FocusOf(*g.world).PointerUsed(); break;
      case WindowEvent::Type::Resized: g.world->input().screenSize = e.size; break;
      case WindowEvent::Type::Suspend:
        g.suspended = true;
        AudioSystem::Suspend(true);
        break;
      case WindowEvent::Type::Resume:
        g.suspended = false;
        AudioSystem::Suspend(false);
        g.last = emscripten_get_now();
        break;
      case WindowEvent::Type::Exposed: break;  // every animation frame draws anyway
      case WindowEvent::Type::Quit: break;     // a tab is closed by the browser, never by the game
    }
  }
  double now = emscripten_get_now();
  float dt = float((now - g.last) / 1000.0);
  g.last = now;
  if (g.suspended) return;
  g.world->Frame(std::clamp(dt, 0.f, kMaxFrameSeconds));
  Vec2 size = g.window->drawableSize();
  g.world->input().screenSize = size;
  g.renderer->Render(*g.world, int(size.x), int(size.y));
  g.window->Swap();
  ++g.frames;
  if (g.frames == 1)
    EM_ASM({
      if (Module.srFirstFrame) Module.srFirstFrame();
      Module.srFetchLater();
    });
  bool waiting = g.world->scenes().waiting();
  if (waiting != g.waitingShown) {
    g.waitingShown = waiting;
    EM_ASM(
        {
          if (Module.srWaiting) Module.srWaiting($0);
        },
        waiting);
  }
}

// A scene is here when its file is: the data fetched after the first frame is written in one
// go. Once that data has come or failed, a scene is not waited for (a name that is in neither
// part fails to load with its own error).
bool SceneArrived(const std::string& name) {
  if (!AssetStore::Get().Resolve("scenes/" + name + ".json").empty()) return true;
  if (EM_ASM_INT({ return Module.srLaterSettled() ? 1 : 0; }) == 0) return false;
  SetScenesOnTheirWay({});
  return true;
}

// The scenes the page fetches after the first frame, as its data packer listed them.
std::vector<std::string> ScenesOnTheirWay() {
  std::vector<std::string> names;
  if (EM_ASM_INT({ return Module.srLaterSettled() ? 1 : 0; }) != 0) return names;
  std::ifstream in("/later-scenes.txt");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

}  // namespace
}  // namespace sr

extern "C" {

EMSCRIPTEN_KEEPALIVE void sr_web_pref_set(const char* key, const char* value) {
  if (sr::game) sr::game->world->prefs().SetString(key, value);
}

EMSCRIPTEN_KEEPALIVE const char* sr_web_pref_get(const char* key) {
  static std::string value;
  value = sr::game ? sr::game->world->prefs().GetString(key, "") : "";
  return value.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* sr_web_report() {
  static std::string report;
  report = sr::game ? sr::RunReportJson(*sr::game->world) : "{}";
  return report.c_str();
}

// The drawable the game draws to, "W H" in pixels: the viewport times the pixel ratio.
EMSCRIPTEN_KEEPALIVE const char* sr_web_screen() {
  static std::string out;
  out.clear();
  if (!sr::game) return out.c_str();
  sr::Vec2 s = sr::game->world->input().screenSize;
  out = std::to_string(int(s.x)) + " " + std::to_string(int(s.y));
  return out.c_str();
}

// Where a player would tap the button with that scene id, as "x y" in 0..1 (y down), or "".
EMSCRIPTEN_KEEPALIVE const char* sr_web_button_point(const char* id) {
  static std::string out;
  out.clear();
  sr::Vec2 p;
  if (!sr::game || !sr::ButtonCentre(*sr::game->world, id, p)) return out.c_str();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f %.4f", double(p.x), double(p.y));
  out = buf;
  return out.c_str();
}

// The shards of broken glass now in the world.
EMSCRIPTEN_KEEPALIVE int sr_web_shards() {
  if (!sr::game) return 0;
  int n = 0;
  for (auto& o : sr::game->world->objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    auto* m = o->GetComponent<sr::MeshRenderer>();
    if (m && m->enabled() && m->glass && m->mesh) ++n;
  }
  return n;
}

// The nearest whole pane in view, as "x y" in 0..1 (y down), or "" when none is.
EMSCRIPTEN_KEEPALIVE const char* sr_web_pane_point() {
  static std::string out;
  out.clear();
  if (!sr::game) return out.c_str();
  sr::World& w = *sr::game->world;
  sr::Camera* cam = sr::Camera::Main(w);
  if (!cam) return out.c_str();
  sr::Vec2 screen = w.input().screenSize;
  float aspect = screen.y > 0.f ? screen.x / screen.y : 16.f / 9.f;
  sr::Vec3 eye = cam->transform().position();
  float best = 1e30f;
  for (auto& o : w.objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    auto* m = o->GetComponent<sr::MeshRenderer>();
    if (!m || !m->enabled() || !m->glass || m->mesh) continue;
    sr::Vec3 p = o->transform().position();
    sr::Vec3 s = cam->WorldToScreen(p, aspect);
    if (s.z <= 0.f || s.x < 0.1f || s.x > 0.9f || s.y < 0.15f || s.y > 0.9f) continue;
    float d = glm::length(p - eye);
    if (d < 1.f || d >= best) continue;
    best = d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f %.4f", double(s.x), double(s.y));
    out = buf;
  }
  return out.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  sr::Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scene" && i + 1 < argc) opt.scene = argv[++i];
    else if (a == "--seed" && i + 1 < argc) opt.seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--autopilot") opt.autopilot = true;
    else if (a == "--offline") opt.offline = true;
    else if (a == "--answer" && i + 1 < argc) opt.answer = argv[++i];
    else std::fprintf(stderr, "shardrun: ignoring the page argument \"%s\"\n", a.c_str());
  }
  // The page preloads the hand-made and the generated assets at these two folders (what the
  // menu needs; the rest joins them after the first frame).
  sr::AssetStore::Get().SetRoot("/assets");
  sr::AssetStore::Get().AddRoot("/generated-assets");

  sr::SetScenesOnTheirWay(sr::ScenesOnTheirWay());
  auto* g = new sr::WebGame();
  std::string error;
  sr::Window::Options wo;
  wo.width = std::max(1, EM_ASM_INT({ return window.innerWidth; }));
  wo.height = std::max(1, EM_ASM_INT({ return window.innerHeight; }));
  // Browsers keep sound off until the first click; the page resumes it then.
  sr::AudioSystem::Init(sr::AudioBackend::Device);
  g->window = sr::OpenWindow(wo, error);
  if (g->window) g->renderer = sr::CreateGLRenderer(error);
  if (g->renderer) g->world = sr::MakeGameWorld(opt, error);
  if (!g->world) {
    std::fprintf(stderr, "shardrun: %s\n", error.c_str());
    EM_ASM(
        {
          if (Module.srFailed) Module.srFailed(UTF8ToString($0));
        },
        error.c_str());
    return 1;
  }
  if (!sr::PrepareRun(*g->world, opt, error)) {
    std::fprintf(stderr, "shardrun: %s\n", error.c_str());
    return 1;
  }
  g->world->scenes().SetArrived(sr::SceneArrived);
  g->world->input().screenSize = g->window->drawableSize();
  g->last = emscripten_get_now();
  sr::game = g;
  emscripten_set_main_loop_arg(sr::Frame, nullptr, 0, 0);
  return 0;
}
