// Blocks of memory kept for reuse by size, for what comes and goes in bursts during play: the
// objects and components of a broken pane's pieces and their life tokens. A block given back
// serves the next request of its size without reaching the allocator.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace sr::blocks {

// Under AddressSanitizer every block goes straight back, so a component used after its
// deletion is still caught (and kept blocks are not taken for leaks).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kKeepsBlocks = false;
#else
inline constexpr bool kKeepsBlocks = true;
#endif

// The largest block of the classes 16 bytes apart. Past it, up to 64 KB, classes double;
// larger requests go straight to operator new and back.
inline constexpr std::size_t kLargestKept = 2048;

// A block of at least `bytes`, aligned as operator new aligns. Sizes past the largest kept
// class go straight to operator new and back.
void* Take(std::size_t bytes);
void Give(void* block, std::size_t bytes) noexcept;
// At least `bytes` of room held for blocks not yet carved, for what a scene's bursts will take
// (a fresh slab when the room left is less; its pages are touched only as blocks are carved).
void Stock(std::size_t bytes);

// For std::allocate_shared and containers.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(Take(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { Give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const {
    return true;
  }
};

// Makes `count` of T (default-made) and drops them again, so that the blocks making one takes
// (its own, its life token's) wait ready for the next `count`.
template <class T>
void Reserve(std::size_t count) {
  std::vector<std::unique_ptr<T>> made;
  made.reserve(count);
  for (std::size_t i = 0; i < count; ++i) made.push_back(std::make_unique<T>());
}

}  // namespace sr::blocks
