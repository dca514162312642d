/*
 * Keeps the component kinds and answers lookups by name or by C++ type. Register and RegisterPlain
 * build a kind and pass it to Insert, which files it in three maps. The name map owns each kind
 * and the two type maps only point at it; no entry is ever removed, so a returned pointer stays
 * good as long as the registry lives.
 */
#include "platform/core/registry.h"

#include <stdexcept>

namespace sr {

const char* FieldTypeName(FieldType t) {
  switch (t) {
    case FieldType::Bool: return "bool";
    case FieldType::Int: return "int";
    case FieldType::Float: return "float";
    case FieldType::String: return "string";
    case FieldType::Vec3: return "vector [x, y, z]";
    case FieldType::Color: return "colour [r, g, b, a]";
    case FieldType::Curve: return "curve";
    case FieldType::Object: return "object reference";
    case FieldType::Component: return "component reference";
    case FieldType::Asset: return "asset";
    case FieldType::Enum: return "name";
    case FieldType::Record: return "object";
    case FieldType::Argument: return "int, bool or string";
    case FieldType::Event: return "list of bindings [{\"target\": \"@id\", \"operation\": \"name\"}, ...]";
  }
  return "?";
}

const FieldInfo* ComponentKind::Find(const std::string& field) const {
  for (const auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

const FieldInfo* RecordKind::Find(const std::string& field) const {
  for (const auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

Registry& Registry::Get() {
  static Registry r;
  return r;
}

ComponentKind& Registry::Insert(std::unique_ptr<ComponentKind> k, const std::type_info& type) {
  // Registering twice (tests, several worlds) keeps the first: field lists are static.
  if (auto it = byName_.find(k->name); it != byName_.end()) return *it->second;
  // Taken before the move below empties k; the kind itself stays at the same address.
  ComponentKind& ref = *k;
  byType_[k->type] = &ref;
  byRecord_[&type] = &ref;
  byName_[k->name] = std::move(k);
  return ref;
}

const ComponentKind* Registry::Find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentKind* Registry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

const ComponentKind* Registry::Find(const std::type_info& type) const {
  // One type can have several type_info objects, for example across shared libraries, so a missed
  // address falls back to comparing the types themselves.
  if (auto it = byRecord_.find(&type); it != byRecord_.end()) return it->second;
  return Find(std::type_index(type));
}

// The kinds come out sorted by name, the order of byName_.
std::vector<const ComponentKind*> Registry::All() const {
  std::vector<const ComponentKind*> out;
  for (auto& [n, k] : byName_) out.push_back(k.get());
  return out;
}

}  // namespace sr
