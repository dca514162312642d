// The graphics quality levels, all in one table: what a player gets at 1, 2 and 3.
#include <algorithm>

#include "platform/fx/fx.h"

namespace sr {
namespace {
struct Level {
  float renderScale;     // 1: blurrier picture, far fewer pixels to shade
  float particleFactor;  // fewer sparks and less glass dust
  bool effects;          // lens flares, glass rims, fog detail
  bool smoothStretch;    // the smaller picture stretched up filtered, else in blocks (cheaper)
};
// Stretching the smaller picture up is a pass over every pixel of the window: under a software
// rasteriser it costs about what a third of the scene's pixels do, so a level saves only when
// it shades well under two thirds of them: both lower levels shade about a quarter. Level 1's
// half width and height stretch in blocks of four pixels, cheaper than filtered.
constexpr Level kLevels[3] = {
    {0.5f, 0.25f, false, false},  // 1: phones that struggle
    {0.55f, 0.6f, true, true},    // 2
    {1.0f, 1.0f, true, true},     // 3: everything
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
bool smoothStretch() { return kLevels[gLevel - 1].smoothStretch; }
}  // namespace Quality
}  // namespace sr
