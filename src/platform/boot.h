// Start-up of a world's platform: the install hooks and initialisation that only the
// executable (src/app/), the tests and the benchmarks call. Game components never see it.
#pragma once
#if !defined(SR_PLATFORM_BOOT)
#error "platform boot header: only the executable's start-up code includes it"
#endif

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace sr {

class World;

// Registers the platform's own kinds (once per process): physics, render, UI, audio, animation, effects. Each game
// library has its own Register...Components() next to its components.
void RegisterPlatformComponents();

// audio
enum class AudioBackend {
  Null,      // silent; players still keep time so isPlaying ends when a clip would have
  Device,    // the system's sound device (falls back to Null, with one log line, when none opens)
  Loopback,  // renders into memory on request (tests): deterministic, no device needed
};

// The sound output, owned by the main loop (and tests), not by game components.
namespace AudioSystem {
// Switches the output. Players keep their settings; whatever was sounding stops.
// False when the backend asked for could not open (the system then runs Null).
bool Init(AudioBackend backend);
// Back to Null; frees every backend handle.
void Shutdown();
AudioBackend backend();
// Loopback only: mixes `frames` mono float samples at LoopbackRate(); empty otherwise.
std::vector<float> RenderLoopback(int frames);
constexpr int LoopbackRate() { return 44100; }
// Suspends all output without touching the game's listener pause (window minimised,
// focus lost). Resumes where it was.
void Suspend(bool suspended);
bool suspended();
// Players currently making sound (main clip or one-shots), for tests and the debug overlay.
int ActiveVoices();
}  // namespace AudioSystem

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
// The focus of a gamepad or the keyboard and the course's reticle (platform/ui/focus.h): its
// ticker and its highlight, for the life of the world.
void InstallFocus(World& world);
// Registers the UI kinds and the "picture" loader.
void RegisterUiComponents();
// Pictures are decoded on first draw; `validate` decodes them at load so a broken file is
// refused there, with its name, rather than drawn clear later.
void SetPicturesDecodedOnLoad(bool on);

// physics
// Creates the Bullet-backed physics for a world and installs it (World::SetPhysics).
void InstallPhysics(World& world);
// Whether two layers (0..31) collide (default: all pairs collide). Scene files may set pairs.
// Takes effect for contacts that begin from then on.
void SetLayerCollision(World& world, int layerA, int layerB, bool collide);
// The ray a tap at a normalised screen point (0..1, y down) is picked along. Tests may set
// their own; without one, picking follows the main camera's screen ray (MainCameraRay in
// platform/camera/camera.h), the view the renderer draws. False: no ray (no camera).
using PickRayProvider = std::function<bool(World&, Vec2 point, Vec3& origin, Vec3& dir, float& length)>;
void SetPickRayProvider(World& world, PickRayProvider provider);

}  // namespace sr
