// The pieces of a broken pane. Put on the root of a broken-pane template: when a copy first
// becomes active it builds one child per fractured piece, each with its own dynamic body,
// convex collider and mesh. The pane breaks from where the tap hit it (when a tap broke it),
// with a flash and sparks there. The fracture is made once per distinct pane (size, pieces,
// seed, tap cell) and every copy reuses its meshes. Pieces that fall behind the camera or far below are
// deleted so a long course does not pile them up.
#pragma once
#include <string>

#include "platform/core/registry.h"

namespace sr {

class ShardSet : public Component {
 public:
  static const char* KindName() { return "ShardSet"; }
  static void Describe(Fields<ShardSet>& f);

  Vec3 Size{2.f, 2.f, 0.05f};             // the pane: width, height, thickness (world units)
  int Pieces = 10;                        // shards per pane, 1..64
  int Seed = 1;                           // picks the fracture pattern
  Color Tint{0.7f, 0.85f, 0.95f, 0.45f};  // shard colour
  bool Glass = true;                      // draw the shards as glass
  float Mass = 2.f;                       // kg, shared by the pieces by area
  float Scatter = 0.8f;                   // outward speed of the pieces as they come alive, units/s
  float Push = 1.5f;                      // speed along +z (away from the player), units/s
  float Spin = 3.f;                       // largest spin about each axis, rad/s
  int ShardLayer = 2;                     // layer of the pieces (2: taps pass through them)
  float BehindDistance = 3.f;             // a piece this far behind the camera is deleted, units
  float FallDistance = 25.f;              // a piece this far below its start is deleted, units
  int Sparkles = 40;                      // sparks thrown from the tap point as the pane breaks, 0: none
  float Flash = 1.2f;                     // size of the short flash at the tap point, units; 0: none
  std::string Breaks = "auto";            // "pane", "wood", "metal"; "auto": pane when glass or thin, else wood

  int liveShards() const;  // pieces not yet deleted (the flash and sparks are not counted)
  // Makes every fracture a copy of this set may use, and room for `copies` copies' pieces; the
  // scene loader calls it on templates.
  void PrepareCopies(int copies) const;

 protected:
  void Awake() override;
  void FixedUpdate() override;

 private:
  std::string BreakKind() const;  // "pane", "wood" or "metal", "auto" resolved
  void Build();
  void Burst(Vec3 at);
  void Cull();

  float startY_ = 0.f;
  double sinceCull_ = 0.0;  // scaled seconds of physics steps since the last cull
  bool built_ = false;
};

}  // namespace sr
