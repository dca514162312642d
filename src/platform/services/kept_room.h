// Containers whose entries come from room made up front (std::pmr), so that adding one later
// allocates nothing. The browser build's C++ library has no <memory_resource>: there the same
// names are the plain containers, and the kept room is a native build's saving only.
#pragma once
#include <cstddef>

#if __has_include(<memory_resource>)
#include <memory_resource>
#include <map>
#include <string>
#include <unordered_map>

namespace sr::kept {
using Buffer = std::pmr::monotonic_buffer_resource;
using Pool = std::pmr::unsynchronized_pool_resource;  // hands erased entries' room out again
using String = std::pmr::string;
template <class K, class V, class Order>
using Map = std::pmr::map<K, V, Order>;
template <class K, class V>
using UnorderedMap = std::pmr::unordered_map<K, V>;
}  // namespace sr::kept
#else
#include <map>
#include <string>
#include <unordered_map>

namespace sr::kept {
struct Buffer {
  Buffer(void*, std::size_t) {}
};
struct Pool {
  explicit Pool(Buffer*) {}
};
using String = std::string;
template <class K, class V, class Order>
struct Map : std::map<K, V, Order> {
  explicit Map(Pool*) {}
};
template <class K, class V>
struct UnorderedMap : std::unordered_map<K, V> {
  explicit UnorderedMap(Pool*) {}
};
}  // namespace sr::kept
#endif
