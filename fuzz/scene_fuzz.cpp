// The scene loader's checks (what `shardrun validate` runs) over arbitrary bytes.
#include <cstdint>

#include "app/app.h"
#include "app/asset_roots.h"
#include "fuzz_input.h"
#include "platform/scenefile/scenefile.h"
#include "platform/services/log.h"

// Each input becomes an in-memory file, and only one that LooksLikeSceneFile accepts goes on to
// validation, whose result is dropped. Logging, component types and asset roots are set up once,
// on the first input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    sr::Log::SetConsoleLevel(sr::LogLevel::Error);
    sr::RegisterAllComponents();
    std::string error;
    sr::SetUpAssetRoots("", error);
    return true;
  }();
  (void)ready;
  std::string path = sr::fuzz::AsFile(data, size);
  if (sr::LooksLikeSceneFile(path)) (void)sr::ValidateSceneFile(path);
  return 0;
}
