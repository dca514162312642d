// A shipped course loaded as the headless command line loads it: silent sound, preferences in
// memory, the start scene named.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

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

}  // namespace sr
