// The JSON scene loader. Every file is built into objects outside the world, collecting its
// problems; only a clean build is then moved into the world, as one batch, so a refused file
// never leaves half a scene behind and a good one is built once.
#include "platform/scenefile/scenefile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "platform/core/backend/field_codec.h"
#include "platform/core/backend/json_text.h"
#include "platform/services/quote.h"
#include "platform/core/registry.h"
#include "platform/services/log.h"

namespace sr {
namespace {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

std::map<std::string, InlineAssetReader>& InlineReaders() {
  static std::map<std::string, InlineAssetReader> r;
  return r;
}
LayerCollisionHook& LayerHook() {
  static LayerCollisionHook h;
  return h;
}

std::string Quote(const std::string& s) { return QuoteName(s); }

std::string Describe(const json& v) { return DescribeJson(v); }
// A value as the file wrote it, quoted and escaped; lists and objects by their kind only, so
// nothing deep is turned back into text.
std::string Shown(const json& v) {
  if (v.is_string()) return Quote(v.get<std::string>());
  if (v.is_structured()) return v.type_name();
  return v.dump();
}
std::optional<float> AsFloat(const json& v) { return JsonFloat(v); }
std::optional<int> AsInt(const json& v) { return JsonInt(v); }
std::optional<Vec3> AsVec3(const json& v) { return JsonVec3(v); }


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
std::optional<Stamp> StampOf(const std::string& path) {
  std::error_code timeError, sizeError;
  Stamp s{fs::last_write_time(path, timeError), fs::file_size(path, sizeError)};
  if (timeError || sizeError) return std::nullopt;
  return s;
}
using Stamps = std::vector<std::pair<std::string, Stamp>>;
bool StillFresh(const Stamps& stamps) {
  for (auto& [path, stamp] : stamps) {
    auto now = StampOf(path);
    if (!now || !(*now == stamp)) return false;
  }
  return true;
}

struct TemplateTable;
// A template as a file wrote it, where it can be named from.
struct TemplateEntry {
  const json* objects = nullptr;       // its object list, objects[0] the root
  std::shared_ptr<Template> built;     // the copy-ready template for "#id" fields
  const TemplateTable* home = nullptr; // names inside the template resolve against this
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
std::shared_ptr<const Piece> GetPiece(const std::string& path, const std::string& key, const std::vector<std::string>& using_);

std::string CanonicalPath(const std::string& path) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(path, ec);
  return ec ? path : c.string();
}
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
    std::string prefix;             // "" for the scene, "TEMPLATE/" inside a template
    std::string templateId;         // empty for the scene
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
    void Reference(const std::string& path, const std::string& id, std::function<std::string(GameObject&)> resolve) override {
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
  Group* scene_ = nullptr;           // the file's own objects, committed into a world
  std::vector<GameObject*> kept_;    // its objects marked "keep": true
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

bool Builder::Run(const json& doc) {
  size_t before = problems_.size();
  if (!doc.is_object()) {
    Problem("", "a scene file holds one JSON object, got " + Describe(doc));
    return false;
  }
  static const std::set<std::string> kTop = {"name", "settings", "objects", "templates", "clips", "uses"};
  for (auto& [k, v] : doc.items())
    if (!kTop.count(k)) Problem("", "unknown top-level key " + Quote(k));
  if (doc.contains("name") && !doc["name"].is_string()) Problem("name", "expected string, got " + Describe(doc["name"]));
  if (doc.contains("settings")) ReadSettings(doc["settings"]);
  if (doc.contains("clips")) ReadClips(doc["clips"]);
  if (doc.contains("uses")) ReadUses(doc["uses"]);

  // Templates first, as empty shells, so that "#id" resolves from anywhere in the file.
  static const json kEmpty = json::array();
  const json* tpls = &kEmpty;
  if (doc.contains("templates")) {
    if (doc["templates"].is_array()) {
      tpls = &doc["templates"];
    } else {
      Problem("templates", "expected a list of templates, got " + Describe(doc["templates"]));
    }
  }
  std::vector<std::pair<std::string, const json*>> tplObjects;
  size_t ti = 0;
  for (auto& t : *tpls) {
    std::string where = "template #" + std::to_string(ti++);
    if (!t.is_object() || !t.contains("id") || !t["id"].is_string() || t["id"].get<std::string>().empty()) {
      Problem(where, "a template needs a string \"id\"");
      continue;
    }
    std::string id = t["id"].get<std::string>();
    where = "template " + Quote(id);
    for (auto& [k, v] : t.items())
      if (k != "id" && k != "objects") Problem(where, "unknown key " + Quote(k));
    if (templates_.count(id)) {
      Problem(where, "duplicate template id");
      continue;
    }
    if (auto used = table_->byName.find(id); used != table_->byName.end()) {
      Problem(where, "a template of this id comes from " + BareName(used->second.file) + " already");
      continue;
    }
    if (!t.contains("objects") || !t["objects"].is_array() || t["objects"].empty()) {
      Problem(where, "a template needs a non-empty \"objects\" list (objects[0] is its root)");
      continue;
    }
    if (t["objects"][0].is_object() && t["objects"][0].contains("template")) {
      Problem(where, "the root of a template is an object of its own, not an instance");
      continue;
    }
    templates_[id] = std::make_shared<Template>();
    templates_[id]->path = "#" + id;
    tplObjects.emplace_back(id, &t["objects"]);
    table_->byName[id] = {&t["objects"], templates_[id], table_.get(), file_, {}};
  }

  for (auto& [id, objs] : tplObjects) {
    auto g = std::make_unique<Group>();
    g->prefix = id + "/";
    g->templateId = id;
    BuildGroup(*g, *objs);
    // The template owns its objects from now on, root first.
    auto& tpl = *templates_[id];
    for (auto& o : g->owned) tpl.objects.push_back(std::move(o));
    g->owned.clear();
    groups_.push_back(std::move(g));
  }
  {
    auto g = std::make_unique<Group>();
    if (doc.contains("objects")) {
      if (doc["objects"].is_array())
        BuildGroup(*g, doc["objects"]);
      else
        Problem("objects", "expected a list of objects, got " + Describe(doc["objects"]));
    }
    scene_ = g.get();
    groups_.push_back(std::move(g));
  }
  ResolveRefs();
  // A template's checks first: what they find is left for its instances, as an empty required
  // reference is, and makes the template one that cannot be copied as it is.
  for (auto& g : groups_)
    if (!g->templateId.empty()) RunChecks(*g);
  CheckOpenCopies();
  for (auto& g : groups_)
    if (g->templateId.empty()) RunChecks(*g);
  FindTemplateCycles();

  bool ok = problems_.size() == before;
  if (!ok) failed_ = true;
  return ok;
}

void Builder::Commit(World& world) {
  if (failed_ || !scene_) return;
  ApplySettings(world);
  world.BeginBatch();
  for (auto& o : scene_->owned) world.AdoptObject(std::move(o));
  scene_->owned.clear();
  for (GameObject* o : kept_) world.DontDestroyOnLoad(*o);
  world.EndBatch();
}

// "uses": ["prefabs/hud.json"]: the pieces' templates are named here as if they were this
// file's own. A refused piece refuses this file too, its own lines first.
void Builder::ReadUses(const json& uses) {
  if (!uses.is_array()) {
    Problem("uses", "expected a list of piece files, got " + Describe(uses));
    return;
  }
  for (auto& u : uses) {
    if (!u.is_string() || u.get<std::string>().empty()) {
      Problem("uses", "expected a piece file path, got " + Describe(u));
      continue;
    }
    std::string name = u.get<std::string>();
    std::string where = "uses: " + Quote(name);
    if (name.find("..") != std::string::npos || fs::path(name).is_absolute()) {
      Problem(where, "a piece path stays inside the asset folders (no \"..\", not absolute)");
      continue;
    }
    std::string found = AssetStore::Get().Resolve(name);
    if (found.empty()) {
      Problem(where, "no such piece in the asset folders");
      continue;
    }
    std::string path = CanonicalPath(found);
    std::vector<std::string> chain = using_;
    chain.push_back(CanonicalPath(file_));
    if (std::find(chain.begin(), chain.end(), path) != chain.end()) {
      std::string ring;
      for (auto i = std::find(chain.begin(), chain.end(), path); i != chain.end(); ++i) ring += BareName(*i) + " -> ";
      Problem(where, "pieces use each other in a ring: " + ring + BareName(path));
      continue;
    }
    if (static_cast<int>(chain.size()) > kMaxNesting) {
      Problem(where, "pieces use pieces deeper than " + std::to_string(kMaxNesting));
      continue;
    }
    std::shared_ptr<const Piece> piece = GetPiece(found, path, chain);
    for (auto& [p, st] : piece->stamps) stamps_.emplace_back(p, st);
    if (!piece->problems.empty()) {
      for (auto& line : piece->problems) problems_.push_back(line);
      Problem(where, "the piece is refused");
      continue;
    }
    uses_.push_back(piece);
    for (auto& [id, e] : piece->table->byName) {
      auto [at, added] = table_->byName.emplace(id, e);
      // The same piece reached along two paths brings the same template twice.
      if (!added && at->second.built != e.built)
        Problem(where, "template " + Quote(id) + " comes from " + BareName(at->second.file) + " and " + BareName(e.file));
    }
  }
}

void Builder::ReadSettings(const json& s) {
  if (!s.is_object()) {
    Problem("settings", "expected an object, got " + Describe(s));
    return;
  }
  for (auto& [k, v] : s.items()) {
    std::string where = "settings: " + BareName(k);
    if (k == "fixedDeltaTime") {
      auto f = AsFloat(v);
      if (!f || !(*f > 0.f) || *f > 1.f)
        Problem(where, "expected seconds per physics step (0 < value <= 1), got " + Describe(v));
      else
        settings_.fixedDeltaTime = f;
    } else if (k == "gravity") {
      auto g = AsVec3(v);
      if (!g)
        Problem(where, "expected vector [x, y, z], got " + Describe(v));
      else
        settings_.gravity = g;
    } else if (k == "layerCollisions") {
      if (!v.is_array()) {
        Problem(where, "expected a list of [layerA, layerB, collide], got " + Describe(v));
        continue;
      }
      size_t i = 0;
      for (auto& p : v) {
        bool ok = p.is_array() && p.size() == 3 && AsInt(p[0]) && AsInt(p[1]) && p[2].is_boolean();
        if (ok) {
          int a = *AsInt(p[0]), b = *AsInt(p[1]);
          if (a < 0 || a > kMaxLayer || b < 0 || b > kMaxLayer) {
            Problem(where + ": " + std::to_string(i), "layers run from 0 to " + std::to_string(kMaxLayer));
          } else {
            settings_.layerCollisions.push_back({a, b, p[2].get<bool>()});
          }
        } else {
          Problem(where + ": " + std::to_string(i), "expected [layerA, layerB, collide], got " + Describe(p));
        }
        ++i;
      }
    } else {
      Problem("settings", "unknown setting " + Quote(k));
    }
  }
}

void Builder::ApplySettings(World& world) {
  if (settings_.fixedDeltaTime) world.time().fixedDeltaTime = *settings_.fixedDeltaTime;
  if (settings_.gravity && world.physics()) world.physics()->SetGravity(*settings_.gravity);
  if (LayerHook())
    for (auto& p : settings_.layerCollisions) LayerHook()(world, p.a, p.b, p.collide);
}

void Builder::ReadClips(const json& clips) {
  if (!clips.is_array()) {
    Problem("clips", "expected a list of animation clips, got " + Describe(clips));
    return;
  }
  size_t i = 0;
  for (auto& c : clips) {
    if (!c.is_object() || !c.contains("id") || !c["id"].is_string() || c["id"].get<std::string>().empty()) {
      Problem("clip #" + std::to_string(i), "an inline clip needs a string \"id\"");
    } else {
      std::string id = c["id"].get<std::string>();
      if (clips_.count(id))
        Problem("clip " + Quote(id), "duplicate clip id");
      else
        clips_[id] = &c;
    }
    ++i;
  }
}

void Builder::BuildGroup(Group& g, const json& objects) {
  AddObjects(g, objects, Scope{"", table_.get()});
  for (size_t i = 0; i < g.objs.size(); ++i) ReadObjectKeys(g, i);
  LinkParents(g);
  // Pose after parenting: positions are local to the parent.
  for (auto& o : g.objs) {
    const json& j = *o.j;
    Transform& t = o.obj->transform();
    if (j.contains("position"))
      if (auto v = AsVec3(j["position"])) t.SetLocalPosition(*v);
    if (j.contains("rotation"))
      if (auto v = AsVec3(j["rotation"])) t.SetLocalRotation(QuatFromEuler(*v));
    if (j.contains("scale"))
      if (auto v = AsVec3(j["scale"])) t.SetLocalScale(*v);
  }
  for (size_t i = 0; i < g.objs.size(); ++i) BuildComponents(g, i);
  // Activation last, so that a scene's inactive objects are inactive when the batch ends.
  for (auto& o : g.objs) {
    const json& j = *o.j;
    if (j.contains("active") && j["active"].is_boolean() && !j["active"].get<bool>()) o.obj->SetActive(false);
    if (g.templateId.empty() && j.contains("keep") && j["keep"].is_boolean() && j["keep"].get<bool>())
      kept_.push_back(o.obj);
  }
}

void Builder::AddObjects(Group& g, const json& objects, const Scope& scope) {
  size_t index = 0;
  for (auto& j : objects) {
    // Only a problem needs the entry's label: built then, not for every object.
    auto where = [&, at = index] {
      std::string w = g.prefix.empty() ? "object #" + std::to_string(at)
                                       : "template " + Quote(g.templateId) + ": object #" + std::to_string(at);
      if (!scope.prefix.empty()) w = "object " + Quote(g.prefix + scope.prefix.substr(0, scope.prefix.size() - 1)) + ": " + w;
      return w;
    };
    ++index;
    if (!j.is_object()) {
      Problem(where(), "expected an object, got " + Describe(j));
      continue;
    }
    if (!j.contains("id") || !j["id"].is_string() || j["id"].get<std::string>().empty()) {
      Problem(where(), "an object needs a string \"id\"");
      continue;
    }
    if (j.contains("template")) {
      AddInstance(g, j, scope, 0);
      continue;
    }
    Obj o;
    o.j = &j;
    o.id = scope.prefix + j["id"].get<std::string>();
    o.scope = scope;
    o.parentPrefix = scope.prefix;
    AddObject(g, std::move(o), j["id"].get<std::string>());
  }
}

void Builder::AddObject(Group& g, Obj o, const std::string& defaultName) {
  const json& j = *o.j;
  o.label = g.prefix + o.id;
  if (g.byId.count(o.id)) {
    Problem(ObjWhere(o.label), "duplicate object id");
    return;
  }
  if (++objectCount_ > kMaxObjectsPerFile) {
    if (objectCount_ == kMaxObjectsPerFile + 1)
      Problem(ObjWhere(o.label), "the file makes more than " + std::to_string(kMaxObjectsPerFile) + " objects");
    return;
  }
  std::string name = defaultName;
  if (j.contains("name") && j["name"].is_string()) name = j["name"].get<std::string>();
  g.owned.push_back(std::make_unique<GameObject>(nullptr, name));
  o.obj = g.owned.back().get();
  o.obj->SetSceneId(o.localId.empty() ? o.id : o.localId);
  g.byId[o.id] = g.objs.size();
  g.objs.push_back(std::move(o));
}

// {"id": "hud", "template": "hud", "overrides": {...}}: a copy of the template's objects in
// place of the entry, the root taking the entry's id, the others "hud/<their id>".
void Builder::AddInstance(Group& g, const json& entry, const Scope& scope, int depth) {
  static const std::set<std::string> kKeys = {"id",       "template", "name",  "parent",   "active",
                                              "position", "rotation", "scale", "overrides"};
  std::string id = entry["id"].get<std::string>();
  std::string label = ObjWhere(g.prefix + scope.prefix + id);
  bool ok = true;
  for (auto& [k, v] : entry.items())
    if (!kKeys.count(k)) {
      Problem(label, "unknown key " + Quote(k) + " (an instance sets only id, name, parent, active, position, rotation, scale and overrides)");
      ok = false;
    }
  const json& tv = entry["template"];
  if (!tv.is_string() || tv.get<std::string>().empty()) {
    Problem(label + ": template", "expected a template id, got " + Describe(tv));
    return;
  }
  std::string name = tv.get<std::string>();
  auto it = scope.home->byName.find(name);
  if (it == scope.home->byName.end()) {
    Problem(label + ": template", "no template " + Quote(name) + (uses_.empty() ? " in this file" : " in this file or the pieces it uses"));
    return;
  }
  if (!g.templateId.empty() && scope.home == table_.get()) templateLinks_[g.templateId].insert(name);
  if (depth >= kMaxNesting) {
    Problem(label + ": template", "instances nest deeper than " + std::to_string(kMaxNesting));
    return;
  }
  const TemplateEntry& tpl = it->second;
  Scope inner{scope.prefix + id + "/", tpl.home};
  std::map<std::string, const json*> overrides;
  if (entry.contains("overrides")) {
    const json& ov = entry["overrides"];
    if (!ov.is_object()) {
      Problem(label + ": overrides", "expected {\"objectId\": {\"Kind\": {\"Field\": value}}}, got " + Describe(ov));
      ok = false;
    } else {
      for (auto& [oid, comps] : ov.items()) {
        if (!comps.is_object()) {
          Problem(label + ": overrides: " + BareName(oid), "expected {\"Kind\": {\"Field\": value}}, got " + Describe(comps));
          ok = false;
          continue;
        }
        for (auto& [kind, fields] : comps.items())
          if (!fields.is_object()) {
            Problem(label + ": overrides: " + BareName(oid) + ": " + BareName(kind), "expected {\"Field\": value}, got " + Describe(fields));
            ok = false;
          }
        overrides[oid] = &comps;
      }
    }
  }
  if (!ok) return;
  const json& objects = *tpl.objects;
  size_t first = g.objs.size();
  for (size_t k = 0; k < objects.size(); ++k) {
    const json& oj = objects[k];
    // A template of this file that is broken has said so already.
    if (!oj.is_object() || !oj.contains("id") || !oj["id"].is_string()) continue;
    std::string localId = oj["id"].get<std::string>();
    if (k > 0 && oj.contains("template")) {
      AddInstance(g, oj, inner, depth + 1);
      continue;
    }
    Obj o;
    o.scope = inner;
    if (k == 0) {
      // The root: the template's own, with the entry's keys over it.
      json root = oj;
      for (const char* key : {"parent", "name", "active", "position", "rotation", "scale"})
        if (entry.contains(key)) root[key] = entry[key];
      root["id"] = id;
      instanceRoots_.push_back(std::move(root));
      o.j = &instanceRoots_.back();
      o.id = scope.prefix + id;
      o.localId = id;
      o.parentPrefix = scope.prefix;
      std::string defaultName = oj.contains("name") && oj["name"].is_string() ? oj["name"].get<std::string>() : localId;
      AddObject(g, std::move(o), defaultName);
      // Inside the copy the root keeps its template id too.
      if (g.objs.size() > first && !g.byId.count(inner.prefix + localId)) g.byId[inner.prefix + localId] = first;
      continue;
    }
    o.j = &oj;
    o.id = inner.prefix + localId;
    o.localId = localId;
    o.parentPrefix = inner.prefix;
    AddObject(g, std::move(o), localId);
  }
  // The entry's overrides, by template id inside the copy; the scene's own names resolve in them.
  for (auto& [oid, comps] : overrides) {
    auto at = g.byId.find(inner.prefix + oid);
    if (at == g.byId.end() || at->second < first) {
      Problem(label + ": overrides: " + BareName(oid), "no object " + Quote(oid) + " in template " + Quote(name));
      continue;
    }
    g.objs[at->second].overrides.push_back({comps, scope});
  }
}

void Builder::ReadObjectKeys(Group& g, size_t oi) {
  Obj& o = g.objs[oi];
  const json& j = *o.j;
  std::string where = ObjWhere(o.label);
  static const std::set<std::string> kKeys = {"id",       "name",     "tag",   "layer",     "active", "parent",
                                              "keep",     "position", "rotation", "scale", "components"};
  for (auto& [k, v] : j.items()) {
    if (!kKeys.count(k)) {
      Problem(where, "unknown key " + Quote(k));
      continue;
    }
    if (k == "name" || k == "tag" || k == "parent") {
      if (!v.is_string() && !(k == "parent" && v.is_null())) Problem(where + ": " + k, "expected string, got " + Describe(v));
    } else if (k == "layer") {
      auto l = AsInt(v);
      if (!l || *l < 0 || *l > kMaxLayer)
        Problem(where + ": layer", "expected int 0.." + std::to_string(kMaxLayer) + ", got " + Describe(v));
      else
        o.obj->SetLayer(*l);
    } else if (k == "active" || k == "keep") {
      if (!v.is_boolean()) Problem(where + ": " + k, "expected bool, got " + Describe(v));
    } else if (k == "position" || k == "rotation" || k == "scale") {
      if (!AsVec3(v)) Problem(where + ": " + k, "expected vector [x, y, z], got " + Describe(v));
    } else if (k == "components") {
      if (!v.is_array()) Problem(where + ": components", "expected a list of components, got " + Describe(v));
    }
  }
  if (j.contains("tag") && j["tag"].is_string()) o.obj->SetTag(j["tag"].get<std::string>());
  if (j.contains("keep") && !g.templateId.empty() && j["keep"] == true)
    Problem(where + ": keep", "objects of a template cannot be kept across scene loads");
}

void Builder::LinkParents(Group& g) {
  for (auto& o : g.objs) {
    const json& j = *o.j;
    if (!j.contains("parent") || !j["parent"].is_string()) continue;
    std::string p = j["parent"].get<std::string>();
    auto it = g.byId.find(o.parentPrefix + p);
    if (it == g.byId.end()) {
      Problem(ObjWhere(o.label) + ": parent", "no object " + Quote(p) + (g.prefix.empty() ? " in this file" : " in this template"));
      continue;
    }
    o.parent = static_cast<int>(it->second);
  }
  CheckParentChains(g);
  // Roots must come first in a template so objects[0] is the root.
  if (!g.templateId.empty() && !g.objs.empty() && g.objs[0].parent >= 0)
    Problem(ObjWhere(g.objs[0].label) + ": parent", "the first object of a template is its root and has no parent");
  if (!g.templateId.empty())
    for (size_t i = 1; i < g.objs.size(); ++i)
      if (g.objs[i].parent < 0 && !g.objs[i].j->contains("parent"))
        Problem(ObjWhere(g.objs[i].label), "objects of a template after the first need a parent inside the template");
  for (auto& o : g.objs)
    if (o.parent >= 0) o.obj->transform().SetParent(&g.objs[o.parent].obj->transform(), false);
}

// One walk over every parent chain, each object seen once: a chain that comes back to where
// it started would hang every walk of the tree, and one nested past kMaxHierarchyDepth would
// overflow the recursive ones. Objects on a ring, or too deep, are left without a parent.
void Builder::CheckParentChains(Group& g) {
  const size_t n = g.objs.size();
  enum : char { kUnseen, kOnPath, kDone };
  std::vector<char> state(n, kUnseen);
  std::vector<bool> onRing(n, false);
  std::vector<int> depth(n, 0);  // a root is at 0
  std::vector<int> path;
  for (size_t s = 0; s < n; ++s) {
    if (state[s] != kUnseen) continue;
    path.clear();
    int at = static_cast<int>(s);
    while (at >= 0 && state[at] == kUnseen) {
      state[at] = kOnPath;
      path.push_back(at);
      at = g.objs[at].parent;
    }
    if (at >= 0 && state[at] == kOnPath)
      for (auto i = std::find(path.begin(), path.end(), at); i != path.end(); ++i) onRing[*i] = true;
    // Top down: each parent is done before its child.
    for (auto i = path.rbegin(); i != path.rend(); ++i) {
      int p = g.objs[*i].parent;
      depth[*i] = onRing[*i] || p < 0 ? 0 : depth[p] + 1;
      state[*i] = kDone;
    }
  }
  for (size_t i = 0; i < n; ++i)
    if (onRing[i]) Problem(ObjWhere(g.objs[i].label) + ": parent", "parent chain loops back to " + Quote(g.objs[i].id));
  size_t tooDeep = 0;
  for (size_t i = 0; i < n; ++i)
    if (depth[i] > kMaxHierarchyDepth && tooDeep++ == 0)
      Problem(ObjWhere(g.objs[i].label) + ": parent",
              "nested deeper than " + std::to_string(kMaxHierarchyDepth) + " parents");
  if (tooDeep > 1) Problem("objects", std::to_string(tooDeep - 1) + " more objects nested too deep");
  for (size_t i = 0; i < n; ++i)
    if (onRing[i] || depth[i] > kMaxHierarchyDepth) g.objs[i].parent = -1;
}

void Builder::BuildComponents(Group& g, size_t oi) {
  Obj& o = g.objs[oi];
  const json& j = *o.j;
  std::string where = ObjWhere(o.label);
  if (!j.contains("components") || !j["components"].is_array()) {
    for (auto& ov : o.overrides)
      for (auto& [kind, _] : ov.components->items())
        Problem(where + ": " + BareName(kind), "overridden, but the object has no " + BareName(kind) + " component");
    return;
  }
  size_t ci = 0;
  std::set<std::string> seenKinds;
  for (auto& cj : j["components"]) {
    size_t index = ci++;
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
      Problem(where + ": component #" + std::to_string(index), "a component needs a string \"type\"");
      continue;
    }
    std::string type = cj["type"].get<std::string>();
    const ComponentKind* kind = Registry::Get().Find(type);
    if (!kind) {
      Problem(where + ": " + BareName(type), "unknown component kind");
      continue;
    }
    Component* c = o.obj->AttachComponent(kind->create());
    if (!c) {
      Problem(where + ": " + type, "component could not be attached");
      continue;
    }
    componentOwners_.emplace_back(&g, oi);
    // The object's label is quoted once, not again for every field.
    auto fieldWhere = [&where, kind](const FieldInfo& f) { return where + ": " + kind->name + ": " + f.name; };
    // Each value with the scope that wrote it: the object's own, then an instance's overrides
    // of the first component of this kind, the outermost last.
    std::vector<std::pair<std::string, std::pair<const json*, const Scope*>>> values;
    auto put = [&values](const std::string& k, const json* v, const Scope* sc) {
      for (auto& e : values)
        if (e.first == k) {
          e.second = {v, sc};
          return;
        }
      values.push_back({k, {v, sc}});
    };
    for (auto& [k, v] : cj.items())
      if (k != "type") put(k, &v, &o.scope);
    if (!seenKinds.count(type))
      for (auto& ov : o.overrides)
        if (auto at = ov.components->find(type); at != ov.components->end())
          for (auto& [k, v] : at->items()) put(k, &v, &ov.scope);
    seenKinds.insert(type);
    std::set<std::string> given;
    for (auto& [k, vs] : values) {
      const json& v = *vs.first;
      if (k == "enabled") {
        if (!v.is_boolean())
          Problem(where + ": " + type + ": enabled", "expected bool, got " + Describe(v));
        else
          if (!v.get<bool>()) c->SetEnabled(false);
        continue;
      }
      const FieldInfo* f = kind->Find(k);
      if (!f) {
        Problem(where + ": " + type + ": " + BareName(k), "unknown field");
        continue;
      }
      given.insert(k);
      Reader reader(*this, g, *vs.second);
      ReadField(*f, f->at(*c), v, fieldWhere(*f), reader);
    }
    for (auto& f : kind->fields)
      if (f.required && !given.count(f.name) && !LeaveOpen(g, fieldWhere(f), kRequiredEmpty))
        Problem(fieldWhere(f), kRequiredEmpty);
  }
  for (auto& ov : o.overrides)
    for (auto& [kind, _] : ov.components->items())
      if (!seenKinds.count(kind)) Problem(where + ": " + BareName(kind), "overridden, but the object has no " + BareName(kind) + " component");
}

void Builder::SetAsset(Group& g, const Scope& scope, const FieldInfo& f, void* elem, const std::string& name,
                       const std::string& where) {
  std::shared_ptr<Asset> asset;
  if (name[0] == '#') {
    std::string id = name.substr(1);
    if (f.refKind == "template") {
      auto it = scope.home->byName.find(id);
      if (it == scope.home->byName.end()) {
        Problem(where, "no template " + Quote(name) + (uses_.empty() ? " in this file" : " in this file or the pieces it uses"));
        return;
      }
      if (!g.templateId.empty() && scope.home == table_.get()) templateLinks_[g.templateId].insert(id);
      asset = it->second.built;
      templateCopies_.emplace_back(where, &it->second);
    } else if (scope.home != table_.get()) {
      Problem(where, "no inline clip " + Quote(name) + " in the piece that holds this template");
      return;
    } else {
      auto clip = clips_.find(id);
      if (clip == clips_.end()) {
        Problem(where, "no inline clip " + Quote(name) + " in this file");
        return;
      }
      auto reader = InlineReaders().find(f.refKind);
      if (reader == InlineReaders().end()) return;  // nothing here reads this type; the id is checked
      auto cached = inlineAssets_.find(id);
      if (cached != inlineAssets_.end()) {
        asset = cached->second;
      } else {
        std::string err;
        asset = reader->second(id, clip->second->dump(), err);
        if (!asset) {
          Problem("clip " + Quote(id), err.empty() ? "cannot be read" : err);
          return;
        }
        asset->path = name;
        inlineAssets_[id] = asset;
      }
    }
  } else {
    AssetStore& store = AssetStore::Get();
    if (name.find("..") != std::string::npos || fs::path(name).is_absolute()) {
      Problem(where, "asset path " + Quote(name) + " must stay inside the asset folders");
      return;
    }
    if (store.HasLoader(f.refKind)) {
      std::string err;
      asset = store.Load(f.refKind, name, err);
      if (!asset) {
        Problem(where, err);
        return;
      }
    } else {
      // No reader for this type is linked in (a tool or a test): the file must still exist.
      if (store.Resolve(name).empty()) Problem(where, "asset " + Quote(name) + " not found");
      return;
    }
  }
  if (!f.setAsset(elem, asset)) Problem(where, Quote(name) + " is not a " + f.refKind + " asset");
}

void Builder::ResolveRefs() {
  for (auto& p : pending_) {
    Group& g = *p.group;
    auto it = g.byId.find(p.prefix + p.id);
    if (it == g.byId.end()) {
      std::string in = !p.prefix.empty() ? " inside instance " + Quote(p.prefix.substr(0, p.prefix.size() - 1))
                       : g.prefix.empty() ? " in this file" : " in this template";
      Problem(p.path, "no object " + Quote(p.id) + in);
      continue;
    }
    std::string problem = p.resolve(*g.objs[it->second].obj);
    if (!problem.empty()) Problem(p.path, problem);
  }
}

void Builder::RunChecks(Group& g) {
  for (size_t oi = 0; oi < g.objs.size(); ++oi) {
    GameObject* o = g.objs[oi].obj;
    if (!o) continue;
    for (auto& c : o->components()) {
      const ComponentKind* k = c->kind();
      if (!k) continue;
      for (auto& check : k->checks) {
        std::vector<std::string> found;
        check(*c, found);
        for (auto& m : found) {
          std::string where = ObjWhere(g.objs[oi].label) + ": " + k->name;
          // A room switch in a room template names the rooms around it only once it is
          // placed: each instance is checked with its overrides, in the scene's own objects.
          if (!g.templateId.empty()) {
            std::string& open = table_->byName[g.templateId].open;
            if (open.empty()) open = where + " (" + m + ")";
            continue;
          }
          Problem(where, m);
        }
      }
    }
  }
}

void Builder::FindTemplateCycles() {
  // Templates naming each other in a ring would keep each other alive forever and copy
  // without end; a chain of them nested deeper than kMaxTemplateDepth would overflow the
  // stack when its last holder lets go (each template frees the next). Depth first with a
  // stack of our own: a chain in a file may be as long as the file allows.
  std::map<std::string, int> state;   // 1 on the path, 2 done
  std::map<std::string, int> height;  // templates in the longest chain from here, itself included
  bool ring = false;
  for (auto& [root, _] : templates_) {
    if (state[root] != 0) continue;
    using Links = std::set<std::string>;
    std::vector<std::pair<std::string, Links::const_iterator>> path;
    auto enter = [&](const std::string& t) {
      state[t] = 1;
      path.emplace_back(t, templateLinks_[t].cbegin());
    };
    enter(root);
    while (!path.empty()) {
      auto& [t, next] = path.back();
      if (next == templateLinks_[t].cend()) {
        int h = 1;
        for (auto& n : templateLinks_[t]) h = std::max(h, height[n] + 1);
        height[t] = h;
        state[t] = 2;
        path.pop_back();
        continue;
      }
      std::string n = *next++;
      if (state[n] == 1) {
        std::string text;
        auto start = std::find_if(path.begin(), path.end(), [&](auto& e) { return e.first == n; });
        for (auto i = start; i != path.end(); ++i) text += "#" + i->first + " -> ";
        Problem("template " + Quote(n), "templates refer to each other in a ring: " + text + "#" + n);
        ring = true;
        path.clear();
        continue;
      }
      if (state[n] == 0) enter(n);
    }
  }
  if (ring) return;
  auto deepest = std::max_element(height.begin(), height.end(), [](auto& a, auto& b) { return a.second < b.second; });
  if (deepest != height.end() && deepest->second > kMaxTemplateDepth)
    Problem("template " + Quote(deepest->first), "templates name templates " + std::to_string(deepest->second) +
                                                   " deep from here; at most " + std::to_string(kMaxTemplateDepth));
}

bool ParseFile(const std::string& path, json& doc, std::vector<std::string>& problems);

std::mutex& PieceLock() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::shared_ptr<const Piece>>& PieceCache() {
  static std::map<std::string, std::shared_ptr<const Piece>> c;
  return c;
}

// Builds a piece outside any world; its problems name its own file.
std::shared_ptr<Piece> ReadPiece(const std::string& path, const std::vector<std::string>& using_) {
  auto piece = std::make_shared<Piece>();
  if (auto st = StampOf(path)) piece->stamps.emplace_back(path, *st);
  if (!ParseFile(path, piece->doc, piece->problems)) return piece;
  if (piece->doc.is_object())
    for (const char* k : {"objects", "settings", "clips"})
      if (piece->doc.contains(k))
        piece->problems.push_back(BareName(path) + ": " + k + ": a shared piece holds templates (and the pieces it uses) only");
  Builder b(path, piece->problems);
  b.SetUsing(using_);
  if (!b.Run(piece->doc)) b.MarkFailed();
  if (!piece->problems.empty()) b.MarkFailed();
  piece->table = b.table();
  piece->uses = std::move(b.uses());
  for (auto& s : b.stamps()) piece->stamps.push_back(s);
  return piece;
}

std::shared_ptr<const Piece> GetPiece(const std::string& path, const std::string& key, const std::vector<std::string>& using_) {
  {
    std::lock_guard<std::mutex> lock(PieceLock());
    auto it = PieceCache().find(key);
    if (it != PieceCache().end() && StillFresh(it->second->stamps)) return it->second;
  }
  // Read without the lock: the piece's own uses come back here.
  std::shared_ptr<const Piece> piece = ReadPiece(path, using_);
  // A refused piece is read again next time: its refusal may come from the way it was reached
  // (a ring, the depth).
  std::lock_guard<std::mutex> lock(PieceLock());
  if (piece->problems.empty())
    PieceCache()[key] = piece;
  else
    PieceCache().erase(key);
  return piece;
}

// Every way the text can fail (unreadable, too large, malformed, too deep, a number out of
// range) becomes one problem naming the file and the position.
bool ParseFile(const std::string& path, json& doc, std::vector<std::string>& problems) {
  std::string error;
  if (ReadJsonFile(path, doc, error)) return true;
  problems.push_back(error);
  return false;
}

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
}
}  // namespace

