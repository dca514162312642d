// Registers this module's component kinds and the "mesh" asset loader.
#include "platform/boot.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"

namespace sr {
std::shared_ptr<Asset> LoadObjMesh(const std::string& path, std::string& error);

void RegisterRenderComponents() {
  auto& r = Registry::Get();
  r.Register<Camera>();
  r.Register<MeshRenderer>();
  r.Register<Light>();
  AssetStore::Get().RegisterLoader("mesh", LoadObjMesh);
}
}  // namespace sr
