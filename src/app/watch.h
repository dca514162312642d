// Live editing in a window (--watch): the running scene reloads when its file, a piece, or the
// course description it is generated from is saved, so a designer sees a change within a second.
#pragma once
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sr {

class World;

class SceneWatcher {
 public:
  explicit SceneWatcher(World& world) : world_(world) {}

  // Looks at the watched files when `interval` has passed since the last look: a changed
  // description is regenerated first; a scene that then validates replaces the running one
  // (the preference store stays), one that does not is refused with its problem lines and the
  // running scene stays. One line on stdout per reload or refusal. Returns whether it reloaded.
  bool Poll(std::chrono::milliseconds interval = std::chrono::milliseconds(200));

  // What is watched for the running scene, for the report and the tests.
  const std::vector<std::filesystem::path>& files() const { return files_; }

 private:
  void Follow(const std::string& scene);
  bool Regenerate(const std::filesystem::path& description);
  bool Reload(const std::filesystem::path& changed);
  void Remember();

  World& world_;
  std::string scene_;
  std::filesystem::path sceneFile_, description_, generator_;
  std::vector<std::filesystem::path> files_;
  std::map<std::filesystem::path, std::filesystem::file_time_type> seen_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace sr
