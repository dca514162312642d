#include "platform/services/backend/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace sr {

namespace {

namespace fs = std::filesystem;

const char* KindOf(mode_t m) {
  if (S_ISREG(m)) return "a regular file";
  if (S_ISDIR(m)) return "a folder";
  if (S_ISFIFO(m)) return "a FIFO";
  if (S_ISSOCK(m)) return "a socket";
  if (S_ISCHR(m)) return "a character device";
  if (S_ISBLK(m)) return "a block device";
  return "not a regular file";
}

// Group and other bits off; the owner's bits as they are.
void Narrow(const std::string& path, const struct stat& st) {
  if ((st.st_mode & 077) != 0 && st.st_uid == geteuid()) chmod(path.c_str(), st.st_mode & 0700);
}

}  // namespace

std::string NotARegularFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return KindOf(st.st_mode);
}

bool MakePrivateFolder(const std::string& dir, std::string& why) {
  if (dir.empty()) return true;
  fs::path p = fs::path(dir).lexically_normal();
  fs::path sofar;
  for (const auto& part : p) {
    sofar /= part;
    struct stat st;
    if (stat(sofar.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        why = "folder " + sofar.string() + " is " + KindOf(st.st_mode);
        return false;
      }
      continue;
    }
    if (mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST) {
      why = "cannot make folder " + sofar.string() + ": " + std::strerror(errno);
      return false;
    }
    chmod(sofar.c_str(), 0700);
  }
  return true;
}

bool PrepareStoreFile(const std::string& path, std::string& why) {
  fs::path parent = fs::path(path).parent_path();
  struct stat st;
  if (!parent.empty() && stat(parent.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    why = "its folder " + parent.string() + " is " + KindOf(st.st_mode);
    return false;
  }
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      why = "it is " + std::string(KindOf(st.st_mode)) + ", not a regular file";
      return false;
    }
    Narrow(path, st);
    for (const char* side : {"-wal", "-shm", "-journal"}) {
      std::string s = path + side;
      struct stat ss;
      if (stat(s.c_str(), &ss) != 0) continue;
      if (!S_ISREG(ss.st_mode)) {
        why = s + " beside it is " + KindOf(ss.st_mode);
        return false;
      }
      Narrow(s, ss);
    }
    return true;
  }
  // SQLite would make the file 0644 less the umask and give its log files the same mode:
  // made here first, they are all 0600. O_NOFOLLOW: a dangling link is not followed out of
  // the folder.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    int err = errno;
    // Made by someone else just now: checked as any existing file. A link that leads
    // nowhere is refused rather than followed.
    if (err == EEXIST && stat(path.c_str(), &st) == 0) return PrepareStoreFile(path, why);
    if (err == EEXIST) {
      why = "it is a link that leads nowhere";
      return false;
    }
    why = std::string("cannot create it: ") + std::strerror(err);
    return false;
  }
  fchmod(fd, 0600);
  close(fd);
  return true;
}

}  // namespace sr
