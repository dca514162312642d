// The SDL2 window with its OpenGL context, and event translation into WindowEvents.
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include "platform/render/backend/gles3.h"
#endif
// LoadGl in both builds (the browser's links GL in and answers yes at once).
#include "platform/render/backend/gl_library.h"
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "platform/boot.h"
#include "platform/services/quote.h"
#include "platform/services/regular_file.h"
#include "platform/render/backend/sdl_library.h"
#include "platform/render/window.h"
#include "platform/services/log.h"

namespace sr {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool fullscreen = false;
  bool suspended = false;
  bool vsync = false;
  std::deque<WindowEvent> pending;
  // The press a drag may grow out of: the left mouse button or the first finger down.
  bool pressing = false;
  bool byFinger = false;
  SDL_FingerID finger = 0;
  Vec2 pressedAt{0.f};
  // Gamepads by joystick instance id, each with its left stick; the last one used speaks.
  struct Pad {
    SDL_GameController* controller = nullptr;
    Vec2 stick{0.f};
  };
  std::map<SDL_JoystickID, Pad> pads;
  SDL_JoystickID activePad = -1;
  Vec2 reportedStick{0.f};
  bool pointerShown = true;  // the last input came from the mouse or a finger
  ~Impl() {
    for (auto& [id, pad] : pads) SDL_GameControllerClose(pad.controller);
  }
};

namespace {
constexpr float kSwipeShare = 0.06f;    // of the window's width
constexpr float kSwipeSideways = 1.5f;  // horizontal travel at least this times the vertical
// A stick past this share of its travel counts as used: it makes its pad the one that speaks.
constexpr float kStickUsed = 0.3f;

std::optional<PadButton> PadButtonOf(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::Right;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::Next;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::Previous;
    default: return std::nullopt;
  }
}

// Arrows and W A S D are directions; Enter and Space are A.
std::optional<PadButton> KeyButtonOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_UP:
    case SDLK_w: return PadButton::Up;
    case SDLK_DOWN:
    case SDLK_s: return PadButton::Down;
    case SDLK_LEFT:
    case SDLK_a: return PadButton::Left;
    case SDLK_RIGHT:
    case SDLK_d: return PadButton::Right;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE: return PadButton::A;
    default: return std::nullopt;
  }
}
}  // namespace

bool IsSwipe(Vec2 travel, Vec2 windowPoints) {
  const float dx = std::abs(travel.x) * windowPoints.x, dy = std::abs(travel.y) * windowPoints.y;
  return std::abs(travel.x) >= kSwipeShare && dx >= kSwipeSideways * dy;
}

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() {
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
}

