// The game window (SDL2 + an OpenGL 3.3 core context) seen through std and glm types only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/pad.h"

namespace sr {

struct WindowEvent {
  enum class Type {
    Tap,      // mouse click or touch; point is normalised (0..1, y down)
    Back,     // Escape / Android back pressed
    BackUp,   // ... and let go
    Quit,     // window closed
    Resized,  // size is the new drawable size in pixels
    Suspend,  // minimised or focus lost: stop stepping and mute
    Resume,   // shown again with focus
    Swipe,    // a horizontal drag let go: point where it began, travel to where it ended
    Exposed,  // part of the window must be drawn again (another window moved off it)
    // A gamepad (the last one used of any plugged in) or the keys standing for one:
    PadPress,  // `button` went down (A, B, Start, a d-pad direction, Tab, ...)
    PadHeld,   // a direction went down (`held` true) or up: the d-pad or an arrow/WASD key
    Stick,     // the left stick moved: `travel` is where it stands, -1..1 each way (y down)
    Pointer,   // the mouse moved or a finger touched: pointer play again
  };
  Type type = Type::Quit;
  Vec2 point{0.f};
  Vec2 size{0.f};
  Vec2 travel{0.f};  // Swipe: normalised (x right, y down); Stick: the stick
  PadButton button = PadButton::A;
  bool held = false;
};

struct WindowOptions {
  std::string title = "shardrun";
  int width = 1280, height = 720;  // points (pixels where the desktop does not scale)
  // The first window of a game: 16:9 and at most about 80 % of the screen's usable area (what
  // task bars leave), width x height only when the screen cannot be asked.
  bool fitScreen = false;
  // The desktop's name for the game (X11 window class, Wayland app id), as the launcher entry's
  // StartupWMClass says; empty: SDL's own.
  std::string appId;
  // The game's icon for the task bar and the title bar: RGBA rows, top first, iconSide pixels
  // square; empty: none.
  std::vector<uint8_t> iconRgba;
  int iconSide = 0;
  // No display to open on: a window that would be shown fails at once with a message rather
  // than open on SDL's offscreen driver. Hidden windows (screenshots, tests) always open.
  bool hidden = false;  // screenshots and tests: never shown
  bool resizable = true;
  bool vsync = true;
  // Called on the opening thread once the GL driver is loaded, before the window and its
  // context are made: the moment to start work on other threads. Loading the driver is
  // mostly the dynamic linker mapping and relocating, which a busy second thread slows down.
  std::function<void()> driverLoaded;
};

// Opened by the start-up code (platform/boot.h: OpenWindow).
class Window {
 public:
  using Options = WindowOptions;
  ~Window();

  // Next pending event; false when there is none. F11 and Alt+Enter toggle fullscreen here
  // and come back as Resized.
  bool Poll(WindowEvent& e);
  void Swap();
  // Fills the back buffer with one colour (a blank first frame).
  void Clear(Color c);
  // Waits until the GL has finished every command given so far.
  void Finish();
  void SetFullscreen(bool on);
  bool fullscreen() const;
  Vec2 drawableSize() const;  // pixels
  float pixelRatio() const;   // drawable pixels per point of the window (1 where the desktop does not scale)
  // Whether a swap waits for the display (vsync took), and the display's refresh rate in Hz
  // (0 when it does not say).
  bool vsync() const;
  int refreshRate() const;
  // "4.5 (Core Profile) Mesa ..." of the context.
  std::string glVersion() const;

 private:
  friend std::unique_ptr<Window> OpenWindow(const WindowOptions& opt, std::string& error);
  Window();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether a press let go `travel` (normalised) away from where it began, in a window of this
// many points, was a swipe: far enough sideways (6 % of the width) and mostly sideways.
// Anything else was a tap, delivered at the press.
bool IsSwipe(Vec2 travel, Vec2 windowPoints);

// Writes tightly packed RGBA rows, top row first. False with error on failure.
bool SavePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace sr
