// Registers this module's component kinds and asset loaders.
#include <fstream>
#include <sstream>

#include "platform/anim/animation.h"
#include "platform/core/registry.h"

namespace sr {
// Makes both animation components known to the registry and installs the loader for "animclip"
// assets, the kind that Animation's clips field asks for.
void RegisterAnimComponents() {
  auto& r = Registry::Get();
  r.Register<Animation>();
  r.Register<Tween>();
  AssetStore::Get().RegisterLoader("animclip", [](const std::string& fullPath, std::string& error) -> std::shared_ptr<Asset> {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
      error = fullPath + ": cannot open the clip file";
      return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto clip = ParseAnimationClip(text.str(), fullPath, error);
    if (clip && clip->name.empty()) {
      size_t slash = fullPath.find_last_of("/\\");
      std::string file = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
      // Only the last extension is cut: "anim/slide_in.json" gives "slide_in" and "a.b.json" gives
      // "a.b". A file without a dot keeps its whole name.
      clip->name = file.substr(0, file.rfind('.'));
    }
    return clip;
  });
}
}  // namespace sr
