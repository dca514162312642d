// A shipped course loaded as the headless command line loads it: silent sound, preferences in
// memory, the start scene named.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/world.h"

namespace sr {

inline std::unique_ptr<World> HeadlessCourse(const std::string& scene) {
  AudioSystem::Init(AudioBackend::Null);
  Options opt;
  opt.scene = scene;
  opt.headless = true;
  opt.memoryPrefs = true;
  std::string error;
  auto world = MakeGameWorld(opt, error);
  EXPECT_TRUE(world) << scene << ": " << error;
  return world;
}

// Every course scene in the checkout's scenes folder (the tutorial among them), by name.
inline std::vector<std::string> ShippedCourseScenes() {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(SR_ASSET_DIR) / "scenes", ec)) {
    std::string stem = e.path().stem().string();
    if (e.path().extension() == ".json" && stem.rfind("course_", 0) == 0) names.push_back(stem);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace sr
