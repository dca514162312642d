// Included first by every header under a module's backend/ folder. Only the platform's own
// libraries, the executable's start-up code, the tests and the benchmarks are built with
// SR_PLATFORM_BACKEND, so a game component that reaches for a backend fails to compile.
#pragma once
#if !defined(SR_PLATFORM_BACKEND)
#error "platform backend header: game code includes the module's public header instead"
#endif
