// The JSON scene loader. Every file is first built into objects outside the world (a dry
// run that only collects problems); only a clean file is then built again inside the world,
// so a refused file never leaves half a scene behind.
#include "platform/scenefile/scenefile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "platform/core/field_codec.h"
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

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string Describe(const json& v) { return DescribeJson(v); }
std::optional<float> AsFloat(const json& v) { return JsonFloat(v); }
std::optional<int> AsInt(const json& v) { return JsonInt(v); }
std::optional<Vec3> AsVec3(const json& v) { return JsonVec3(v); }

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return !in.bad();
}

// "line 3, column 6: syntax error ..." out of nlohmann's message.
std::string ParseErrorText(const nlohmann::json::parse_error& e) {
  std::string w = e.what();
  auto at = w.find("parse error at ");
  if (at != std::string::npos) {
    std::string rest = w.substr(at + 15);
    auto colon = rest.find(": ");
    if (colon != std::string::npos) return rest.substr(0, colon) + ": malformed JSON: " + rest.substr(colon + 2);
  }
  return "byte " + std::to_string(e.byte) + ": malformed JSON: " + w;
}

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

// One file being built, either outside any world (world_ null: a dry run, and templates)
// or into a live world.
class Builder {
 public:
  Builder(std::string file, World* world, std::vector<std::string>& problems)
      : file_(std::move(file)), world_(world), problems_(problems) {}
  ~Builder() {
    // Templates may point at each other; break every link so nothing outlives the build
    // unless a component of the world holds it.
    if (failed_)
      for (auto& [id, t] : templates_) t->objects.clear();
  }

  bool Run(const json& doc);
  const std::vector<GameObject*>& created() const { return created_; }
  void MarkFailed() { failed_ = true; }

 private:
  struct Obj {
    const json* j = nullptr;
    std::string id;
    std::string label;  // as problems name it: "rig", or "pane_broken/glass" inside a template
    GameObject* obj = nullptr;
    int parent = -1;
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
    std::string path;
    std::string id;
    std::function<std::string(GameObject&)> resolve;
  };
  // Reads field values on behalf of one group (the scene or a template).
  struct Reader : FieldReader {
    Builder& b;
    Group& g;
    Reader(Builder& builder, Group& group) : b(builder), g(group) {}
    void Problem(const std::string& path, const std::string& message) override { b.Problem(path, message); }
    void Reference(const std::string& path, const std::string& id, std::function<std::string(GameObject&)> resolve) override {
      b.pending_.push_back({&g, path, id, std::move(resolve)});
    }
    void Asset(const FieldInfo& f, void* elem, const std::string& name, const std::string& path) override {
      b.SetAsset(g, f, elem, name, path);
    }
  };

  void Problem(const std::string& where, const std::string& msg) {
    problems_.push_back(file_ + ": " + (where.empty() ? "" : where + ": ") + msg);
  }
  static std::string ObjWhere(const std::string& label) { return "object " + Quote(label); }
  std::string FieldWhere(const Group& g, size_t oi, const Component& c, const FieldInfo& f) const {
    return ObjWhere(g.objs[oi].label) + ": " + c.kind()->name + ": " + f.name;
  }

  void ReadSettings(const json& s);
  void ApplySettings();
  void ReadClips(const json& clips);
  void BuildGroup(Group& g, const json& objects, bool live);
  void ReadObjectKeys(Group& g, size_t oi);
  void LinkParents(Group& g);
  void BuildComponents(Group& g, size_t oi);
  void SetAsset(Group& g, const FieldInfo& f, void* elem, const std::string& name, const std::string& where);
  void ResolveRefs();
  void RunChecks(Group& g);
  void FindTemplateCycles();

  std::string file_;
  World* world_;
  std::vector<std::string>& problems_;
  bool failed_ = false;
  Settings settings_;
  std::map<std::string, const json*> clips_;
  std::map<std::string, std::shared_ptr<Asset>> inlineAssets_;
  std::map<std::string, std::shared_ptr<Template>> templates_;
  std::map<std::string, std::set<std::string>> templateLinks_;  // template -> templates it names
  std::vector<std::unique_ptr<Group>> groups_;
  std::vector<PendingRef> pending_;
  std::vector<GameObject*> created_;
  std::vector<std::pair<Group*, size_t>> componentOwners_;
};

