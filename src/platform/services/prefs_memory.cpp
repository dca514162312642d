/*
 * Keeps preferences in an in-memory map: the setters and Commit store through Put, and a getter
 * returns a value only under the type last set.
 */
#include "platform/services/prefs.h"

namespace sr {

namespace {
// In a native build, the buffer turns to the heap once these bytes are used up.
constexpr size_t kRoom = 32 * 1024;
}

// Each member points at the one before it, so their declaration order in the class must stay.
MemoryPrefs::MemoryPrefs()
    : room_(new std::byte[kRoom]), buffer_(room_.get(), kRoom), pool_(&buffer_), values_(&pool_) {}

void MemoryPrefs::Put(const std::string& key, Value v) {
  auto it = values_.find(key);
  if (it != values_.end()) {
    it->second = std::move(v);
    return;
  }
  // Builds the key in place from pointer and length, so a native build takes its room from the
  // pool without a temporary string.
  values_.emplace(std::piecewise_construct, std::forward_as_tuple(key.data(), key.size()),
                  std::forward_as_tuple(std::move(v)));
}

void MemoryPrefs::DeleteKey(const std::string& key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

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
// Later operations win: SetInt then DeleteKey on one key leaves it missing.
bool MemoryPrefs::Commit(const PrefsBatch& batch) {
  for (const auto& op : batch.ops()) {
    if (op.erase) DeleteKey(op.key);
    else Put(op.key, op.value);
  }
  return true;
}
}  // namespace sr
