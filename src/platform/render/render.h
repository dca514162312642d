// Scene rendering components: mesh renderer and light (the camera has a module of its own,
// below rendering and physics both).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/camera/camera.h"
#include "platform/core/registry.h"

namespace sr {

class Mesh : public Asset {
 public:
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<uint32_t> indices;
  // Small and numerous (the pieces of a break): drawn merged with its neighbours in the draw
  // order, already transformed, in one call for the run. Ignored above kMaxBatchedVertices.
  bool batched = false;
  static constexpr size_t kMaxBatchedVertices = 384;
  // Distance of the farthest vertex from the mesh origin (culling).
  float Radius() const;
};

// Shared built-in shapes, centred on the origin: "box" (1 x 1 x 1), "pane" (1 x 1 x 0.04, its
// face towards -z and +z), "plane" (1 x 1 in x-z, facing +y), "sphere" (diameter 1).
// Null for any other name.
std::shared_ptr<Mesh> BuiltinMesh(const std::string& shape);

// Draws a mesh: a built-in shape ("box", "pane", "plane", "sphere") or a mesh asset.
// Disabling the component hides the mesh (the render switch).
class MeshRenderer final : public Component {
 public:
  static const char* KindName() { return "MeshRenderer"; }
  static void Describe(Fields<MeshRenderer>& f);
  std::string shape = "box";
  std::shared_ptr<Mesh> mesh;  // overrides shape when set
  Color color{0.8f, 0.8f, 0.8f, 1.f};
  Color emission{0.f, 0.f, 0.f, 0.f};
  bool glass = false;  // transparent, rim-lit, tinted
};

class Light final : public Component {
 public:
  static const char* KindName() { return "Light"; }
  static void Describe(Fields<Light>& f);
  Color color{1.f, 0.97f, 0.9f, 1.f};
  float intensity = 1.f;
  Vec3 direction{-0.3f, -1.f, 0.4f};
};

}  // namespace sr
