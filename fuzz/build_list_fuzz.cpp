// The build list reader (scenes/build.json) over arbitrary bytes.
#include <cstdint>

#include "fuzz_input.h"
#include "platform/scenefile/scenefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> names;
  std::string start, error;
  (void)sr::ReadBuildList(sr::fuzz::AsFile(data, size), names, start, error);
  return 0;
}
