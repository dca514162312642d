// The graphics quality levels, all in one table: what a player gets at 1, 2 and 3.
#include <algorithm>

#include "platform/fx/fx.h"

namespace sr {
namespace {
struct Level {
  float renderScale;     // 1: blurrier picture, far fewer pixels to shade
  float particleFactor;  // fewer sparks and less glass dust
  bool effects;          // lens flares, glass rims, fog detail
};
constexpr Level kLevels[3] = {
    {0.5f, 0.25f, false},  // 1: phones that struggle
    {0.75f, 0.6f, true},   // 2
    {1.0f, 1.0f, true},    // 3: everything
};
// The level a first launch runs at, before any stored choice: the graphics button stores 2
// when it finds none, so that is what must be on screen.
int gLevel = 2;
}  // namespace

namespace Quality {
void SetLevel(int level) { gLevel = std::clamp(level, 1, 3); }
int level() { return gLevel; }
float renderScale() { return kLevels[gLevel - 1].renderScale; }
float particleFactor() { return kLevels[gLevel - 1].particleFactor; }
bool effects() { return kLevels[gLevel - 1].effects; }
}  // namespace Quality
}  // namespace sr
