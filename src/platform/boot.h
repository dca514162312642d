// Start-up of a world's platform: the install hooks and initialisation that only the
// executable (src/app/), the tests and the benchmarks call. Game components never see it.
#pragma once
#if !defined(SR_PLATFORM_BOOT)
#error "platform boot header: only the executable's start-up code includes it"
#endif

namespace sr {

class World;

// Registers the platform's own component kinds (once per process).
// The platform's own kinds: physics, render, UI, audio, animation, effects. Each game
// library has its own Register...Components() next to its components.
void RegisterPlatformComponents();

}  // namespace sr
