#include "platform/services/backend/sqlite_memory.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define SR_KEEP_SQLITE_MEMORY 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SR_KEEP_SQLITE_MEMORY 0
#endif
#endif
#ifndef SR_KEEP_SQLITE_MEMORY
#define SR_KEEP_SQLITE_MEMORY 1
#endif

namespace sr {

#if SR_KEEP_SQLITE_MEMORY
namespace {

// Sizes in powers of two from 16 bytes; larger blocks (a big page, a long text) are the
// system's to keep. Each block starts with its class, padded to keep SQLite's 8-byte alignment.
constexpr int kClasses = 17;  // 16 B .. 1 MiB
constexpr size_t kHeader = 16;

struct FreeBlock {
  FreeBlock* next;
};

sqlite3_mem_methods gSystem;
std::mutex gMutex;
FreeBlock* gFree[kClasses] = {};

int ClassOf(int n) {
  int c = 0;
  size_t size = 16;
  while (size < size_t(n) && c < kClasses) size <<= 1, ++c;
  return c;  // kClasses: not kept
}
size_t SizeOf(int c) { return size_t(16) << c; }

int Header(void* p) {
  int32_t c;
  std::memcpy(&c, static_cast<char*>(p) - kHeader, sizeof c);
  return c;
}

void* Malloc(int n) {
  int c = ClassOf(n);
  if (c < kClasses) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (FreeBlock* b = gFree[c]) {
      gFree[c] = b->next;
      return b;
    }
  }
  size_t body = c < kClasses ? SizeOf(c) : size_t(n);
  auto* raw = static_cast<char*>(gSystem.xMalloc(int(body + kHeader)));
  if (!raw) return nullptr;
  int32_t tag = c;
  std::memcpy(raw, &tag, sizeof tag);
  int32_t asked = n;
  std::memcpy(raw + sizeof tag, &asked, sizeof asked);
  return raw + kHeader;
}

void Free(void* p) {
  if (!p) return;
  int c = Header(p);
  if (c >= kClasses) {
    gSystem.xFree(static_cast<char*>(p) - kHeader);
    return;
  }
  std::lock_guard<std::mutex> lock(gMutex);
  auto* b = static_cast<FreeBlock*>(p);
  b->next = gFree[c];
  gFree[c] = b;
}

int Size(void* p) {
  if (!p) return 0;
  int c = Header(p);
  if (c < kClasses) return int(SizeOf(c));
  int32_t asked;
  std::memcpy(&asked, static_cast<char*>(p) - kHeader + sizeof(int32_t), sizeof asked);
  return asked;
}

void* Realloc(void* p, int n) {
  if (!p) return Malloc(n);
  int have = Size(p);
  if (Header(p) < kClasses && n <= have) return p;
  void* q = Malloc(n);
  if (!q) return nullptr;
  std::memcpy(q, p, size_t(have < n ? have : n));
  Free(p);
  return q;
}

int Roundup(int n) {
  int c = ClassOf(n);
  return c < kClasses ? int(SizeOf(c)) : n;
}
int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}

}  // namespace

void KeepSqliteMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &gSystem) != SQLITE_OK) return;
    sqlite3_mem_methods kept{Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
    // Refused once SQLite has started (a tool's own use of it): it then keeps the system's.
    sqlite3_config(SQLITE_CONFIG_MALLOC, &kept);
  });
}
#else
void KeepSqliteMemory() {}
#endif

}  // namespace sr
