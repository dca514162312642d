// A small driver for the demo scene: flies the camera through the course, keeps the HUD
// moving, swings the rope, pulses the flare and bursts panes into shards as the camera nears.
#pragma once
#include <vector>

#include "platform/core/registry.h"
#include "platform/fx/fx.h"
#include "platform/render/fracture.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace sr {

class DemoDriver : public Component {
 public:
  static const char* KindName() { return "DemoDriver"; }
  static void Describe(Fields<DemoDriver>& f);

  float Speed = 6.f;            // world units per second along +z
  float CourseLength = 90.f;    // the rig jumps back to its start after this distance
  float ShatterDistance = 7.f;  // a pane bursts when the camera is this close
  int ShardPieces = 18;         // pieces per pane
  Ref<Image> ReserveBar;        // filled by how much course is left
  Ref<Text> Percent;            // "NN%" of the course
  Ref<LineRenderer> Rope;       // swung as a pendulum from RopeAnchor
  Ref<GameObject> RopeWeight;   // hangs at the rope's end
  Vec3 RopeAnchor{0.f, 4.f, 30.f};
  float RopeLength = 2.5f;
  Ref<LensFlare> Flare;                // pulses
  std::vector<Ref<GameObject>> Panes;  // burst in turn

  // Bursts a pane now (also what the bench uses to make live shards): pieces become glass
  // objects that fly and fall. Returns the number of shards made.
  int Burst(GameObject& pane);
  size_t liveShards() const { return shards_.size(); }

 protected:
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  struct Shard {
    Ref<GameObject> obj;
    Vec3 velocity;
    Vec3 spin;  // degrees per second
    float age;
  };

  void Restart();
  void MoveShardsAndRope(float dt);
  std::shared_ptr<const std::vector<ShardPiece>> PaneFracture(GameObject& pane) const;
  void Retire(GameObject& shard);

  static constexpr int kRopeSegments = 12;
  Vec3 start_{0.f};
  std::vector<Shard> shards_;
  std::vector<Ref<GameObject>> spare_;  // shard objects switched off, for the next burst
  std::vector<Vec3> ropePoints_;        // the rope's points of this step, storage kept
  float swingTime_ = 0.f;
  uint32_t bursts_ = 0;
};

}  // namespace sr
