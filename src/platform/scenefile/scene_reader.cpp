// The reader: one file's JSON checked and built into objects outside the world, collecting
// its problems; only a clean build is then moved into the world, as one batch.
#include <algorithm>
#include <set>

#include "platform/core/backend/json_text.h"
#include "platform/core/registry.h"
#include "platform/scenefile/backend/scene_builder.h"

namespace sr {
namespace scenefile {

// Checks the whole document and builds its templates and scene objects without touching a world.
// It goes on after most problems, so that one run reports as many as it can; only a document that
// is not an object stops it at once. The builder keeps pointers into doc, so doc has to stay alive
// and unchanged until Run returns.
bool Builder::Run(const json& doc) {
  // problems_ belongs to the caller and may already hold lines, as when ReadPiece reports a
  // forbidden key before it calls Run. Only lines added after this point decide the result.
  size_t before = problems_.size();
  if (!doc.is_object()) {
    Problem("", "a scene file holds one JSON object, got " + Describe(doc));
    return false;
  }
  static const std::set<std::string> kTop = {"name", "settings", "objects", "templates", "clips", "uses"};
  for (auto& [k, v] : doc.items())
    if (!kTop.count(k)) Problem("", "unknown top-level key " + Quote(k));
  if (doc.contains("name") && !doc["name"].is_string())
    Problem("name", "expected string, got " + Describe(doc["name"]));
  if (doc.contains("settings")) ReadSettings(doc["settings"]);
  if (doc.contains("clips")) ReadClips(doc["clips"]);
  // Has to come before the templates below: it fills table_->byName with the templates of the
  // pieces, and an own template with the same id is refused against that table.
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
  // The ids in file order with their object lists, kept for the second pass, which builds only the
  // templates that passed the checks here.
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
    // templates_ knows only this file's ids, while table_ also knows those from pieces. Asking
    // templates_ first gives a repeated id in one file the duplicate message, not one that says it
    // came from another file.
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
    // The shell is shared from here on. A field that names this template takes the same pointer,
    // even while its object list is still empty, so templates can refer forward or to each other,
    // and the loop below fills the object they already hold.
    templates_[id] = std::make_shared<Template>();
    templates_[id]->path = "#" + id;
    tplObjects.emplace_back(id, &t["objects"]);
    table_->byName[id] = {&t["objects"], templates_[id], table_.get(), file_, {}};
  }

