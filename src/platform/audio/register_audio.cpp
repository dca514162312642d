// Registers this module's component kinds and asset loaders.
#include "platform/audio/audio.h"
#include "platform/core/registry.h"

namespace sr {
void RegisterAudioComponents() {
  Registry::Get().Register<AudioSource>();
  AssetStore::Get().RegisterLoader("sound",
                                   [](const std::string& fullPath, std::string& error) -> std::shared_ptr<Asset> {
                                     return LoadSound(fullPath, error);
                                   });
}
}  // namespace sr
