// Scene rendering components: camera, mesh renderer, light.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/registry.h"

namespace sr {

class Mesh : public Asset {
 public:
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<uint32_t> indices;
  unsigned vao = 0, vbo = 0, ibo = 0;  // unused: the GL renderer keeps its own buffers per mesh
  // Distance of the farthest vertex from the mesh origin (culling).
  float Radius() const;
};

// Shared built-in shapes, centred on the origin: "box" (1 x 1 x 1), "pane" (1 x 1 x 0.04, its
// face towards -z and +z), "plane" (1 x 1 in x-z, facing +y), "sphere" (diameter 1).
// Null for any other name.
std::shared_ptr<Mesh> BuiltinMesh(const std::string& shape);

class Camera : public Component {
 public:
  static const char* KindName() { return "Camera"; }
  static void Describe(Fields<Camera>& f);
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 120.f;
  Color background{0.05f, 0.06f, 0.09f, 1.f};
  float fogStart = 25.f, fogEnd = 90.f;

  // The first enabled camera on an active object.
  static Camera* Main(World& w);
  // Ray through a normalised screen point (0..1, y down).
  void ScreenRay(Vec2 point, float aspect, Vec3& origin, Vec3& dir) const;
  // Normalised screen point of a world position; z < 0 when behind the camera.
  Vec3 WorldToScreen(Vec3 world, float aspect) const;
  Mat4 View() const;
  Mat4 Projection(float aspect) const;
};

// Draws a mesh: a built-in shape ("box", "pane", "plane", "sphere") or a mesh asset.
// Disabling the component hides the mesh (the render switch).
class MeshRenderer : public Component {
 public:
  static const char* KindName() { return "MeshRenderer"; }
  static void Describe(Fields<MeshRenderer>& f);
  std::string shape = "box";
  std::shared_ptr<Mesh> mesh;  // overrides shape when set
  Color color{0.8f, 0.8f, 0.8f, 1.f};
  Color emission{0.f, 0.f, 0.f, 0.f};
  bool glass = false;  // transparent, rim-lit, tinted
};

// Registers the render kinds and the "mesh" loader (RegisterPlatformComponents calls it).
void RegisterRenderComponents();

class Light : public Component {
 public:
  static const char* KindName() { return "Light"; }
  static void Describe(Fields<Light>& f);
  Color color{1.f, 0.97f, 0.9f, 1.f};
  float intensity = 1.f;
  Vec3 direction{-0.3f, -1.f, 0.4f};
};

}  // namespace sr
