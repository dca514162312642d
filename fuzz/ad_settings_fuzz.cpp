// The ad networks' settings file (assets/ads/networks.json, or --ads) over arbitrary bytes.
#include <cstdint>

#include "fuzz_input.h"
#include "platform/adnet/ad_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sr::adnet::AdSettings settings = sr::adnet::DefaultAdSettings();
  std::string error;
  (void)sr::adnet::ReadAdSettings(sr::fuzz::AsFile(data, size), settings, error);
  return 0;
}