  for (auto& [id, objs] : tplObjects) {
    auto g = std::make_unique<Group>();
    // The prefix goes into labels only: object "lid" of template "crate" is reported as
    // "crate/lid", while its id in the group stays "lid".
    g->prefix = id + "/";
    g->templateId = id;
    BuildGroup(*g, *objs);
    // The template owns its objects from now on, root first.
    auto& tpl = *templates_[id];
    // The objects change owner but not address, so the raw pointers in g->objs still serve
    // ResolveRefs and RunChecks later. They were added in list order, which keeps the root at
    // index 0.
    for (auto& o : g->owned) tpl.objects.push_back(std::move(o));
    g->owned.clear();
    groups_.push_back(std::move(g));
  }
  {
    // Made even when the file has no "objects", so a file of templates alone still gives Commit a
    // scene_ to work on. An empty templateId is what marks this group as the scene in the steps
    // that follow.
    auto g = std::make_unique<Group>();
    if (doc.contains("objects")) {
      if (doc["objects"].is_array()) BuildGroup(*g, doc["objects"]);
      else Problem("objects", "expected a list of objects, got " + Describe(doc["objects"]));
    }
    scene_ = g.get();
    groups_.push_back(std::move(g));
  }
  // Waits until the groups are complete, because a reference may name an object listed after the
  // one that holds it.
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

// Moves the built scene into the world, or does nothing after a failed build or without a Run.
// Template objects stay with their templates. The pointers in kept_ point at objects that the loop
// has just handed over, so they are marked after adoption and still inside the batch.
void Builder::Commit(World& world) {
  if (failed_ || !scene_) return;
  ApplySettings(world);
  world.BeginBatch();
  for (auto& o : scene_->owned) world.AdoptObject(std::move(o));
  scene_->owned.clear();
  for (GameObject* o : kept_) world.DontDestroyOnLoad(*o);
  world.EndBatch();
}

// Only fills settings_. The world sees the values in ApplySettings, which Commit calls, so a
// refused file leaves gravity and the physics step as they were.
void Builder::ReadSettings(const json& s) {
  if (!s.is_object()) {
    Problem("settings", "expected an object, got " + Describe(s));
    return;
  }
  for (auto& [k, v] : s.items()) {
    std::string where = "settings: " + BareName(k);
    if (k == "fixedDeltaTime") {
      auto f = AsFloat(v);
      // Written as !(f > 0) rather than f <= 0 so that a NaN is refused too, since any comparison
      // with NaN is false. 0.02 and 1 pass; 0 and 1.5 do not.
      if (!f || !(*f > 0.f) || *f > 1.f)
        Problem(where, "expected seconds per physics step (0 < value <= 1), got " + Describe(v));
      else settings_.fixedDeltaTime = f;
    } else if (k == "gravity") {
      auto g = AsVec3(v);
      if (!g) Problem(where, "expected vector [x, y, z], got " + Describe(v));
      else settings_.gravity = g;
    } else if (k == "layerCollisions") {
      if (!v.is_array()) {
        Problem(where, "expected a list of [layerA, layerB, collide], got " + Describe(v));
        continue;
      }
      size_t i = 0;
      for (auto& p : v) {
        // The order matters: the size is tested before the elements are read, and both AsInt
        // results are tested here so that they can be dereferenced below.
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
        // Counts refused entries as well, so the number in a message is the entry's place in the
        // list, from 0.
        ++i;
      }
    } else {
      Problem("settings", "unknown setting " + Quote(k));
    }
  }
}

// A setting the file leaves out keeps the world's present value. Gravity is skipped in a world
// without physics, and the layer pairs are skipped when no hook has been set.
void Builder::ApplySettings(World& world) {
  if (settings_.fixedDeltaTime) world.time().fixedDeltaTime = *settings_.fixedDeltaTime;
  if (settings_.gravity && world.physics()) world.physics()->SetGravity(*settings_.gravity);
  if (LayerHook())
    for (auto& p : settings_.layerCollisions) LayerHook()(world, p.a, p.b, p.collide);
}

// Keeps a pointer to the JSON of each clip and does not parse it. SetAsset does that when a field
// first names the clip, so the content of a clip that no field names is never read.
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
      if (clips_.count(id)) Problem("clip " + Quote(id), "duplicate clip id");
      else clips_[id] = &c;
    }
    ++i;
  }
}

