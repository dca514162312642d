// A run without window or sound on the headless clock: --fps frames per second of
// simulated time (60 by default), as fast as the machine goes, ending with one JSON line.
#include <cmath>
#include <iostream>

#include "app/app.h"
#include "app/frame_loop.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr {

namespace {
constexpr float kDefaultCapSeconds = 600.f;  // a run that never ends still stops
}  // namespace

int RunHeadless(const Options& opt) {
  // stdout carries the report only; the log speaks up on stderr for warnings and worse.
  Log::SetConsoleLevel(LogLevel::Warn);
  AudioSystem::Init(AudioBackend::Null);
  Options o = opt;
  o.headless = true;
  std::string error;
  auto world = MakeGameWorld(o, error);
  if (!world || !PrepareRun(*world, o, error)) {
    std::cerr << "shardrun: " << error << "\n";
    return 1;
  }
  double cap = double(o.seconds.value_or(kDefaultCapSeconds));
  FixedClock clock(o.fps, static_cast<int64_t>(std::ceil(cap * double(o.fps))));
  LoopStop stop;
  stop.whenRunIsOver = true;
  RunFrames(*world, clock, stop);
  std::cout << RunReportJson(*world) << std::endl;
  world->Quit();
  return 0;
}

}  // namespace sr
