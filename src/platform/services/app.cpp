// Opening links: http and https only, through the desktop's opener with an argument vector.
#include "platform/services/app.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/services/quote.h"
#include "platform/services/log.h"

extern char** environ;

namespace sr {

bool IsSafeWebLink(const std::string& url) {
  std::string lower;
  for (char c : url.substr(0, 8)) lower += char(std::tolower(static_cast<unsigned char>(c)));
  size_t start = 0;
  if (lower.rfind("https://", 0) == 0) start = 8;
  else if (lower.rfind("http://", 0) == 0) start = 7;
  else return false;
  if (url.size() <= start) return false;
  if (url[start] == '/' || url[start] == '?' || url[start] == '#') return false;  // no host
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7f) return false;  // spaces and control characters
  return true;
}

#ifndef __EMSCRIPTEN__
namespace {
// Openers that had not finished when last looked at.
std::mutex& PendingLock() {
  static std::mutex m;
  return m;
}
std::vector<pid_t>& Pending() {
  static std::vector<pid_t> p;
  return p;
}

// The opener hands the link to the browser and exits; until it is waited for it stays a
// zombie. A thread of its own waits for each, so the game thread never does; without a thread
// to be had, those still running are looked at again at the next link.
void ReapWhenDone(pid_t pid) {
  {
    std::lock_guard<std::mutex> lock(PendingLock());
    auto& pending = Pending();
    pending.erase(
        std::remove_if(pending.begin(), pending.end(), [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; }),
        pending.end());
  }
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) return;
    std::lock_guard<std::mutex> lock(PendingLock());
    Pending().push_back(pid);
  }
}
}  // namespace
#endif

bool AppServices::OpenURL(const std::string& url) {
  if (!IsSafeWebLink(url)) {
    Log::Warn("refused to open link " + QuoteName(url) + ": only http and https links open");
    return false;
  }
#ifdef __EMSCRIPTEN__
  // The page opens it in a new tab; the link goes over as a string, never as code.
  // (With "noopener" window.open always answers null, so the opener is cut by hand.)
  int opened = EM_ASM_INT(
      {
        var w = window.open(UTF8ToString($0), "_blank");
        if (!w) return 0;
        w.opener = null;
        return 1;
      },
      url.c_str());
  if (!opened) Log::Warn("the browser did not open " + QuoteName(url) + " (a pop-up blocker?)");
  return opened != 0;
#else
  // No shell: the link is one argument of the opener, whatever characters it holds.
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (rc != 0) {
    Log::Warn("could not start xdg-open for " + QuoteName(url));
    return false;
  }
  ReapWhenDone(pid);
  return true;
#endif
}

}  // namespace sr
