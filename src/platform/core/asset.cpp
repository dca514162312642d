#include "platform/core/asset.h"

#include <filesystem>

#include "platform/services/quote.h"

namespace sr {

// No roots to begin with: the game points the store at its folders at start, and programs
// run inside the build tree are given the checkout's (tests/support/build_tree_assets.cpp).
AssetStore& AssetStore::Get() {
  static AssetStore store;
  return store;
}

std::string AssetStore::Resolve(const std::string& path) const {
  namespace fs = std::filesystem;
  if (fs::path(path).is_absolute()) return fs::exists(path) ? path : std::string();
  for (const auto& r : roots_) {
    fs::path full = fs::path(r) / path;
    // Passing ec keeps a root that cannot be read from throwing: it counts as a miss and the next
    // root is tried.
    std::error_code ec;
    if (fs::is_regular_file(full, ec)) return full.string();
  }
  return {};
}

std::shared_ptr<Asset> AssetStore::Find(std::string_view type, std::string_view path) const {
  auto it = cache_.find(std::pair<std::string_view, std::string_view>(type, path));
  return it != cache_.end() ? it->second : nullptr;
}

std::shared_ptr<Asset> AssetStore::Load(const std::string& type, const std::string& path, std::string& error) {
  if (auto cached = Find(type, path)) return cached;
  auto loader = loaders_.find(type);
  if (loader == loaders_.end()) {
    error = "no loader for asset type " + QuoteName(type);
    return nullptr;
  }
  // Path names from scene files stay inside the asset folders.
  if (path.find("..") != std::string::npos) {
    error = "asset path " + QuoteName(path) + " leaves the asset folder";
    return nullptr;
  }
  std::string full = Resolve(path);
  if (full.empty()) {
    error = "asset " + QuoteName(path) + " not found";
    return nullptr;
  }
  auto a = loader->second(full, error);
  if (!a) {
    if (error.empty()) error = "asset " + QuoteName(path) + " could not be read";
    return nullptr;
  }
  a->path = path;
  cache_[std::make_pair(type, path)] = a;
  return a;
}

void AssetStore::Put(const std::string& type, const std::string& path, std::shared_ptr<Asset> a) {
  if (a) a->path = path;
  cache_[std::make_pair(type, path)] = std::move(a);
}

}  // namespace sr
