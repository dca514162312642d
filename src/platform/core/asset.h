// Assets named by path in scene files ("sounds/glass_1.ogg"): sounds, pictures, animation
// clips, meshes and templates. Each platform module registers a loader for its asset type.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sr {

class Asset {
 public:
  virtual ~Asset() = default;
  std::string path;  // as written in the scene file, relative to the assets folder
};

class AssetStore {
 public:
  // A loader returns null and fills error when the asset cannot be read.
  using Loader = std::function<std::shared_ptr<Asset>(const std::string& fullPath, std::string& error)>;

  static AssetStore& Get();
  // Folders searched in order for a relative asset path (source assets, then generated ones).
  void SetRoot(std::string root) { roots_ = {std::move(root)}; }
  void AddRoot(std::string root) { roots_.push_back(std::move(root)); }
  const std::vector<std::string>& roots() const { return roots_; }
  // Full path of the first root holding `path`, or empty.
  std::string Resolve(const std::string& path) const;
  void RegisterLoader(const std::string& type, Loader loader) { loaders_[type] = std::move(loader); }
  bool HasLoader(const std::string& type) const { return loaders_.count(type) != 0; }
  // Cached by (type, path). Null with error set on failure.
  std::shared_ptr<Asset> Load(const std::string& type, const std::string& path, std::string& error);
  template <class T>
  std::shared_ptr<T> Load(const std::string& type, const std::string& path) {
    std::string err;
    return std::dynamic_pointer_cast<T>(Load(type, path, err));
  }
  // The asset kept under the name, or null: nothing is loaded, and looking takes no memory.
  std::shared_ptr<Asset> Find(std::string_view type, std::string_view path) const;
  // Keeps an asset made in code under a name (generated meshes, test clips).
  void Put(const std::string& type, const std::string& path, std::shared_ptr<Asset> a);
  void Clear() { cache_.clear(); }

 private:
  std::vector<std::string> roots_;
  std::map<std::string, Loader> loaders_;
  // Ordered as (type, path) text; looked up by views, so that a look makes no key.
  struct KeyLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return std::pair<std::string_view, std::string_view>(a.first, a.second) <
             std::pair<std::string_view, std::string_view>(b.first, b.second);
    }
  };
  std::map<std::pair<std::string, std::string>, std::shared_ptr<Asset>, KeyLess> cache_;
};

}  // namespace sr
