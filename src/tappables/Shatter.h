// What a pane and a breakable box share: the random quarter turn at start, the shatter sound
// chosen by the strength of gravity, and switching the whole object off as a body.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"

namespace sr {

using ClipList = std::vector<std::shared_ptr<AudioClip>>;

// Which shatter list a gravity's y selects. Both can be false at exactly |y| == 1.
inline bool UsesNormalShatterSounds(float gravityY) { return gravityY > 1.f || gravityY < -1.f; }
inline bool UsesNoGravityShatterSounds(float gravityY) { return gravityY > -1.f && gravityY < 1.f; }

// The world gravity's y, 0 without a physics backend.
float WorldGravityY(GameContext& world);

// Turns the object about its own z by 0, 90 or 180 degrees (never 270), drawn from the
// world's random generator.
void RandomQuarterTurn(Component& c);

// One clip of the band in force, played once on the object's own audio source.
void PlayShatterSound(Component& c, const ClipList& normal, const ClipList& noGravity);

// Kinematic body, collider off, mesh hidden; the object itself stays active.
void FreezeAndHide(GameObject& obj);

// Load-time checks shared by the shattering kinds.
void CheckShatterSounds(const ClipList& normal, const ClipList& noGravity, std::vector<std::string>& p);

}  // namespace sr
