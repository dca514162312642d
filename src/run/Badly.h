// Obstacle hits on the camera rig: hit sound, charge to the run, red flash, camera shake.
#pragma once
#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"

namespace sr {

class Badly : public Component {
 public:
  static const char* KindName() { return "Badly"; }
  static void Describe(Fields<Badly>& f);

  Ref<GameObject> RedFonGO;               // red flash overlay (Image)
  std::shared_ptr<AudioClip> SoundBadly;  // played once per counted hit
  int BadlyNaw = 0;                       // 0 ready, 1 flash fading (grace), 2 off for good

  // Sixteen alternating rolls of the rig on scaled-time waits; nets zero.
  Routine Shaking();

 protected:
  void OnTriggerEnter(GameObject& other) override;
  void FixedUpdate() override;
};

}  // namespace sr