std::unique_ptr<Window> OpenWindow(const WindowOptions& opt, std::string& error) {
  // With no display at all, SDL would try X11 and fail; its offscreen driver renders through
  // EGL without one.
#ifndef __EMSCRIPTEN__
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
    // A game nobody can see would run forever: say so and stop instead.
    if (!opt.hidden) {
      error =
          "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
          "shardrun --headless plays without one";
      return nullptr;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  // The task bar matches the window to its launcher entry by this name.
  if (!opt.appId.empty()) {
    setenv("SDL_VIDEO_X11_WMCLASS", opt.appId.c_str(), 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", opt.appId.c_str(), 0);
  }
#endif
  if (!LoadSdl(error) || !LoadGl(error)) return nullptr;
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Gamepads come and go as they are plugged in: each arrives as an event, those already
  // there too. A machine without them plays on without. SDL would drop their input while no
  // window has the keyboard focus, as a browser page's canvas has none until clicked; the game
  // ignores presses while it is in the background itself.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) Log::Info(std::string("no gamepads: ") + SDL_GetError());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start video: ") + SDL_GetError() +
            (opt.hidden ? "" : "; shardrun --headless plays without a display");
    return nullptr;
  }
  // The GL driver stays loaded for the life of the process (one extra reference, taken once):
  // reloading it for every window buys nothing, and unloading it at the last window makes
  // what the driver still holds look leaked to the leak checker.
  static const bool driverPinned = SDL_GL_LoadLibrary(nullptr) == 0;
  (void)driverPinned;
  if (opt.driverLoaded) opt.driverLoaded();
  std::unique_ptr<Window> w(new Window());
  // SR_GL_ES=1 asks for the phones' GLES 3.0 first, to check the renderer stays within it.
#ifdef __EMSCRIPTEN__
  const bool es = true;  // the browser's canvas speaks WebGL2, that is GLES 3.0, only
#else
  bool es = std::getenv("SR_GL_ES") && std::string(std::getenv("SR_GL_ES")) == "1";
#endif
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= opt.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (opt.resizable) flags |= SDL_WINDOW_RESIZABLE;
  int width = opt.width, height = opt.height;
  SDL_Rect usable;
  if (opt.fitScreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // The title bar and the frame come on top of this, hence the margin.
    width = std::min(usable.w * 4 / 5, usable.h * 4 / 5 * 16 / 9);
    height = width * 9 / 16;
  }
  w->impl_->window = SDL_CreateWindow(opt.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      std::max(1, width), std::max(1, height), flags);
  if (!w->impl_->window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  const int side = opt.iconSide;
  if (side > 0 && opt.iconRgba.size() >= size_t(side) * size_t(side) * 4) {
    // SDL copies the pixels: the surface only lends them for the call.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(opt.iconRgba.data()), side, side, 32,
                                                           side * 4, SDL_PIXELFORMAT_ABGR8888);
    if (icon) {
      SDL_SetWindowIcon(w->impl_->window, icon);
      SDL_FreeSurface(icon);
    }
  }
  w->impl_->context = SDL_GL_CreateContext(w->impl_->window);
  if (!w->impl_->context) {
    // A GLES 3.0 context serves where desktop GL 3.3 is missing (phones, some drivers).
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    w->impl_->context = SDL_GL_CreateContext(w->impl_->window);
  }
  if (!w->impl_->context) {
    error = std::string("cannot create an OpenGL 3.3 or GLES 3.0 context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->impl_->window, w->impl_->context);
  if (SDL_GL_SetSwapInterval(opt.vsync ? 1 : 0) != 0 && opt.vsync)
    Log::Debug(std::string("no vsync: ") + SDL_GetError());
  w->impl_->vsync = opt.vsync && SDL_GL_GetSwapInterval() != 0;
  return w;
}

bool Window::Poll(WindowEvent& out) {
  SDL_Event e;
  while (impl_->pending.empty() && SDL_PollEvent(&e)) {
    auto push = [&](WindowEvent::Type t, Vec2 p = Vec2(0.f)) {
      WindowEvent we;
      we.type = t;
      we.point = p;
      we.size = drawableSize();
      impl_->pending.push_back(we);
    };
    auto mousePoint = [&](int x, int y) {
      int ww = 1, wh = 1;
      SDL_GetWindowSize(impl_->window, &ww, &wh);
      return Vec2(float(x) / float(std::max(1, ww)), float(y) / float(std::max(1, wh)));
    };
    // The press ends: far enough sideways, it was a swipe.
    auto letGo = [&](Vec2 at) {
      impl_->pressing = false;
      Vec2 travel = at - impl_->pressedAt;
      int ww = 1, wh = 1;
      SDL_GetWindowSize(impl_->window, &ww, &wh);
      if (!IsSwipe(travel, Vec2(float(ww), float(wh)))) return;
      WindowEvent we;
      we.type = WindowEvent::Type::Swipe;
      we.point = impl_->pressedAt;
      we.travel = travel;
      we.size = drawableSize();
      impl_->pending.push_back(we);
    };
    auto pad = [&](WindowEvent::Type t, PadButton b, bool held = false) {
      WindowEvent we;
      we.type = t;
      we.button = b;
      we.held = held;
      we.size = drawableSize();
      impl_->pending.push_back(we);
      impl_->pointerShown = false;
    };
    auto pointer = [&] {
      if (impl_->pointerShown) return;
      impl_->pointerShown = true;
      push(WindowEvent::Type::Pointer);
    };
    // The stick of the pad that speaks, when it moved.
    auto stick = [&] {
      auto it = impl_->pads.find(impl_->activePad);
      Vec2 s = it == impl_->pads.end() ? Vec2(0.f) : it->second.stick;
      if (s == impl_->reportedStick) return;
      impl_->reportedStick = s;
      WindowEvent we;
      we.type = WindowEvent::Type::Stick;
      we.travel = s;
      we.size = drawableSize();
      impl_->pending.push_back(we);
      if (s != Vec2(0.f)) impl_->pointerShown = false;
    };
    auto suspend = [&](bool on) {
      if (impl_->suspended == on) return;
      impl_->suspended = on;
      push(on ? WindowEvent::Type::Suspend : WindowEvent::Type::Resume);
    };
    switch (e.type) {
      case SDL_QUIT: push(WindowEvent::Type::Quit); break;
      case SDL_MOUSEMOTION:
        // A pointer parked under the window sends none; one moved by hand does.
        if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.xrel != 0 || e.motion.yrel != 0)) pointer();
        break;
      case SDL_MOUSEBUTTONDOWN:
        pointer();
        if (e.button.button == SDL_BUTTON_LEFT) {
          Vec2 p = mousePoint(e.button.x, e.button.y);
          push(WindowEvent::Type::Tap, p);
          if (!impl_->pressing) impl_->pressing = true, impl_->byFinger = false, impl_->pressedAt = p;
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && impl_->pressing && !impl_->byFinger)
          letGo(mousePoint(e.button.x, e.button.y));
        break;
      case SDL_FINGERDOWN:
        pointer();
        push(WindowEvent::Type::Tap, Vec2(e.tfinger.x, e.tfinger.y));
        if (!impl_->pressing)
          impl_->pressing = true, impl_->byFinger = true, impl_->finger = e.tfinger.fingerId,
          impl_->pressedAt = Vec2(e.tfinger.x, e.tfinger.y);
        break;
      case SDL_FINGERUP:
        if (impl_->pressing && impl_->byFinger && e.tfinger.fingerId == impl_->finger)
          letGo(Vec2(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) push(WindowEvent::Type::BackUp);
        else if (auto b = KeyButtonOf(e.key.keysym.sym); b && IsDirection(*b)) pad(WindowEvent::Type::PadHeld, *b);
        break;
      case SDL_KEYDOWN: {
        SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) {
          if (!e.key.repeat) push(WindowEvent::Type::Back);
        } else if (k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))) {
          if (!e.key.repeat) {
            SetFullscreen(!impl_->fullscreen);
            push(WindowEvent::Type::Resized);
          }
        } else if (k == SDLK_TAB) {
          // Held, Tab steps on at the keyboard's own repeat rate.
          pad(WindowEvent::Type::PadPress, (e.key.keysym.mod & KMOD_SHIFT) ? PadButton::Previous : PadButton::Next);
        } else if (auto b = KeyButtonOf(k); b && !(e.key.keysym.mod & (KMOD_ALT | KMOD_CTRL | KMOD_GUI))) {
          if (!e.key.repeat) {
            pad(WindowEvent::Type::PadPress, *b);
            if (IsDirection(*b)) pad(WindowEvent::Type::PadHeld, *b, true);
          }
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
          SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
          if (impl_->pads.count(id)) {
            SDL_GameControllerClose(c);  // told twice (SDL reports the pads there at start-up)
            break;
          }
          impl_->pads[id].controller = c;
          const char* name = SDL_GameControllerName(c);
          Log::Info("gamepad connected: " + EscapeText(name ? name : "unnamed"));
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = impl_->pads.find(e.cdevice.which); it != impl_->pads.end()) {
          SDL_GameControllerClose(it->second.controller);
          impl_->pads.erase(it);
          Log::Info("gamepad disconnected");
          stick();  // the pad that spoke went: its stick is let go
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (auto b = PadButtonOf(e.cbutton.button); b && impl_->pads.count(e.cbutton.which)) {
          const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
          if (down && impl_->activePad != e.cbutton.which) {
            impl_->activePad = e.cbutton.which;
            stick();
          }
          if (down) pad(WindowEvent::Type::PadPress, *b);
          if (IsDirection(*b)) pad(WindowEvent::Type::PadHeld, *b, down);
        }
        break;
      case SDL_CONTROLLERAXISMOTION: {
        auto it = impl_->pads.find(e.caxis.which);
        if (it == impl_->pads.end()) break;
        const float v = std::clamp(float(e.caxis.value) / 32767.f, -1.f, 1.f);
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) it->second.stick.x = v;
        else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) it->second.stick.y = v;
        else break;
        if (glm::length(it->second.stick) >= kStickUsed) impl_->activePad = e.caxis.which;
        if (impl_->activePad == e.caxis.which) stick();
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED: push(WindowEvent::Type::Resized); break;
          case SDL_WINDOWEVENT_EXPOSED: push(WindowEvent::Type::Exposed); break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
          case SDL_WINDOWEVENT_FOCUS_LOST: suspend(true); break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!(SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MINIMIZED)) suspend(false);
            break;
          default: break;
        }
        break;
      default: break;
    }
  }
  if (impl_->pending.empty()) return false;
  out = impl_->pending.front();
  impl_->pending.pop_front();
  return true;
}

