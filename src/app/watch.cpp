// The watcher polls modification times (a few files, five times a second) rather than asking
// the kernel for events: editors save by writing, by renaming over, or by deleting and writing,
// and a poll sees all three the same way.
#include "app/watch.h"

#include <cstdio>
#include <system_error>

#ifndef __EMSCRIPTEN__
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

#include "platform/core/asset.h"
#include "platform/core/world.h"
#include "platform/scenefile/scenefile.h"

namespace sr {

namespace fs = std::filesystem;

namespace {

fs::file_time_type Stamp(const fs::path& p) {
  std::error_code ec;
  auto t = fs::last_write_time(p, ec);
  return ec ? fs::file_time_type::min() : t;
}

}  // namespace

void SceneWatcher::Follow(const std::string& scene) {
  scene_ = scene;
  files_.clear();
  description_.clear();
  generator_.clear();
  sceneFile_ = FindSceneFile(scene);
  if (sceneFile_.empty()) return;
  files_.push_back(sceneFile_);
  // Pieces are watched as a folder: a scene names its pieces, and those name theirs.
  for (const std::string& root : AssetStore::Get().roots()) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(root) / "prefabs", ec))
      if (e.path().extension() == ".json") files_.push_back(e.path());
    // A generated course: its description sits beside the scenes, its generator in the
    // source tree above them. An installed game has neither and watches the scene alone.
    fs::path description = fs::path(root) / "courses" / (scene + ".json");
    fs::path generator = fs::path(root).parent_path() / "tools" / "gen_courses" / "gen_courses.py";
    if (description_.empty() && fs::exists(description, ec) && fs::exists(generator, ec)) {
      description_ = description;
      generator_ = generator;
      files_.push_back(description);
    }
  }
  Remember();
}

void SceneWatcher::Remember() {
  seen_.clear();
  for (const auto& f : files_) seen_[f] = Stamp(f);
}

bool SceneWatcher::Poll(std::chrono::milliseconds interval) {
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < interval) return false;
  last_ = now;
  if (world_.scenes().loadPending()) return false;
  const std::string& active = world_.scenes().activeSceneName();
  if (active != scene_) {
    Follow(active);
    return false;
  }
  fs::path changed;
  for (const auto& f : files_) {
    auto t = Stamp(f);
    // A file caught between an editor's delete and write is looked at again next time.
    if (t != fs::file_time_type::min() && t != seen_[f]) {
      changed = f;
      break;
    }
  }
  if (changed.empty()) return false;
  bool reloaded = (changed != description_ || Regenerate(changed)) && Reload(changed);
  // What the generator wrote is part of this change, not the next one.
  Follow(scene_);
  return reloaded;
}

bool SceneWatcher::Regenerate(const fs::path& description) {
#ifdef __EMSCRIPTEN__
  (void)description;
  return false;
#else
  // No shell: the scene name is a checked file name and goes over as one argument.
  if (!IsValidSceneName(scene_)) return false;
  std::string script = generator_.string();
  const char* argv[] = {"python3", script.c_str(), scene_.c_str(), nullptr};
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
      waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // The generator has printed the file, the room or item and the field.
    std::printf("watch: %s refused (the generator failed); %s keeps running\n", description.string().c_str(),
                scene_.c_str());
    std::fflush(stdout);
    return false;
  }
  return true;
#endif
}

bool SceneWatcher::Reload(const fs::path& changed) {
  auto started = std::chrono::steady_clock::now();
  std::vector<std::string> problems = ValidateSceneFile(sceneFile_.string());
  if (!problems.empty()) {
    for (const auto& p : problems) std::printf("%s\n", p.c_str());
    std::printf("watch: %s refused (%zu problems); %s keeps running\n", changed.string().c_str(), problems.size(),
                scene_.c_str());
    std::fflush(stdout);
    return false;
  }
  std::string error;
  if (!world_.scenes().LoadSceneNow(scene_, error)) {
    std::printf("watch: %s refused: %s; %s keeps running\n", changed.string().c_str(), error.c_str(), scene_.c_str());
    std::fflush(stdout);
    return false;
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  std::printf("watch: reloaded %s after %s changed (%lld ms)\n", scene_.c_str(), changed.string().c_str(),
              static_cast<long long>(ms));
  std::fflush(stdout);
  return true;
}

}  // namespace sr
