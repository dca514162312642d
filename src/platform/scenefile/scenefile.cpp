// The JSON scene loader. Every file is built into objects outside the world, collecting its
// problems; only a clean build is then moved into the world, as one batch, so a refused file
// never leaves half a scene behind and a good one is built once.
#include "platform/scenefile/scenefile.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/core/backend/json_text.h"
#include "platform/scenefile/backend/scene_builder.h"

namespace sr {
namespace scenefile {

std::map<std::string, InlineAssetReader>& InlineReaders() {
  static std::map<std::string, InlineAssetReader> r;
  return r;
}
LayerCollisionHook& LayerHook() {
  static LayerCollisionHook h;
  return h;
}
}  // namespace scenefile

using namespace scenefile;

namespace {
// While a large scene file is read, built and its document let go, the C library's cache of
// small freed blocks is off. A document of a hundred thousand objects is millions of small
// blocks, and letting them go through that cache spent about a tenth of the load merging them
// again; with it off they merge as they go. Shipped courses (a third of a megabyte at most) load as
// before, as does everything else.
class LargeFileBlocks {
 public:
  explicit LargeFileBlocks(const std::string& path) {
#if defined(__GLIBC__)
    std::error_code ec;
    auto bytes = std::filesystem::file_size(path, ec);
    if (ec || bytes < kLargeBytes) return;
    if (depth_++ == 0) mallopt(M_MXFAST, 0);
    on_ = true;
#else
    (void)path;
#endif
  }
  ~LargeFileBlocks() {
    if (!on_) return;
#if defined(__GLIBC__)
    if (--depth_ == 0) mallopt(M_MXFAST, kDefaultFast);
#endif
  }
  LargeFileBlocks(const LargeFileBlocks&) = delete;
  LargeFileBlocks& operator=(const LargeFileBlocks&) = delete;

