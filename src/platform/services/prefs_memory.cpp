#include "platform/services/prefs.h"

namespace sr {

// A key stored with another type reads as the default, as the store's typed getters do.
int MemoryPrefs::GetInt(const std::string& key, int def) {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return def;
}
float MemoryPrefs::GetFloat(const std::string& key, float def) {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return def;
}
std::string MemoryPrefs::GetString(const std::string& key, const std::string& def) {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return def;
}

}  // namespace sr

namespace sr {
bool MemoryPrefs::Commit(const PrefsBatch& batch) {
  for (const auto& op : batch.ops()) {
    if (op.erase) values_.erase(op.key);
    else values_[op.key] = op.value;
  }
  return true;
}
}  // namespace sr
