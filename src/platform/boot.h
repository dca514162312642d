// Start-up of a world's platform: the install hooks and initialisation that only the
// executable (src/app/), the tests and the benchmarks call. Game components never see it.
#pragma once
#if !defined(SR_PLATFORM_BOOT)
#error "platform boot header: only the executable's start-up code includes it"
#endif

#include <functional>

#include "platform/core/math.h"

namespace sr {

class World;

// Registers the platform's own component kinds (once per process).
// The platform's own kinds: physics, render, UI, audio, animation, effects. Each game
// library has its own Register...Components() next to its components.
void RegisterPlatformComponents();

// physics
// Creates the Bullet-backed physics for a world and installs it (World::SetPhysics).
void InstallPhysics(World& world);
// Whether two layers (0..31) collide (default: all pairs collide). Scene files may set pairs.
// Takes effect for contacts that begin from then on.
void SetLayerCollision(World& world, int layerA, int layerB, bool collide);
// The ray a tap at a normalised screen point (0..1, y down) is picked along. The app may set
// one that asks its renderer's camera; without one, picking uses the first enabled component
// of kind "Camera" on an active object (its "fieldOfView", "farClip"), looking along the
// object's +z with its +y up, and the aspect of Input::screenSize. False: no ray (no camera).
using PickRayProvider = std::function<bool(World&, Vec2 point, Vec3& origin, Vec3& dir, float& length)>;
void SetPickRayProvider(World& world, PickRayProvider provider);

}  // namespace sr
