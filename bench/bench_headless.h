// A course played headless as the game plays it (the loop of src/app/headless.cpp), timed from
// the start of its first frame to the end of the run: what the real-time factor is measured on.
#pragma once
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/frame_loop.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr {

// The headless clock (60 frames a second, ten simulated minutes at most) with a stopwatch that
// starts at the first frame; `End` is left to a bench that looks at each frame.
class TimedClock : public FixedClock {
 public:
  TimedClock() : FixedClock(60.f, 60 * 600) {}
  bool Begin(World& world, float& seconds) override {
    if (!started_) start_ = std::chrono::steady_clock::now(), started_ = true;
    return FixedClock::Begin(world, seconds);
  }
  // Wall milliseconds since the first frame began.
  double ElapsedMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
  bool started_ = false;
};

// The scene of `opt` loaded headless, offline, with no sound and warnings only, ready for its
// first frame; null, with the reason on stderr, when it cannot be made.
inline std::unique_ptr<World> OpenHeadlessCourse(Options opt) {
  opt.headless = true;
  opt.offline = true;
  Log::SetConsoleLevel(LogLevel::Warn);
  AudioSystem::Init(AudioBackend::Null);
  std::string error;
  auto world = MakeGameWorld(opt, error);
  if (!world || !PrepareRun(*world, opt, error)) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    return nullptr;
  }
  return world;
}

// Plays the world to the end of its run; the wall milliseconds from its first frame.
inline double PlayTimed(World& world, TimedClock& clock) {
  LoopStop stop;
  stop.whenRunIsOver = true;
  RunFrames(world, clock, stop);
  return clock.ElapsedMs();
}

}  // namespace sr
