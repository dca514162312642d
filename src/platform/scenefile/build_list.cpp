// The build list: the scenes the game ships, in menu order, and the one it opens with.
#include <set>

#include "platform/core/backend/json_text.h"
#include "platform/scenefile/backend/scene_builder.h"

namespace sr {

using namespace scenefile;

namespace {
// A value as the file wrote it, quoted and escaped; lists and objects by their kind only, so
// nothing deep is turned back into text.
std::string Shown(const json& v) {
  if (v.is_string()) return Quote(v.get<std::string>());
  if (v.is_structured()) return v.type_name();
  return v.dump();
}
}  // namespace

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

}  // namespace sr
