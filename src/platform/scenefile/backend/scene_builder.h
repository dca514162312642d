// What the files of the scene loader share: the parsed file's pieces and templates, and the
// builder that turns one file into objects outside any world.
#pragma once
#include "platform/backend_only.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/backend/field_codec.h"
#include "platform/core/world.h"
#include "platform/scenefile/scenefile.h"
#include "platform/services/quote.h"

namespace sr {
namespace scenefile {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// The readers and the hook the game installs, kept for every file read.
std::map<std::string, InlineAssetReader>& InlineReaders();
LayerCollisionHook& LayerHook();

inline std::string Quote(const std::string& s) { return QuoteName(s); }

inline std::string Describe(const json& v) { return DescribeJson(v); }
inline std::optional<float> AsFloat(const json& v) { return JsonFloat(v); }
inline std::optional<int> AsInt(const json& v) { return JsonInt(v); }
inline std::optional<Vec3> AsVec3(const json& v) { return JsonVec3(v); }

struct Settings {
  std::optional<float> fixedDeltaTime;
  std::optional<Vec3> gravity;
  struct Pair {
    int a, b;
    bool collide;
  };
  std::vector<Pair> layerCollisions;
};

constexpr int kMaxLayer = 31;
// Pieces using pieces, and instances inside templates, nest at most this deep.
constexpr int kMaxNesting = 8;
// Instances copying instances could multiply without end before a ring is found.
constexpr size_t kMaxObjectsPerFile = 200000;

// When a file was last seen as it is: a file that changed is read again.
struct Stamp {
  fs::file_time_type time{};
  std::uintmax_t size = 0;
  bool operator==(const Stamp&) const = default;
};
std::optional<Stamp> StampOf(const std::string& path);
using Stamps = std::vector<std::pair<std::string, Stamp>>;
bool StillFresh(const Stamps& stamps);

struct TemplateTable;
// A template as a file wrote it, where it can be named from.
struct TemplateEntry {
  const json* objects = nullptr;        // its object list, objects[0] the root
  std::shared_ptr<Template> built;      // the copy-ready template for "#id" fields
  const TemplateTable* home = nullptr;  // names inside the template resolve against this
  std::string file;
  // A required reference the template leaves for each instance to fill ("object \"x\": Kind:
  // Field"); such a template is placed by instance entries only, never copied as it is.
  std::string open;
};
struct TemplateTable {
  std::map<std::string, TemplateEntry> byName;
};

// A shared piece: a file of templates that scenes and other pieces name in "uses". Checked
// once and kept until it, or a piece it uses, changes on disk.
struct Piece {
  json doc;
  std::shared_ptr<TemplateTable> table;
  std::vector<std::shared_ptr<const Piece>> uses;  // keeps the tables the entries point into
  Stamps stamps;                                   // this file and every piece under it
  std::vector<std::string> problems;
};
// `path` is the piece as the asset folders name it; `key` its canonical path.
std::shared_ptr<const Piece> GetPiece(const std::string& path, const std::string& key,
                                      const std::vector<std::string>& using_);

std::string CanonicalPath(const std::string& path);
// Far deeper than any course needs; transform walks up and down the tree recurse this far.
constexpr int kMaxHierarchyDepth = 256;
// Templates naming templates naming templates...: their release recurses this far.
constexpr int kMaxTemplateDepth = 64;

// One file being built outside any world; a clean build of a scene is then committed into one.
class Builder {
 public:
  Builder(std::string file, std::vector<std::string>& problems) : file_(std::move(file)), problems_(problems) {}
  // `using_` holds the pieces that led here, outermost first.
  void SetUsing(std::vector<std::string> chain) { using_ = std::move(chain); }
  const std::shared_ptr<TemplateTable>& table() const { return table_; }
  std::vector<std::shared_ptr<const Piece>>& uses() { return uses_; }
  Stamps& stamps() { return stamps_; }
  ~Builder() {
    // Templates may point at each other; break every link so nothing outlives the build
    // unless a component of the world holds it.
    if (failed_)
      for (auto& [id, t] : templates_) t->objects.clear();
  }

  bool Run(const json& doc);
  // After a Run without problems: the file's settings, then its objects and their components
  // join the world as one batch (Awake for all, then OnEnable), in the order the file made them.
  void Commit(World& world);
  void MarkFailed() { failed_ = true; }

