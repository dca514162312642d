// What one frame draws, gathered from the world without any GL: shared by the GL and the
// null renderer, so headless runs walk the same lists.
#pragma once
#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/fx/fx.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"

namespace sr {

struct MeshItem {
  const std::shared_ptr<Mesh>* mesh;  // the renderer's own pointer (no copy per frame)
  Mat4 model;
  Color color;
  Color emission;
  float depth;  // squared distance to the eye
  bool glass;
};

struct FrameScene {
  bool hasCamera = false;
  Mat4 view{1.f}, proj{1.f};
  Vec3 eye{0.f};
  float aspect = 1.f;
  Color background{0.05f, 0.06f, 0.09f, 1.f};
  float fogStart = 25.f, fogEnd = 90.f;
  Vec3 toLight{0.3f, 1.f, -0.4f};  // normalised, towards the light
  Vec3 lightColor{1.f, 0.97f, 0.9f};
  // Opaque items grouped by mesh; transparent items grouped by mesh, groups and the items in
  // each group back to front (see the GL renderer on why groups and not single items).
  std::vector<MeshItem> opaque, transparent;
  std::vector<const ParticleSystem*> particles;
  std::vector<const LineRenderer*> lines;
  std::vector<const LensFlare*> flares;
};

void CollectScene(World& world, float aspect, FrameScene& out, RenderStats& stats);

}  // namespace sr