// Works in passes over the whole group, because a later pass needs the earlier one finished for
// all objects: a parent may be listed after its child, so every object has to exist before
// LinkParents looks ids up.
void Builder::BuildGroup(Group& g, const json& objects) {
  AddObjects(g, objects, Scope{"", table_.get()});
  for (size_t i = 0; i < g.objs.size(); ++i) ReadObjectKeys(g, i);
  LinkParents(g);
  // Pose after parenting: positions are local to the parent.
  for (auto& o : g.objs) {
    const json& j = *o.j;
    Transform& t = o.obj->transform();
    // A value of the wrong form has been reported by ReadObjectKeys already, so here and in the
    // two cases below it is passed over in silence.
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

// Turns one JSON list into objects of the group. An entry with "template" goes to AddInstance; any
// other becomes one object whose id is the scope's prefix plus its own id. A bad entry is reported
// and skipped, and the rest are still read.
void Builder::AddObjects(Group& g, const json& objects, const Scope& scope) {
  size_t index = 0;
  for (auto& j : objects) {
    // Only a problem needs the entry's label: built then, not for every object.
    auto where = [&, at = index] {
      std::string w = g.prefix.empty() ? "object #" + std::to_string(at)
                                       : "template " + Quote(g.templateId) + ": object #" + std::to_string(at);
      // A scope prefix ends in a separator, which is cut off for the message: "door/" is shown as
      // "door".
      if (!scope.prefix.empty())
        w = "object " + Quote(g.prefix + scope.prefix.substr(0, scope.prefix.size() - 1)) + ": " + w;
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

// Creates the object and enters it in the group's three records. byId holds an index, not a
// pointer, because objs moves its entries as it grows; the GameObject itself is on the heap and
// keeps its address. A duplicate id is dropped here, so the first object keeps the id.
void Builder::AddObject(Group& g, Obj o, const std::string& defaultName) {
  const json& j = *o.j;
  o.label = g.prefix + o.id;
  if (g.byId.count(o.id)) {
    Problem(ObjWhere(o.label), "duplicate object id");
    return;
  }
  // The count runs over templates and scene together. Only the first object past the limit gets a
  // message; those after it are dropped without one, so a huge file does not flood the list.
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

// Checks the form of the keys but applies only layer and tag. Name was used when the object was
// made, and parent, pose, components, active and keep are read by other passes, which skip a
// malformed value because it is reported here.
void Builder::ReadObjectKeys(Group& g, size_t oi) {
  Obj& o = g.objs[oi];
  const json& j = *o.j;
  std::string where = ObjWhere(o.label);
  static const std::set<std::string> kKeys = {"id",   "name",     "tag",      "layer", "active",    "parent",
                                              "keep", "position", "rotation", "scale", "components"};
  for (auto& [k, v] : j.items()) {
    if (!kKeys.count(k)) {
      Problem(where, "unknown key " + Quote(k));
      continue;
    }
    if (k == "name" || k == "tag" || k == "parent") {
      if (!v.is_string() && !(k == "parent" && v.is_null()))
        Problem(where + ": " + k, "expected string, got " + Describe(v));
    } else if (k == "layer") {
      auto l = AsInt(v);
      if (!l || *l < 0 || *l > kMaxLayer)
        Problem(where + ": layer", "expected int 0.." + std::to_string(kMaxLayer) + ", got " + Describe(v));
      else o.obj->SetLayer(*l);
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

// Turns parent ids into indexes, checks them, and only then links the transforms. An id is looked
// up under the object's own parentPrefix: with "door/", parent "frame" means "door/frame", so
// copies of one template do not mix.
void Builder::LinkParents(Group& g) {
  for (auto& o : g.objs) {
    const json& j = *o.j;
    if (!j.contains("parent") || !j["parent"].is_string()) continue;
    std::string p = j["parent"].get<std::string>();
    auto it = g.byId.find(o.parentPrefix + p);
    if (it == g.byId.end()) {
      Problem(ObjWhere(o.label) + ": parent",
              "no object " + Quote(p) + (g.prefix.empty() ? " in this file" : " in this template"));
      continue;
    }
    o.parent = static_cast<int>(it->second);
  }
  // Has to run before SetParent below, as it clears the links that must not be made. The build
  // goes on after a problem, so a bad link would otherwise reach the tree.
  CheckParentChains(g);
  // Roots must come first in a template so objects[0] is the root.
  if (!g.templateId.empty() && !g.objs.empty() && g.objs[0].parent >= 0)
    Problem(ObjWhere(g.objs[0].label) + ": parent", "the first object of a template is its root and has no parent");
  // Only an object with no "parent" key is reported. One whose parent id was not found has its
  // message already, and an explicit null is accepted as having none.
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
  // kOnPath marks the walk in progress, so meeting it again means a ring. Meeting kDone only means
  // that the chain joins one already measured.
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
    // Only the part of the path from the meeting point on is the ring. If A has parent B, B has C
    // and C has B, the path is A, B, C and the walk ends at B: B and C are on the ring, while A
    // merely leads to it, gets depth 1 and keeps its parent.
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
  // The first object that is too deep gets its own line and the others one total: with five, one
  // line and "4 more objects".
  size_t tooDeep = 0;
  for (size_t i = 0; i < n; ++i)
    if (depth[i] > kMaxHierarchyDepth && tooDeep++ == 0)
      Problem(ObjWhere(g.objs[i].label) + ": parent",
              "nested deeper than " + std::to_string(kMaxHierarchyDepth) + " parents");
  if (tooDeep > 1) Problem("objects", std::to_string(tooDeep - 1) + " more objects nested too deep");
  // Done after the messages and the depths, which both rely on the links as the file wrote them.
  for (size_t i = 0; i < n; ++i)
    if (onRing[i] || depth[i] > kMaxHierarchyDepth) g.objs[i].parent = -1;
}

// Attaches the components of one object, merges instance overrides into their fields and reads the
// result. An override that finds no component of its kind is a problem, whether the object has no
// component list or merely lacks that kind.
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
    // A later value replaces the earlier one in place and brings its own scope. If the component
    // says speed 2 and an override says 5, one entry remains, with 5, and any ids in it are looked
    // up where the override was written.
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
    // Overrides go to the first component of a kind that was attached. A second one of the same
    // kind keeps the values of its own entry.
    if (!seenKinds.count(type))
      for (auto& ov : o.overrides)
        if (auto at = ov.components->find(type); at != ov.components->end())
          for (auto& [k, v] : at->items()) put(k, &v, &ov.scope);
    seenKinds.insert(type);
    std::set<std::string> given;
    for (auto& [k, vs] : values) {
      const json& v = *vs.first;
      if (k == "enabled") {
        if (!v.is_boolean()) Problem(where + ": " + type + ": enabled", "expected bool, got " + Describe(v));
        else if (!v.get<bool>()) c->SetEnabled(false);
        continue;
      }
      const FieldInfo* f = kind->Find(k);
      if (!f) {
        Problem(where + ": " + type + ": " + BareName(k), "unknown field");
        continue;
      }
      // Noted before the value is read, so a required field with a bad value is not reported as
      // missing too.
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
      if (!seenKinds.count(kind))
        Problem(where + ": " + BareName(kind), "overridden, but the object has no " + BareName(kind) + " component");
}

// Finds the asset that a field names and stores it in elem. "#id" means a template or an inline
// clip, depending on the field's refKind; anything else is a path for the asset store. Templates
// are looked up in scope.home, the table belonging to the text that wrote the value, so a piece's
// template keeps its own names when another file uses it.
void Builder::SetAsset(Group& g, const Scope& scope, const FieldInfo& f, void* elem, const std::string& name,
                       const std::string& where) {
  std::shared_ptr<Asset> asset;
  if (name[0] == '#') {
    std::string id = name.substr(1);
    if (f.refKind == "template") {
      auto it = scope.home->byName.find(id);
      if (it == scope.home->byName.end()) {
        Problem(where, "no template " + Quote(name) +
                           (uses_.empty() ? " in this file" : " in this file or the pieces it uses"));
        return;
      }
      if (!g.templateId.empty() && scope.home == table_.get()) templateLinks_[g.templateId].insert(id);
      // For a template of this file the pointer may still lead to an empty shell. Run moves the
      // objects into that same Template later.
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
      // Fields that name the same clip share one asset. The cache goes by id alone, so a clip
      // first read for another refKind is caught by the setAsset test at the end.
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

// Settles the object references noted while components were read. Each is looked up only in its
// own group and under its prefix: "hinge" written inside instance "door/" means "door/hinge",
// never a "hinge" elsewhere in the scene. An empty string from resolve means success.
void Builder::ResolveRefs() {
  for (auto& p : pending_) {
    Group& g = *p.group;
    auto it = g.byId.find(p.prefix + p.id);
    if (it == g.byId.end()) {
      std::string in = !p.prefix.empty()  ? " inside instance " + Quote(p.prefix.substr(0, p.prefix.size() - 1))
                       : g.prefix.empty() ? " in this file"
                                          : " in this template";
      Problem(p.path, "no object " + Quote(p.id) + in);
      continue;
    }
    std::string problem = p.resolve(*g.objs[it->second].obj);
    if (!problem.empty()) Problem(p.path, problem);
  }
}

// Runs the checks of each component kind over one group. For a scene group a finding is a problem
// and refuses the file; for a template group it is only recorded in the template's table entry.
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
            // Only the first finding is kept, as place and message in one string, and an entry
            // that is already open is not overwritten.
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

// A failure adds a line to problems, and callers depend on that: the scene checker makes no
// builder then and judges the file only by whether problems is empty.
bool ParseFile(const std::string& path, json& doc, std::vector<std::string>& problems) {
  std::string error;
  if (ReadJsonFile(path, doc, error)) return true;
  problems.push_back(error);
  return false;
}

}  // namespace scenefile
}  // namespace sr
