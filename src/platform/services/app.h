// Application services: reachability, app facts, links, quit, screen sleep.
#pragma once
#include <string>
#include <vector>

namespace sr {

class AppServices {
 public:
  virtual ~AppServices() = default;
  virtual bool IsOnline() const { return online; }
  // Opens an http or https link in the desktop's browser (argument vector, never a shell).
  // False, with a log line, for any other scheme or a failed start.
  virtual bool OpenURL(const std::string& url);
  virtual void Quit() { quitRequested = true; }
  virtual void SetSleepTimeout(int seconds) { sleepTimeout = seconds; }

  std::string appName = "shardrun";
  std::string appId = "org.shardrun.game";
  std::string appVersion = "0.1.0";
  bool online = true;
  // False where the game cannot end itself (a web page): no way out is offered there.
  bool canQuit = true;
  bool quitRequested = false;
  int sleepTimeout = -2;
};

// Only http:// and https:// links with a host and no control characters.
bool IsSafeWebLink(const std::string& url);

// Records what the game asked for, opens nothing: tests and headless runs.
class FakeAppServices : public AppServices {
 public:
  bool OpenURL(const std::string& url) override {
    opened.push_back(url);
    return IsSafeWebLink(url);
  }
  std::vector<std::string> opened;
};

}  // namespace sr
