// Hands a fuzz input to code that reads files by path: an in-memory file, rewritten for each
// input, so a long run writes nothing to disk.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace sr::fuzz {

// The path of a file that now holds exactly `data`.
inline std::string AsFile(const uint8_t* data, size_t size) {
  static int fd = memfd_create("sr_fuzz_input", 0);
  if (fd < 0) std::abort();
  if (ftruncate(fd, 0) != 0) std::abort();
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace sr::fuzz