bool LoadSceneFile(World& world, const std::string& path, std::vector<std::string>& problems) {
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
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
    if (!ok) return false;
  }
  return true;
}

std::string FindSceneFile(const std::string& name) {
  if (!IsValidSceneName(name)) return {};
  return AssetStore::Get().Resolve("scenes/" + name + ".json");
}

bool ReadBuildList(const std::string& path, std::vector<std::string>& names, std::string& error) {
  std::string start;
  return ReadBuildList(path, names, start, error);
}

bool ReadBuildList(const std::string& path, std::vector<std::string>& names, std::string& start, std::string& error) {
  json doc;
  if (!ReadJsonFile(path, doc, error)) return false;
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    error = BareName(path) + ": expected {\"scenes\": [\"name\", ...], \"start\": \"name\"}";
    return false;
  }
  for (auto& [k, _] : doc.items())
    if (k != "scenes" && k != "start") {
      error = BareName(path) + ": unknown key " + Quote(k);
      return false;
    }
  names.clear();
  std::set<std::string> seen;
  for (auto& s : doc["scenes"]) {
    if (!s.is_string() || !IsValidSceneName(s.get<std::string>())) {
      error = BareName(path) + ": scenes: " + Shown(s) + " is not a scene name (letters, digits, '_' and '-')";
      return false;
    }
    if (!seen.insert(s.get<std::string>()).second) {
      error = BareName(path) + ": scenes: " + Quote(s.get<std::string>()) + " is listed twice";
      return false;
    }
    names.push_back(s.get<std::string>());
  }
  start = names.empty() ? std::string() : names.front();
  if (doc.contains("start")) {
    const json& st = doc["start"];
    if (!st.is_string() || !seen.count(st.get<std::string>())) {
      error = BareName(path) + ": start: " + Shown(st) + " is not one of the scenes listed";
      return false;
    }
    start = st.get<std::string>();
  }
  return true;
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
  std::string path;
  json doc;
  std::vector<std::string> problems;  // outlives the builder, which writes to it
  std::unique_ptr<Builder> builder;
};

// What the scene checks of one world found good. A file that passed is not checked again until
// it, or a piece it uses, changes on disk.
struct CheckedScenes {
  std::map<std::string, Stamps> passed;  // the file's path -> its stamps and its pieces'
  bool keepStaged = false;                // only where a loader shares the record
  std::unique_ptr<StagedScene> staged;    // the last scene checked, built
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
    auto staged = std::make_unique<StagedScene>();
    staged->path = path;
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
