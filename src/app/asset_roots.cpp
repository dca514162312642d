// The search for the asset folders, from the running executable's own location.
#include "app/asset_roots.h"

#include "platform/core/asset.h"

#ifndef SR_DATA_FROM_BIN
#define SR_DATA_FROM_BIN "../share/shardrun"
#endif

namespace sr {

namespace fs = std::filesystem;

namespace {

bool HasScenes(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir / "scenes", ec);
}

}  // namespace

std::vector<std::string> FindAssetRoots(const fs::path& exeDir, const std::vector<std::string>& builtIn) {
  // The generated sounds and pictures are installed among the hand-made assets: one root.
  fs::path installed = (exeDir / SR_DATA_FROM_BIN).lexically_normal();
  if (HasScenes(installed)) return {installed.string()};

  std::error_code ec;
  fs::path carried = exeDir / "assets";
  if (HasScenes(carried)) {
    std::vector<std::string> roots{carried.string()};
    if (fs::is_directory(exeDir / "generated-assets", ec)) roots.push_back((exeDir / "generated-assets").string());
    return roots;
  }

  for (const auto& r : builtIn)
    if (HasScenes(r)) return builtIn;
  return {};
}

void SetUpAssetRoots(const std::string& assetDir) {
  AssetStore& store = AssetStore::Get();
  // The compiled-in roots are the store's first ones; remember them before they are replaced.
  static const std::vector<std::string> builtIn = store.roots();
  if (!assetDir.empty()) {
    store.SetRoot(assetDir);
    return;
  }
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  std::vector<std::string> roots = FindAssetRoots(exe.parent_path(), builtIn);
  if (roots.empty()) return;
  store.SetRoot(roots[0]);
  for (size_t i = 1; i < roots.size(); ++i) store.AddRoot(roots[i]);
}

}  // namespace sr
