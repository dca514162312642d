// Opening the files the game reads and writes on a player's word (scenes, settings, replays,
// logs): only regular files. A FIFO would hold the open, or the first read, until some other
// process writes to it, and a device such as /dev/zero never ends; both are refused by name,
// without waiting on them.
#pragma once
#include <cstdint>
#include <string>

namespace sr {

class RegularFile {
 public:
  RegularFile() = default;
  RegularFile(RegularFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // Opened for reading when `path` is a regular file; closed with `error` ("PATH: ...")
  // otherwise. The open itself never waits: it is made non-blocking, then looked at.
  static RegularFile OpenToRead(const std::string& path, std::string& error);
  // Opened for writing, created when missing and (when `empty`) emptied only once it is known
  // to be a regular file: a device is never truncated, a FIFO never waited on.
  static RegularFile OpenToWrite(const std::string& path, std::string& error, bool empty = true);

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The size when opened.
  std::uint64_t size() const { return size_; }
  // Hands the descriptor over; the caller closes it.
  int Release();

  // The rest of the file, refused (with `error` naming `path`) when it holds more than
  // `limit` bytes: a file still growing stops at the limit too.
  bool ReadAll(const std::string& path, std::uint64_t limit, std::string& text, std::string& error);
  // All of `data`, or false with errno set.
  bool WriteAll(const char* data, std::size_t n);

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// "PATH: larger than N MB, the most a file of the game may hold".
std::string TooLargeText(const std::string& path, std::uint64_t limit);

}  // namespace sr