 private:
  // Where names in a value resolve: the file itself (prefix "") or inside an instance
  // ("hud/"), with "#id" names from the file that wrote the value.
  struct Scope {
    std::string prefix;
    const TemplateTable* home = nullptr;
  };
  struct Override {
    const json* components;  // {"Kind": {"Field": value}}
    Scope scope;             // the file that wrote the override
  };
  struct Obj {
    const json* j = nullptr;
    std::string id;
    std::string label;  // as problems name it: "rig", or "pane_broken/glass" inside a template
    GameObject* obj = nullptr;
    int parent = -1;
    Scope scope;               // for the object's own values
    std::string parentPrefix;  // for its "parent": outside the copy for an instance's root
    std::vector<Override> overrides;
    // Inside a copy, the object's id in its template: what it answers to at run time, as a
    // copied template's objects do (the path "hud/pause" is for the file's own references).
    std::string localId;
  };
  struct Group {
    std::string prefix;      // "" for the scene, "TEMPLATE/" inside a template
    std::string templateId;  // empty for the scene
    std::vector<Obj> objs;
    std::map<std::string, size_t> byId;
    std::vector<std::unique_ptr<GameObject>> owned;  // objects outside the world
  };
  struct PendingRef {
    Group* group;
    std::string prefix;
    std::string path;
    std::string id;
    std::function<std::string(GameObject&)> resolve;
  };
  // Reads field values on behalf of one group (the scene or a template).
  struct Reader : FieldReader {
    Builder& b;
    Group& g;
    const Scope& scope;
    Reader(Builder& builder, Group& group, const Scope& s) : b(builder), g(group), scope(s) {}
    void Problem(const std::string& path, const std::string& message) override {
      if (!b.LeaveOpen(g, path, message)) b.Problem(path, message);
    }
    void Reference(const std::string& path, const std::string& id,
                   std::function<std::string(GameObject&)> resolve) override {
      b.pending_.push_back({&g, scope.prefix, path, id, std::move(resolve)});
    }
    void Asset(const FieldInfo& f, void* elem, const std::string& name, const std::string& path) override {
      b.SetAsset(g, scope, f, elem, name, path);
    }
  };

  // An empty required reference inside a template is for its instances to fill.
  bool LeaveOpen(const Group& g, const std::string& where, const std::string& msg) {
    if (g.templateId.empty() || msg != kRequiredEmpty) return false;
    std::string& open = table_->byName[g.templateId].open;
    if (open.empty()) open = where;
    return true;
  }
  static constexpr const char* kRequiredEmpty = "required reference is empty";
  void Problem(const std::string& where, const std::string& msg) {
    problems_.push_back(BareName(file_) + ": " + (where.empty() ? "" : where + ": ") + msg);
  }
  static std::string ObjWhere(const std::string& label) { return "object " + Quote(label); }

  void ReadSettings(const json& s);
  void ApplySettings(World& world);
  void ReadClips(const json& clips);
  void BuildGroup(Group& g, const json& objects);
  void ReadUses(const json& uses);
  void AddObjects(Group& g, const json& objects, const Scope& scope);
  void AddObject(Group& g, Obj o, const std::string& defaultName);
  void AddInstance(Group& g, const json& entry, const Scope& scope, int depth);
  void ReadObjectKeys(Group& g, size_t oi);
  void LinkParents(Group& g);
  void CheckParentChains(Group& g);
  void BuildComponents(Group& g, size_t oi);
  void SetAsset(Group& g, const Scope& scope, const FieldInfo& f, void* elem, const std::string& name,
                const std::string& where);
  void ResolveRefs();
  void RunChecks(Group& g);
  void FindTemplateCycles();

  std::string file_;
  std::vector<std::string>& problems_;
  bool failed_ = false;
  Settings settings_;
  std::map<std::string, const json*> clips_;
  std::map<std::string, std::shared_ptr<Asset>> inlineAssets_;
  std::map<std::string, std::shared_ptr<Template>> templates_;
  std::map<std::string, std::set<std::string>> templateLinks_;  // template -> templates it names
  std::vector<std::unique_ptr<Group>> groups_;
  std::vector<PendingRef> pending_;
  Group* scene_ = nullptr;         // the file's own objects, committed into a world
  std::vector<GameObject*> kept_;  // its objects marked "keep": true
  std::vector<std::pair<Group*, size_t>> componentOwners_;
  // Every template this file can name: its own and those of the pieces it uses.
  std::shared_ptr<TemplateTable> table_ = std::make_shared<TemplateTable>();
  std::vector<std::string> using_;
  std::vector<std::shared_ptr<const Piece>> uses_;
  Stamps stamps_;
  std::deque<json> instanceRoots_;
  std::vector<std::pair<std::string, const TemplateEntry*>> templateCopies_;  // "#id" values
  void CheckOpenCopies() {
    for (auto& [where, e] : templateCopies_)
      if (!e->open.empty())
        Problem(where, "template " + Quote(e->built->path) + " leaves " + e->open +
                           " for its instances to fill; place it with an instance entry");
  }  // an instance's root: the template's, with the entry's keys
  size_t objectCount_ = 0;
};

// Every way the text can fail (unreadable, too large, malformed, too deep, a number out of
// range) becomes one problem naming the file and the position.
bool ParseFile(const std::string& path, json& doc, std::vector<std::string>& problems);

}  // namespace scenefile
}  // namespace sr
