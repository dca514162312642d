// Opening links: http and https only, through the desktop's opener with an argument vector.
#include "platform/services/app.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/core/quote.h"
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
  // Reap without blocking the game: the opener detaches from the browser itself.
  int status = 0;
  waitpid(pid, &status, WNOHANG);
  return true;
#endif
}

}  // namespace sr
