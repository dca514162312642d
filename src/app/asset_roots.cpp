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

fs::path InstalledAssetDir(const fs::path& exeDir) { return (exeDir / SR_DATA_FROM_BIN).lexically_normal(); }

std::vector<std::string> FindAssetRoots(const fs::path& exeDir, const std::vector<std::string>& builtIn) {
  // The generated sounds and pictures are installed among the hand-made assets: one root.
  fs::path installed = InstalledAssetDir(exeDir);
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

bool SetUpAssetRoots(const std::string& assetDir, std::string& error) {
  AssetStore& store = AssetStore::Get();
  // Roots the store was given before (inside the build tree only); remember them before they
  // are replaced, as this runs again for each world.
  static const std::vector<std::string> builtIn = store.roots();
  if (!assetDir.empty()) {
    store.SetRoot(assetDir);
    return true;
  }
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    if (!store.roots().empty()) return true;
    error = "cannot tell where the game's executable is (" + ec.message() +
            "), so not where its assets are: " + "pass --asset-dir";
    return false;
  }
  std::vector<std::string> roots = FindAssetRoots(exe.parent_path(), builtIn);
  if (roots.empty()) {
    // Folders the caller chose itself stand (the web page's preloaded ones).
    if (!store.roots().empty()) return true;
    error = "no game assets in " + InstalledAssetDir(exe.parent_path()).string() +
            " (it has no scenes folder): reinstall the game, or pass --asset-dir";
    return false;
  }
  store.SetRoot(roots[0]);
  for (size_t i = 1; i < roots.size(); ++i) store.AddRoot(roots[i]);
  return true;
}

}  // namespace sr
