// A run without window or sound on the headless clock: 60 frames per second of game time,
// as fast as the machine goes, ending with one JSON line on stdout.
#include <cmath>
#include <iostream>

#include "app/app.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr {

namespace {
constexpr float kDefaultCapSeconds = 600.f;  // a run that never ends still stops
constexpr int kFps = 60;
}  // namespace

int RunHeadless(const Options& opt) {
  // stdout carries the report only; the log speaks up on stderr for warnings and worse.
  Log::SetConsoleLevel(LogLevel::Warn);
  AudioSystem::Init(AudioBackend::Null);
  Options o = opt;
  o.headless = true;
  std::string error;
  auto world = MakeGameWorld(o, error);
  if (!world) {
    std::cerr << "shardrun: " << error << "\n";
    return 1;
  }
  if (o.autopilot) InstallAutopilot(*world);
  if (!o.replay.empty() && !InstallReplay(*world, o.replay, error)) {
    std::cerr << "shardrun: " << error << "\n";
    return 1;
  }
  if (!o.record.empty()) InstallRecorder(*world, o.record);

  float cap = o.seconds.value_or(kDefaultCapSeconds);
  const int64_t frames = static_cast<int64_t>(std::ceil(static_cast<double>(cap) * kFps));
  for (int64_t i = 0; i < frames; ++i) {
    world->Frame(1.f / kFps);
    if (RunIsOver(*world) || world->app().quitRequested) break;
  }
  std::cout << RunReportJson(*world) << std::endl;
  world->Quit();
  return 0;
}

}  // namespace sr
