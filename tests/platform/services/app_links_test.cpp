// Opening a link starts the desktop's opener; once it has handed the link over and exited it
// is waited for, so no exited opener lingers as a zombie child until the game quits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/services/app.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// Our children as /proc lists them, zombies included.
int Children() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == long(getpid())) ++n;
  }
  return n;
}

TEST(Links, AnOpenerThatHasExitedIsWaitedFor) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the browser opens links in a tab of its own: no opener process";
#endif
  fs::path bin = fs::temp_directory_path() / ("sr_links_" + std::to_string(getpid()));
  fs::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 0\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  ASSERT_EQ(Children(), 0);

  AppServices app;
  EXPECT_TRUE(app.OpenURL("https://example.org/a"));
  EXPECT_TRUE(app.OpenURL("https://example.org/b"));
  // Each opener exits at once; a reaped one leaves /proc, a zombie would stay there for good.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Children() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Children(), 0) << "an opener was left as a zombie";

  setenv("PATH", oldPath.c_str(), 1);
  fs::remove_all(bin);
}

}  // namespace
}  // namespace sr
