// KeptMap: the physics backend's tables of pairs, contacts and bodies, which reuse their nodes.
#pragma once
#include "platform/backend_only.h"

#include <functional>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/block_pool.h"

namespace sr::bullet {

// An unordered_map that keeps the nodes of erased entries and hands them to later inserts, so a
// table whose entries come and go every step (pairs, contacts, bodies) stops reaching the
// allocator once it has been as full as it gets. Iteration order is the map's own, as before:
// it follows the keys and the order of insertion, not where a node came from. Its first nodes
// and its buckets come from the kept blocks too, so even a table growing during play takes
// room already held.
template <class K, class V>
class KeptMap {
 public:
  using Map = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, blocks::Allocator<std::pair<const K, V>>>;
  using iterator = typename Map::iterator;
  using const_iterator = typename Map::const_iterator;

  iterator begin() { return map_.begin(); }
  iterator end() { return map_.end(); }
  const_iterator begin() const { return map_.begin(); }
  const_iterator end() const { return map_.end(); }
  size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  iterator find(const K& k) { return map_.find(k); }
  const_iterator find(const K& k) const { return map_.find(k); }

  // As the map's try_emplace: the entry for k, made from v when there was none.
  std::pair<iterator, bool> try_emplace(const K& k, const V& v) {
    if (auto it = map_.find(k); it != map_.end()) return {it, false};
    if (spares_.empty()) return map_.try_emplace(k, v);
    return {Reuse(k, [&](V& kept) { kept = v; }), true};
  }
  // A new entry reads as a default value; a list kept in a reused node is emptied, keeping its room.
  V& operator[](const K& k) {
    if (auto it = map_.find(k); it != map_.end()) return it->second;
    if (spares_.empty()) return map_[k];
    return Reuse(k,
                 [](V& kept) {
                   if constexpr (requires { kept.clear(); }) kept.clear();
                   else kept = V{};
                 })
        ->second;
  }
  iterator erase(iterator it) {
    iterator next = std::next(it);
    // The value stays in the node until the node is used again: a list kept there keeps its room.
    spares_.push_back(map_.extract(it));
    return next;
  }
  size_t erase(const K& k) {
    auto it = map_.find(k);
    if (it == map_.end()) return 0;
    erase(it);
    return 1;
  }
  void clear() { map_.clear(); }
  // Makes a spare node for k now (k must not be in the table), so a later insert reuses it.
  template <class Prepare>
  void MakeSpare(const K& k, Prepare prepare) {
    if (map_.count(k)) return;
    auto it = map_.try_emplace(k).first;
    prepare(it->second);
    spares_.push_back(map_.extract(it));
  }
  void ReserveSpares(size_t n) { spares_.reserve(n); }
  // Buckets for n entries and room to keep n erased nodes: the table then grows to n without
  // growing its own lists.
  void Reserve(size_t n) {
    map_.reserve(n);
    spares_.reserve(n);
  }

 private:
  template <class Fill>
  iterator Reuse(const K& k, Fill fill) {
    auto node = std::move(spares_.back());
    spares_.pop_back();
    node.key() = k;
    fill(node.mapped());
    return map_.insert(std::move(node)).position;
  }
  Map map_;
  std::vector<typename Map::node_type> spares_;
};

}  // namespace sr::bullet
