// Reading, copying and checking of every field type, one codec per type, shared by the scene
// loader and the template copy. It speaks the JSON library's types, so it sits behind the guard.
#pragma once
#include "platform/backend_only.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/core/registry.h"

namespace sr {

using SceneJson = nlohmann::ordered_json;

// What the loader offers a codec while it reads one value. `path` names the value as problems
// report it: `object "id": Kind: field: [2].subfield`.
class FieldReader {
 public:
  virtual ~FieldReader() = default;
  virtual void Problem(const std::string& path, const std::string& message) = 0;
  // "@id" references resolve once every object of the file (or template) exists; `resolve`
  // then sets the value and returns a problem with the target, or "".
  virtual void Reference(const std::string& path, const std::string& id,
                         std::function<std::string(GameObject&)> resolve) = 0;
  // Asset paths and "#id" names of templates and inline clips.
  virtual void Asset(const FieldInfo& f, void* elem, const std::string& name, const std::string& path) = 0;
};

// Where the objects and components of a template went in its copy.
class FieldCopier {
 public:
  virtual ~FieldCopier() = default;
  virtual GameObject* MapObject(GameObject* o) const = 0;
  virtual Component* MapComponent(Component* c) const = 0;
};

// Reads `v` into the field at `at` (a list when f.list). Problems go to the reader.
void ReadField(const FieldInfo& f, void* at, const SceneJson& v, const std::string& path, FieldReader& r);
// Copies the field at `src` to `dst`, references into the template redirected by `m`.
void CopyField(const FieldInfo& f, void* dst, void* src, const FieldCopier& m);

// Every float of a scene (transforms, fields, curve keys, settings) lies within this bound,
// so that sums and products over a course stay finite and casts to int stay defined.
constexpr double kMaxSceneNumber = 1e6;
std::string BoundText();

// Values the loader also reads outside fields (transforms, settings).
std::string DescribeJson(const SceneJson& v);
std::optional<float> JsonFloat(const SceneJson& v);
std::optional<int> JsonInt(const SceneJson& v);
std::optional<Vec3> JsonVec3(const SceneJson& v);

}  // namespace sr
