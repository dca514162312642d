#include "platform/core/block_pool.h"

#include <mutex>
#include <new>

namespace sr::blocks {

namespace {

constexpr std::size_t kStep = 16;  // class width, and the alignment kept
constexpr std::size_t kLargest = kLargestKept;
constexpr std::size_t kClasses = kLargest / kStep;

struct FreeBlock {
  FreeBlock* next;
};

// Intrusive lists, so keeping a block never allocates. Template building may run beside the
// main thread (scene checks), hence the lock; it is never contended during play.
struct Pool {
  std::mutex lock;
  FreeBlock* heads[kClasses] = {};
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // never destroyed: blocks may come back during exit
  return *pool;
}

std::size_t ClassOf(std::size_t bytes) { return (bytes + kStep - 1) / kStep - 1; }

}  // namespace

void* Take(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (!kKeepsBlocks || bytes > kLargest) return ::operator new(bytes);
  std::size_t c = ClassOf(bytes);
  Pool& pool = ThePool();
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    if (FreeBlock* b = pool.heads[c]) {
      pool.heads[c] = b->next;
      return b;
    }
  }
  return ::operator new((c + 1) * kStep);
}

void Give(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes == 0) bytes = 1;
  if (!kKeepsBlocks || bytes > kLargest) {
    ::operator delete(block);
    return;
  }
  std::size_t c = ClassOf(bytes);
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  auto* b = static_cast<FreeBlock*>(block);
  b->next = pool.heads[c];
  pool.heads[c] = b;
}

}  // namespace sr::blocks
