// Replay files (--replay) over arbitrary bytes: read them, then run a few steps so the taps
// they hold are handed over.
#include <cstdint>

#include "app/app.h"
#include "fuzz_input.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    sr::Log::SetConsoleLevel(sr::LogLevel::Error);
    return true;
  }();
  (void)quiet;
  sr::World world;
  std::string error;
  if (sr::InstallReplay(world, sr::fuzz::AsFile(data, size), error))
    for (int i = 0; i < 3; ++i) world.onBeforeFixedStep(world);
  return 0;
}
