// Start-up of a world's platform: the install hooks and initialisation that only the
// executable (src/app/), the tests and the benchmarks call. Game components never see it.
#pragma once
#if !defined(SR_PLATFORM_BOOT)
#error "platform boot header: only the executable's start-up code includes it"
#endif

#include <memory>
#include <string>

namespace sr {

class World;

// Registers the platform's own component kinds (once per process).
// The platform's own kinds: physics, render, UI, audio, animation, effects. Each game
// library has its own Register...Components() next to its components.
void RegisterPlatformComponents();

// render
class Renderer;
class Window;
struct WindowOptions;
// Opens the game window with its GL context; sets SDL's offscreen driver itself when there is
// no display. Null with error on failure.
std::unique_ptr<Window> OpenWindow(const WindowOptions& opt, std::string& error);
// GL renderer: needs a Window's context current on this thread. Null with error on failure.
std::unique_ptr<Renderer> CreateGLRenderer(std::string& error);
// Walks the same draw lists without any GL: headless runs and tests without a context.
std::unique_ptr<Renderer> CreateNullRenderer();
// Registers the render kinds (the camera's among them) and the "mesh" loader.
void RegisterRenderComponents();

// ui
// Installs the UI tap handler on a world (taps over a raycast target never reach the world).
void InstallUi(World& world);
// Registers the UI kinds and the "picture" loader.
void RegisterUiComponents();

}  // namespace sr