void Window::Swap() { SDL_GL_SwapWindow(impl_->window); }

bool Window::vsync() const { return impl_->vsync; }

int Window::refreshRate() const {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(impl_->window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return std::max(0, mode.refresh_rate);
}

void Window::Clear(Color c) {
  glClearColor(c.r, c.g, c.b, c.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Window::Finish() { glFinish(); }

void Window::SetFullscreen(bool on) {
  if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) impl_->fullscreen = on;
  else Log::Warn(std::string("fullscreen switch failed: ") + SDL_GetError());
}

bool Window::fullscreen() const { return impl_->fullscreen; }

Vec2 Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return Vec2(float(w), float(h));
}

float Window::pixelRatio() const {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  SDL_GL_GetDrawableSize(impl_->window, &pw, &ph);
  return w > 0 && pw > 0 ? float(pw) / float(w) : 1.f;
}

std::string Window::glVersion() const {
  const GLubyte* v = glGetString(GL_VERSION);
  return v ? reinterpret_cast<const char*>(v) : "";
}

bool SavePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) {
    error = "no picture to save";
    return false;
  }
  // Every row written as it is: the library's default tries all five filters on each row, which
  // made a 1280x720 screenshot three times as slow to write for half a percent less file. A
  // short search for repeats halves the rest of the time for a file a fifth of a percent larger.
  // Opened by us: only a regular file is written, so a FIFO there cannot hold the exit.
  RegularFile out = RegularFile::OpenToWrite(path, error);
  if (!out.ok()) return false;
  struct Sink {
    RegularFile* file;
    bool ok = true;
  } sink{&out};
  const int filter = stbi_write_force_png_filter;
  stbi_write_force_png_filter = 0;
  const int level = stbi_write_png_compression_level;
  stbi_write_png_compression_level = 2;
  const bool encoded = stbi_write_png_to_func(
                           [](void* context, void* data, int size) {
                             auto* s = static_cast<Sink*>(context);
                             s->ok = s->ok && s->file->WriteAll(static_cast<const char*>(data), size_t(size));
                           },
                           &sink, width, height, 4, rgba.data(), width * 4) != 0;
  stbi_write_force_png_filter = filter;
  stbi_write_png_compression_level = level;
  if (!encoded || !sink.ok) {
    error = BareName(path) + ": cannot write the picture";
    return false;
  }
  return true;
}

}  // namespace sr