bool Builder::Run(const json& doc) {
  size_t before = problems_.size();
  if (!doc.is_object()) {
    Problem("", "a scene file holds one JSON object, got " + Describe(doc));
    return false;
  }
  static const std::set<std::string> kTop = {"name", "settings", "objects", "templates", "clips"};
  for (auto& [k, v] : doc.items())
    if (!kTop.count(k)) Problem("", "unknown top-level key " + Quote(k));
  if (doc.contains("name") && !doc["name"].is_string()) Problem("name", "expected string, got " + Describe(doc["name"]));
  if (doc.contains("settings")) ReadSettings(doc["settings"]);
  if (doc.contains("clips")) ReadClips(doc["clips"]);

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
    if (!t.contains("objects") || !t["objects"].is_array() || t["objects"].empty()) {
      Problem(where, "a template needs a non-empty \"objects\" list (objects[0] is its root)");
      continue;
    }
    templates_[id] = std::make_shared<Template>();
    templates_[id]->path = "#" + id;
    tplObjects.emplace_back(id, &t["objects"]);
  }

  if (world_ && problems_.size() == before) ApplySettings();
  if (world_) world_->BeginBatch();

  for (auto& [id, objs] : tplObjects) {
    auto g = std::make_unique<Group>();
    g->prefix = id + "/";
    g->templateId = id;
    BuildGroup(*g, *objs, false);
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
        BuildGroup(*g, doc["objects"], world_ != nullptr);
      else
        Problem("objects", "expected a list of objects, got " + Describe(doc["objects"]));
    }
    groups_.push_back(std::move(g));
  }
  ResolveRefs();
  for (auto& g : groups_) RunChecks(*g);
  FindTemplateCycles();

  bool ok = problems_.size() == before;
  if (!ok) {
    failed_ = true;
    // Only reached on a live build that went wrong after a clean dry run (an asset vanished
    // in between): take back everything this file created.
    if (world_)
      for (GameObject* o : created_)
        if (!o->transform().parent()) world_->Destroy(*o);
  }
  if (world_) world_->EndBatch();
  return ok;
}

