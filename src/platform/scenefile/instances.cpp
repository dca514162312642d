// Instances of templates: a copy of the template's objects in place of an entry, with the
// entry's overrides, and the rings and depths that templates naming templates can make.
#include <algorithm>
#include <map>
#include <set>

#include "platform/scenefile/backend/scene_builder.h"

namespace sr {
namespace scenefile {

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
      Problem(label, "unknown key " + Quote(k) +
                         " (an instance sets only id, name, parent, active, position, rotation, scale and overrides)");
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
    Problem(label + ": template",
            "no template " + Quote(name) + (uses_.empty() ? " in this file" : " in this file or the pieces it uses"));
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
          Problem(label + ": overrides: " + BareName(oid),
                  "expected {\"Kind\": {\"Field\": value}}, got " + Describe(comps));
          ok = false;
          continue;
        }
        for (auto& [kind, fields] : comps.items())
          if (!fields.is_object()) {
            Problem(label + ": overrides: " + BareName(oid) + ": " + BareName(kind),
                    "expected {\"Field\": value}, got " + Describe(fields));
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

}  // namespace scenefile
}  // namespace sr
