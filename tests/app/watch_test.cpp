// Live editing: a saved description is regenerated and the running course reloads with the
// preference store kept; a description or a scene that does not pass is refused and the running
// scene stays. Each test works on its own copy of the assets and the course generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/app.h"
#include "app/watch.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/world.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes `text` and moves the file's time on, so the change is seen whatever the clock's grain.
void Save(const fs::path& p, const std::string& text) {
  std::ofstream(p) << text;
  fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(2));
}

class Watch : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    dir_ = fs::temp_directory_path() / ("shardrun_watch_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    fs::path src = fs::path(SR_TEST_DIR).parent_path();
    fs::create_directories(dir_ / "tools");
    fs::copy(src / "assets", dir_ / "assets", fs::copy_options::recursive);
    fs::copy(src / "tools" / "gen_courses", dir_ / "tools" / "gen_courses", fs::copy_options::recursive);
    fs::path generated = fs::path(SR_GENERATED_ASSET_DIR);
    fs::create_directory_symlink(generated / "sounds", dir_ / "assets" / "sounds");
    fs::create_directory_symlink(generated / "pictures", dir_ / "assets" / "pictures");
    AudioSystem::Init(AudioBackend::Null);
    Options opt;
    opt.scene = "course_03";
    opt.headless = true;
    opt.memoryPrefs = true;
    opt.assetDir = (dir_ / "assets").string();
    std::string error;
    world_ = MakeGameWorld(opt, error);
    ASSERT_TRUE(world_) << error;
    watcher_ = std::make_unique<SceneWatcher>(*world_);
    watcher_->Poll(std::chrono::milliseconds(0));  // takes in the running scene's files
    world_->prefs().SetInt("watch_probe", 7);
  }
  void TearDown() override {
    watcher_.reset();
    world_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path Description() const { return dir_ / "assets" / "courses" / "course_03.json"; }
  fs::path Scene() const { return dir_ / "assets" / "scenes" / "course_03.json"; }
  bool Poll(std::string& out) {
    testing::internal::CaptureStdout();
    bool reloaded = watcher_->Poll(std::chrono::milliseconds(0));
    out = testing::internal::GetCapturedStdout();
    return reloaded;
  }

  fs::path dir_;
  std::unique_ptr<World> world_;
  std::unique_ptr<SceneWatcher> watcher_;
};

TEST_F(Watch, ASavedDescriptionIsRegeneratedAndReloadedKeepingThePreferences) {
  std::string text = Read(Description());
  size_t at = text.find("\"wall\"");
  ASSERT_NE(at, std::string::npos);
  size_t open = text.find('[', at), close = text.find(']', at);
  Save(Description(), text.substr(0, open) + "[0.95, 0.35, 0.25" + text.substr(close));
  std::string out;
  EXPECT_TRUE(Poll(out)) << out;
  EXPECT_NE(out.find("watch: reloaded course_03"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one line per reload: " << out;
  EXPECT_NE(Read(Scene()).find("0.95"), std::string::npos) << "the scene was regenerated";
  EXPECT_EQ(world_->scenes().activeSceneName(), "course_03");
  EXPECT_EQ(world_->prefs().GetInt("watch_probe"), 7);
  // What the generator wrote was part of that change: the next look finds nothing new.
  EXPECT_FALSE(Poll(out)) << out;
}

TEST_F(Watch, AFileThatDoesNotPassIsRefusedAndTheRunningSceneStays) {
  struct Case {
    const char* label;
    bool description;  // spoil the description (else the scene file itself)
    const char* from;  // replaced once by `to`
    const char* to;
    const char* wanted;  // in what the watcher prints
  } cases[] = {
      {"description", true, "\"rooms\"", "\"roomz\"", "refused (the generator failed)"},
      {"scene", false, "\"fixedDeltaTime\": 0.02", "\"fixedDeltaTime\": \"fast\"", "fixedDeltaTime"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    size_t objects = world_->objectCount();
    std::string scene = Read(Scene());
    fs::path file = c.description ? Description() : Scene();
    std::string text = Read(file);
    size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    Save(file, text.substr(0, at) + c.to + text.substr(at + std::string(c.from).size()));
    std::string out;
    EXPECT_FALSE(Poll(out)) << out;
    EXPECT_NE(out.find(c.wanted), std::string::npos) << out;
    EXPECT_NE(out.find("course_03 keeps running"), std::string::npos) << out;
    EXPECT_EQ(world_->objectCount(), objects);
    EXPECT_EQ(world_->prefs().GetInt("watch_probe"), 7);
    if (c.description) {
      EXPECT_EQ(Read(Scene()), scene) << "a refused description leaves the scene file as it was";
    }
    // Mended, it reloads.
    Save(file, text);
    EXPECT_TRUE(Poll(out)) << out;
  }
}

}  // namespace
}  // namespace sr
