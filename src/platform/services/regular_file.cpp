// Non-blocking opens looked at before use.
#include "platform/services/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/services/quote.h"

namespace sr {
namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

std::string NotRegular(const std::string& path, mode_t mode) {
  return BareName(path) + ": not a regular file (" + KindOf(mode) + ")";
}

// The open failed: say what stands there when it is not a regular file (a FIFO without a
// reader refuses a non-blocking write open with ENXIO), else the system's reason.
std::string OpenFailed(const std::string& path, int err, const char* what) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return NotRegular(path, st.st_mode);
  return BareName(path) + ": cannot " + what + " the file: " + std::strerror(err);
}

// Blocking again, now that the descriptor is known to be a regular file's.
void MakeBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

int RegularFile::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {

// A non-blocking open (a FIFO's would wait for its other end), then a look at what was opened;
// -1, with the error, unless it is a regular file.
int OpenRegular(const std::string& path, int flags, const char* what, struct stat& st, std::string& error) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = OpenFailed(path, errno, what);
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    error = OpenFailed(path, errno, what);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    error = NotRegular(path, st.st_mode);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

RegularFile RegularFile::OpenToRead(const std::string& path, std::string& error) {
  RegularFile f;
  struct stat st;
  int fd = OpenRegular(path, O_RDONLY, "read", st, error);
  if (fd < 0) return f;
  MakeBlocking(fd);
  f.fd_ = fd;
  f.size_ = static_cast<std::uint64_t>(st.st_size);
  return f;
}

RegularFile RegularFile::OpenToWrite(const std::string& path, std::string& error, bool empty) {
  RegularFile f;
  struct stat st;
  int fd = OpenRegular(path, O_WRONLY | O_CREAT, "write", st, error);
  if (fd < 0) return f;
  // Emptied only now that it is known to be a regular file: a device is never truncated.
  if (empty && ::ftruncate(fd, 0) != 0) {
    error = OpenFailed(path, errno, "write");
    ::close(fd);
    return f;
  }
  MakeBlocking(fd);
  f.fd_ = fd;
  return f;
}

bool RegularFile::ReadAll(const std::string& path, std::uint64_t limit, std::string& text, std::string& error) {
  text.clear();
  if (size_ > limit) {
    error = TooLargeText(path, limit);
    return false;
  }
  text.reserve(static_cast<size_t>(size_));
  char buf[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd_, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = BareName(path) + ": cannot read the file: " + std::strerror(errno);
      text.clear();
      return false;
    }
    if (got == 0) return true;
    text.append(buf, static_cast<size_t>(got));
    if (text.size() > limit) {
      error = TooLargeText(path, limit);
      text.clear();
      text.shrink_to_fit();
      return false;
    }
  }
}

bool RegularFile::WriteAll(const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd_, data, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

std::string TooLargeText(const std::string& path, std::uint64_t limit) {
  return BareName(path) + ": larger than " + std::to_string(limit >> 20) + " MB, the most a file of the game may hold";
}

}  // namespace sr
