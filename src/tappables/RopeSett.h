// The rope: draws a line through eleven points every frame; a tap swings the hanging body
// (this component's own object).
#pragma once
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/fx/fx.h"

namespace sr {

class RopeSett : public Component {
 public:
  static const char* KindName() { return "RopeSett"; }
  static void Describe(Fields<RopeSett>& f);

  Ref<GameObject> Rope;                     // the rope's visible object; activated at start
  Ref<LineRenderer> LineRope;               // draws the rope, world-space positions
  std::vector<Ref<GameObject>> ArrayPoint;  // the rope's points, at least 11
  Vec3 AddForce{0.f};                       // velocity change per tap, units/s
  std::shared_ptr<AudioClip> Sound;         // played once on each tap
  bool OneForce = false;                    // true: always +AddForce; false: sign follows local z

  // Points 0..10 of ArrayPoint are drawn.
  static constexpr int kDrawnPoints = 11;
  // Sizes the line for the drawn points (at load, and when it wakes).
  void MakeLineRoom();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTap() override;

 private:
  void Doing();
};

}  // namespace sr