void Builder::ReadSettings(const json& s) {
  if (!s.is_object()) {
    Problem("settings", "expected an object, got " + Describe(s));
    return;
  }
  for (auto& [k, v] : s.items()) {
    std::string where = "settings: " + k;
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

void Builder::ApplySettings() {
  if (settings_.fixedDeltaTime) world_->time().fixedDeltaTime = *settings_.fixedDeltaTime;
  if (settings_.gravity && world_->physics()) world_->physics()->SetGravity(*settings_.gravity);
  if (LayerHook())
    for (auto& p : settings_.layerCollisions) LayerHook()(*world_, p.a, p.b, p.collide);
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

void Builder::BuildGroup(Group& g, const json& objects, bool live) {
  size_t index = 0;
  for (auto& j : objects) {
    Obj o;
    o.j = &j;
    std::string where = g.prefix.empty() ? "object #" + std::to_string(index) : "template " + Quote(g.templateId) + ": object #" + std::to_string(index);
    ++index;
    if (!j.is_object()) {
      Problem(where, "expected an object, got " + Describe(j));
      continue;
    }
    if (!j.contains("id") || !j["id"].is_string() || j["id"].get<std::string>().empty()) {
      Problem(where, "an object needs a string \"id\"");
      continue;
    }
    o.id = j["id"].get<std::string>();
    o.label = g.prefix + o.id;
    if (g.byId.count(o.id)) {
      Problem(ObjWhere(o.label), "duplicate object id");
      continue;
    }
    std::string name = o.id;
    if (j.contains("name") && j["name"].is_string()) name = j["name"].get<std::string>();
    if (live) {
      o.obj = &world_->CreateObject(name);
      created_.push_back(o.obj);
    } else {
      g.owned.push_back(std::make_unique<GameObject>(nullptr, name));
      o.obj = g.owned.back().get();
    }
    o.obj->SetSceneId(o.id);
    g.byId[o.id] = g.objs.size();
    g.objs.push_back(std::move(o));
  }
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
    if (live && j.contains("keep") && j["keep"].is_boolean() && j["keep"].get<bool>()) world_->DontDestroyOnLoad(*o.obj);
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
    auto it = g.byId.find(p);
    if (it == g.byId.end()) {
      Problem(ObjWhere(o.label) + ": parent", "no object " + Quote(p) + (g.prefix.empty() ? " in this file" : " in this template"));
      continue;
    }
    o.parent = static_cast<int>(it->second);
  }
  // A parent chain that comes back to where it started would hang every walk of the tree.
  std::vector<bool> onRing(g.objs.size(), false);
  for (size_t i = 0; i < g.objs.size(); ++i) {
    int at = g.objs[i].parent;
    for (size_t n = 0; at >= 0 && n <= g.objs.size(); ++n) {
      if (at == static_cast<int>(i)) {
        onRing[i] = true;
        break;
      }
      at = g.objs[at].parent;
    }
  }
  for (size_t i = 0; i < g.objs.size(); ++i)
    if (onRing[i]) Problem(ObjWhere(g.objs[i].label) + ": parent", "parent chain loops back to " + Quote(g.objs[i].id));
  for (size_t i = 0; i < g.objs.size(); ++i)
    if (onRing[i]) g.objs[i].parent = -1;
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

void Builder::BuildComponents(Group& g, size_t oi) {
  Obj& o = g.objs[oi];
  const json& j = *o.j;
  if (!j.contains("components") || !j["components"].is_array()) return;
  std::string where = ObjWhere(o.label);
  size_t ci = 0;
  for (auto& cj : j["components"]) {
    std::string cwhere = where + ": component #" + std::to_string(ci++);
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
      Problem(cwhere, "a component needs a string \"type\"");
      continue;
    }
    std::string type = cj["type"].get<std::string>();
    const ComponentKind* kind = Registry::Get().Find(type);
    if (!kind) {
      Problem(where + ": " + type, "unknown component kind");
      continue;
    }
    Component* c = o.obj->AttachComponent(kind->create());
    if (!c) {
      Problem(where + ": " + type, "component could not be attached");
      continue;
    }
    componentOwners_.emplace_back(&g, oi);
    std::set<std::string> given;
    for (auto& [k, v] : cj.items()) {
      if (k == "type") continue;
      if (k == "enabled") {
        if (!v.is_boolean())
          Problem(where + ": " + type + ": enabled", "expected bool, got " + Describe(v));
        else if (!v.get<bool>())
          c->SetEnabled(false);
        continue;
      }
      const FieldInfo* f = kind->Find(k);
      if (!f) {
        Problem(where + ": " + type + ": " + k, "unknown field");
        continue;
      }
      given.insert(k);
      Reader reader(*this, g);
      ReadField(*f, f->at(*c), v, FieldWhere(g, oi, *c, *f), reader);
    }
    for (auto& f : kind->fields)
      if (f.required && !given.count(f.name)) Problem(FieldWhere(g, oi, *c, f), "required reference is empty");
  }
}

void Builder::SetAsset(Group& g, const FieldInfo& f, void* elem, const std::string& name, const std::string& where) {
  std::shared_ptr<Asset> asset;
  if (name[0] == '#') {
    std::string id = name.substr(1);
    if (f.refKind == "template") {
      auto it = templates_.find(id);
      if (it == templates_.end()) {
        Problem(where, "no template " + Quote(name) + " in this file");
        return;
      }
      if (!g.templateId.empty()) templateLinks_[g.templateId].insert(id);
      asset = it->second;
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
    auto it = g.byId.find(p.id);
    if (it == g.byId.end()) {
      Problem(p.path, "no object " + Quote(p.id) + (g.prefix.empty() ? " in this file" : " in this template"));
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
        for (auto& m : found) Problem(ObjWhere(g.objs[oi].label) + ": " + k->name, m);
      }
    }
  }
}

void Builder::FindTemplateCycles() {
  // Templates naming each other in a ring would keep each other alive forever and copy
  // without end.
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::function<bool(const std::string&, std::vector<std::string>&)> visit =
      [&](const std::string& t, std::vector<std::string>& path) {
        state[t] = 1;
        path.push_back(t);
        for (auto& n : templateLinks_[t]) {
          if (state[n] == 1) {
            std::string ring;
            auto start = std::find(path.begin(), path.end(), n);
            for (auto i = start; i != path.end(); ++i) ring += "#" + *i + " -> ";
            Problem("template " + Quote(n), "templates refer to each other in a ring: " + ring + "#" + n);
            return true;
          }
          if (state[n] == 0 && visit(n, path)) return true;
        }
        path.pop_back();
        state[t] = 2;
        return false;
      };
  for (auto& [t, _] : templates_)
    if (state[t] == 0) {
      std::vector<std::string> path;
      visit(t, path);
    }
}

bool ParseFile(const std::string& path, json& doc, std::vector<std::string>& problems) {
  std::string text;
  if (!ReadText(path, text)) {
    problems.push_back(path + ": cannot read the file");
    return false;
  }
  try {
    doc = json::parse(text, nullptr, true, /*ignore_comments=*/true);
  } catch (const nlohmann::json::parse_error& e) {
    problems.push_back(path + ": " + ParseErrorText(e));
    return false;
  }
  return true;
}

}  // namespace

bool LoadSceneFile(World& world, const std::string& path, std::vector<std::string>& problems) {
  json doc;
  if (!ParseFile(path, doc, problems)) return false;
  {
    Builder dry(path, nullptr, problems);
    if (!dry.Run(doc)) {
      dry.MarkFailed();
      return false;
    }
  }
  Builder live(path, &world, problems);
  return live.Run(doc);
}

std::vector<std::string> ValidateSceneFile(const std::string& path) {
  std::vector<std::string> problems;
  json doc;
  if (!ParseFile(path, doc, problems)) return problems;
  Builder dry(path, nullptr, problems);
  if (!dry.Run(doc)) dry.MarkFailed();
  return problems;
}

bool LooksLikeSceneFile(const std::string& path) {
  std::string text;
  if (!ReadText(path, text)) return true;
  json doc = json::parse(text, nullptr, false, true);
  if (doc.is_discarded()) return true;
  return doc.is_object() && (doc.contains("objects") || doc.contains("templates"));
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
  std::string text;
  if (!ReadText(path, text)) {
    error = path + ": cannot read the file";
    return false;
  }
  json doc;
  try {
    doc = json::parse(text, nullptr, true, true);
  } catch (const nlohmann::json::parse_error& e) {
    error = path + ": " + ParseErrorText(e);
    return false;
  }
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    error = path + ": expected {\"scenes\": [\"name\", ...], \"start\": \"name\"}";
    return false;
  }
  for (auto& [k, _] : doc.items())
    if (k != "scenes" && k != "start") {
      error = path + ": unknown key " + Quote(k);
      return false;
    }
  names.clear();
  std::set<std::string> seen;
  for (auto& s : doc["scenes"]) {
    if (!s.is_string() || !IsValidSceneName(s.get<std::string>())) {
      error = path + ": scenes: " + s.dump() + " is not a scene name (letters, digits, '_' and '-')";
      return false;
    }
    if (!seen.insert(s.get<std::string>()).second) {
      error = path + ": scenes: " + s.dump() + " is listed twice";
      return false;
    }
    names.push_back(s.get<std::string>());
  }
  start = names.empty() ? std::string() : names.front();
  if (doc.contains("start")) {
    const json& st = doc["start"];
    if (!st.is_string() || !seen.count(st.get<std::string>())) {
      error = path + ": start: " + st.dump() + " is not one of the scenes listed";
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

SceneManager::Loader SceneFileLoader() {
  return [](World& world, const std::string& name, std::string& error) {
    std::string path;
    if (!ResolveScene(name, path, error)) return false;
    std::vector<std::string> problems;
    if (LoadSceneFile(world, path, problems)) return true;
    error = JoinProblems(problems);
    return false;
  };
}

SceneManager::Checker SceneFileChecker() {
  // A file that passed is not checked again until it changes on disk, so reloading a level
  // (the reload control, a retry) costs a stat, not a second parse.
  struct Stamp {
    std::filesystem::file_time_type time;
    std::uintmax_t size;
    bool operator==(const Stamp&) const = default;
  };
  auto passed = std::make_shared<std::map<std::string, Stamp>>();
  return [passed](const std::string& name, std::string& error) {
    std::string path;
    if (!ResolveScene(name, path, error)) return false;
    std::error_code timeError, sizeError;
    Stamp now{std::filesystem::last_write_time(path, timeError), std::filesystem::file_size(path, sizeError)};
    bool stamped = !timeError && !sizeError;
    auto it = passed->find(path);
    if (stamped && it != passed->end() && it->second == now) return true;
    std::vector<std::string> problems = ValidateSceneFile(path);
    if (problems.empty()) {
      if (stamped) (*passed)[path] = now;
      return true;
    }
    passed->erase(path);
    error = JoinProblems(problems);
    return false;
  };
}

bool InstallSceneFiles(World& world, std::string& error) {
  world.scenes().SetLoader(SceneFileLoader());
  world.scenes().SetChecker(SceneFileChecker());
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