 private:
#if defined(__GLIBC__)
  static constexpr std::uintmax_t kLargeBytes = 1u << 20;
  static constexpr int kDefaultFast = int(64 * sizeof(std::size_t) / 4);  // the library's own default
  static inline int depth_ = 0;
#endif
  bool on_ = false;
};
}  // namespace

namespace {
// The templates named by a component's fields, counted once per reference.
void CollectTemplates(const Component& c, std::vector<const Template*>& order, std::map<const Template*, int>& refs) {
  const ComponentKind* kind = c.kind();
  if (!kind) return;
  auto& mutableC = const_cast<Component&>(c);
  for (const FieldInfo& f : kind->fields) {
    if (f.type != FieldType::Asset || f.refKind != "template" || !f.getAsset) continue;
    void* at = f.at(mutableC);
    size_t n = f.list ? f.size(at) : 1;
    for (size_t i = 0; i < n; ++i) {
      auto a = f.getAsset(f.list ? f.element(at, i) : at);
      auto* t = dynamic_cast<const Template*>(a.get());
      if (t && refs[t]++ == 0) order.push_back(t);
    }
  }
}

// Each template the world's objects name (and those that templates name), once: its
// components do at load what their copies would otherwise do at every copy during play.
void PrepareTemplates(World& world) {
  std::vector<const Template*> order;
  std::map<const Template*, int> refs;
  for (const auto& o : world.objects())
    for (const auto& c : o->components()) CollectTemplates(*c, order, refs);
  for (size_t i = 0; i < order.size(); ++i)  // grows as templates name templates
    for (const auto& o : order[i]->objects)
      for (const auto& c : o->components()) CollectTemplates(*c, order, refs);
  for (const Template* t : order)
    for (const auto& o : t->objects)
      for (const auto& c : o->components())
        if (const ComponentKind* kind = c->kind())
          for (const auto& prepare : kind->prepares) prepare(*c, refs[t]);
  // An object of the scene left inactive (a crate's broken version) wakes during play, as a
  // copy would: it is made ready once, for itself.
  for (const auto& o : world.objects())
    if (!o->activeInHierarchy())
      for (const auto& c : o->components())
        if (const ComponentKind* kind = c->kind())
          for (const auto& prepare : kind->prepares) prepare(*c, 1);
  world.ReserveForPlay(world.objects().size());
}
}  // namespace

bool LoadSceneFile(World& world, const std::string& path, std::vector<std::string>& problems) {
  LargeFileBlocks blocks(path);
  json doc;
  if (!ParseFile(path, doc, problems)) return false;
  Builder b(path, problems);
  if (!b.Run(doc)) return false;
  b.Commit(world);
  PrepareTemplates(world);
  return true;
}

namespace {
// The checks of ValidateSceneFile, with the stamps of the pieces the file uses.
std::vector<std::string> ValidateWithStamps(const std::string& path, Stamps& stamps) {
  std::vector<std::string> problems;
  json doc;
  if (!ParseFile(path, doc, problems)) return problems;
  Builder dry(path, problems);
  dry.Run(doc);
  stamps = dry.stamps();
  return problems;
}
}  // namespace

std::vector<std::string> ValidateSceneFile(const std::string& path) {
  Stamps stamps;
  return ValidateWithStamps(path, stamps);
}

bool LooksLikeSceneFile(const std::string& path) {
  json doc;
  std::string error;
  if (!ReadJsonFile(path, doc, error)) return true;
  return doc.is_object() && (doc.contains("objects") || doc.contains("templates") || doc.contains("uses"));
}

bool IsValidSceneName(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  for (char ch : name) {
    bool ok =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
    if (!ok) return false;
  }
  return true;
}

std::string FindSceneFile(const std::string& name) {
  if (!IsValidSceneName(name)) return {};
  return AssetStore::Get().Resolve("scenes/" + name + ".json");
}

namespace {
std::vector<std::string>& OnTheirWay() {
  static std::vector<std::string> names;
  return names;
}
}  // namespace

void SetScenesOnTheirWay(std::vector<std::string> names) { OnTheirWay() = std::move(names); }

bool SceneIsKnown(const std::string& name) {
  if (!IsValidSceneName(name)) return false;
  const std::vector<std::string>& coming = OnTheirWay();
  return std::find(coming.begin(), coming.end(), name) != coming.end() || !FindSceneFile(name).empty();
}

namespace {
// The scene file for a scene name, or false with `error`.
bool ResolveScene(const std::string& name, std::string& path, std::string& error) {
  if (!IsValidSceneName(name)) {
    error = "scene name " + Quote(name) + " is not a scene name (letters, digits, '_' and '-')";
    return false;
  }
  path = FindSceneFile(name);
  if (path.empty()) {
    error = "no scene " + Quote(name) + " (scenes/" + name + ".json in no asset folder)";
    return false;
  }
  return true;
}

std::string JoinProblems(const std::vector<std::string>& problems) {
  std::string out;
  for (auto& p : problems) out += (out.empty() ? "" : "\n") + p;
  return out;
}
}  // namespace

namespace {
// A scene built by its check and not yet in any world: the load that follows commits it, so
// a load reads, checks and builds its file once.
struct StagedScene {
  explicit StagedScene(const std::string& p) : blocks(p), path(p) {}
  LargeFileBlocks blocks;  // first: held until the document below has gone
  std::string path;
  json doc;
  std::vector<std::string> problems;  // outlives the builder, which writes to it
  std::unique_ptr<Builder> builder;
};

// What the scene checks of one world found good. A file that passed is not checked again until
// it, or a piece it uses, changes on disk.
struct CheckedScenes {
  std::map<std::string, Stamps> passed;  // the file's path -> its stamps and its pieces'
  bool keepStaged = false;               // only where a loader shares the record
  std::unique_ptr<StagedScene> staged;   // the last scene checked, built
};

bool PassedAsItIs(const CheckedScenes& checked, const std::string& path) {
  auto it = checked.passed.find(path);
  return it != checked.passed.end() && StillFresh(it->second);
}

SceneManager::Loader MakeLoader(std::shared_ptr<CheckedScenes> checked) {
  return [checked](World& world, const std::string& name, std::string& error) {
    std::string path;
    if (!ResolveScene(name, path, error)) return false;
    std::unique_ptr<StagedScene> staged = std::move(checked->staged);
    // Built by its check and the file unchanged since: that build joins the world.
    if (staged && staged->path == path && PassedAsItIs(*checked, path)) {
      staged->builder->Commit(world);
      PrepareTemplates(world);
      return true;
    }
    staged.reset();
    std::vector<std::string> problems;
    if (LoadSceneFile(world, path, problems)) return true;
    // It passed once, but something it names has gone since (an asset): check it again next time.
    checked->passed.erase(path);
    error = JoinProblems(problems);
    return false;
  };
}

SceneManager::Checker MakeChecker(std::shared_ptr<CheckedScenes> checked) {
  return [checked](const std::string& name, std::string& error) {
    std::string path;
    if (!ResolveScene(name, path, error)) return false;
    if (PassedAsItIs(*checked, path)) return true;
    checked->staged.reset();
    // Stamped before reading: a change made while the file is read shows up next time.
    auto own = StampOf(path);
    auto staged = std::make_unique<StagedScene>(path);
    Stamps stamps;
    if (ParseFile(path, staged->doc, staged->problems)) {
      staged->builder = std::make_unique<Builder>(path, staged->problems);
      staged->builder->Run(staged->doc);
      stamps = staged->builder->stamps();
    }
    if (staged->problems.empty()) {
      if (own) {
        stamps.emplace_back(path, *own);
        checked->passed[path] = std::move(stamps);
        if (checked->keepStaged) checked->staged = std::move(staged);
      }
      return true;
    }
    checked->passed.erase(path);
    error = JoinProblems(staged->problems);
    return false;
  };
}
}  // namespace

SceneManager::Loader SceneFileLoader() { return MakeLoader(std::make_shared<CheckedScenes>()); }

SceneManager::Checker SceneFileChecker() { return MakeChecker(std::make_shared<CheckedScenes>()); }

bool InstallSceneFiles(World& world, std::string& error) {
  // One record shared by the check and the load that follows it.
  auto checked = std::make_shared<CheckedScenes>();
  checked->keepStaged = true;
  world.scenes().SetLoader(MakeLoader(checked));
  world.scenes().SetChecker(MakeChecker(checked));
  std::string list = AssetStore::Get().Resolve("scenes/build.json");
  if (list.empty()) return true;
  std::vector<std::string> names;
  std::string start;
  if (!ReadBuildList(list, names, start, error)) return false;
  world.scenes().SetBuildList(std::move(names));
  world.scenes().SetStartScene(std::move(start));
  return true;
}

void RegisterInlineAssetReader(const std::string& assetType, InlineAssetReader reader) {
  InlineReaders()[assetType] = std::move(reader);
}

void SetLayerCollisionHook(LayerCollisionHook hook) { LayerHook() = std::move(hook); }

}  // namespace sr
