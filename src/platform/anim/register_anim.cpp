// Registers this module's component kinds and asset loaders.
#include "platform/anim/animation.h"
#include "platform/core/backend/json_text.h"
#include "platform/core/registry.h"

namespace sr {
void RegisterAnimComponents() {
  auto& r = Registry::Get();
  r.Register<Animation>();
  r.Register<Tween>();
  AssetStore::Get().RegisterLoader(
      "animclip", [](const std::string& fullPath, std::string& error) -> std::shared_ptr<Asset> {
        // A clip file is read as a settings file is: a regular file of bounded size.
        std::string text;
        if (!ReadLimitedText(fullPath, text, error)) return nullptr;
        auto clip = ParseAnimationClip(text, fullPath, error);
        if (clip && clip->name.empty()) {
          size_t slash = fullPath.find_last_of("/\\");
          std::string file = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
          clip->name = file.substr(0, file.rfind('.'));
        }
        return clip;
      });
}
}  // namespace sr
