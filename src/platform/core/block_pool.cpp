#include "platform/core/block_pool.h"

#include <mutex>
#include <new>

namespace sr::blocks {

namespace {

constexpr std::size_t kStep = 16;  // class width, and the alignment kept
constexpr std::size_t kLargest = kLargestKept;
constexpr std::size_t kClasses = kLargest / kStep;
// Past the small classes, classes double up to kWidest: the tables Bullet grows now and then
// (its pair cache, its tree walks' stacks) take the next one up, each growth a new class.
constexpr std::size_t kWidest = 64 * 1024;
constexpr std::size_t kWideClasses = 5;  // 4, 8, 16, 32 and 64 KB
static_assert(kLargest << kWideClasses == kWidest);

struct FreeBlock {
  FreeBlock* next;
};

// Blocks are carved from slabs, so that a size class met for the first time during play
// takes room already held instead of a trip to the allocator.
constexpr std::size_t kSlab = 64 * 1024;

// Intrusive lists, so keeping a block never allocates. Template building may run beside the
// main thread (scene checks), hence the lock; it is never contended during play.
struct Pool {
  std::mutex lock;
  FreeBlock* heads[kClasses + kWideClasses] = {};
  unsigned char* carve = nullptr;  // the uncarved rest of the newest slab
  std::size_t room = 0;

  // A fresh slab of at least `bytes`; the rest of the old one is left uncarved, its pages
  // untouched.
  void NewSlab(std::size_t bytes) {
    std::size_t size = bytes > kSlab ? (bytes + kStep - 1) / kStep * kStep : kSlab;
    carve = static_cast<unsigned char*>(::operator new(size));
    room = size;
  }
  void* Carve(std::size_t bytes) {
    if (room < bytes) NewSlab(bytes);
    void* b = carve;
    carve += bytes;
    room -= bytes;
    return b;
  }
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // never destroyed: blocks may come back during exit
  return *pool;
}

// The class of a request of 1..kWidest bytes, and the size of its blocks.
std::size_t ClassOf(std::size_t bytes, std::size_t& size) {
  if (bytes <= kLargest) {
    std::size_t c = (bytes + kStep - 1) / kStep - 1;
    size = (c + 1) * kStep;
    return c;
  }
  std::size_t c = kClasses;
  for (size = kLargest * 2; size < bytes; size *= 2) ++c;
  return c;
}

}  // namespace

void* Take(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (!kKeepsBlocks || bytes > kWidest) return ::operator new(bytes);
  std::size_t size = 0;
  std::size_t c = ClassOf(bytes, size);
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  if (FreeBlock* b = pool.heads[c]) {
    pool.heads[c] = b->next;
    return b;
  }
  return pool.Carve(size);
}

void Stock(std::size_t bytes) {
  if (!kKeepsBlocks) return;
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  if (pool.room < bytes) pool.NewSlab(bytes);
}

void Give(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes == 0) bytes = 1;
  if (!kKeepsBlocks || bytes > kWidest) {
    ::operator delete(block);
    return;
  }
  std::size_t size = 0;
  std::size_t c = ClassOf(bytes, size);
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  auto* b = static_cast<FreeBlock*>(block);
  b->next = pool.heads[c];
  pool.heads[c] = b;
}

}  // namespace sr::blocks
