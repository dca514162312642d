// Registers this module's component kinds and the "picture" asset loader (PNG through stb).
#include <stb/stb_image.h>

#include <cstring>

#include "platform/boot.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

std::shared_ptr<Asset> LoadPicture(const std::string& fullPath, std::string& error) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load(fullPath.c_str(), &w, &h, &channels, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    error = std::string("cannot read picture: ") + (why ? why : "unknown reason");
    return nullptr;
  }
  auto p = std::make_shared<Picture>();
  p->width = w;
  p->height = h;
  p->rgba.assign(data, data + size_t(w) * size_t(h) * 4);
  stbi_image_free(data);
  return p;
}

void RegisterUiComponents() {
  auto& r = Registry::Get();
  r.Register<Canvas>();
  r.Register<RectTransform>();
  r.Register<Image>();
  r.Register<Text>();
  r.Register<Button>();
  AssetStore::Get().RegisterLoader("picture", LoadPicture);
}
}  // namespace sr
