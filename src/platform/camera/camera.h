// The scene camera and the one screen ray that tap picking and drawing both follow. Below
// physics and rendering, so both read the same view without knowing each other.
#pragma once
#include "platform/core/registry.h"

namespace sr {

class World;
class GameContext;

class Camera final : public Component {
 public:
  static const char* KindName() { return "Camera"; }
  static void Describe(Fields<Camera>& f);
  float fieldOfView = 60.f;                    // vertical, degrees
  float nearClip = 0.1f;                       // distance to the near plane
  float farClip = 120.f;                       // distance to the far plane; also how far a tap reaches
  Color background{0.05f, 0.06f, 0.09f, 1.f};  // clear colour and fog colour
  float fogStart = 25.f;                       // distance where fog begins
  float fogEnd = 90.f;                         // distance where fog is full

  // The first enabled camera on an active object.
  static Camera* Main(GameContext& w);
  // Ray through a normalised screen point (0..1, y down): from the camera's position, unit
  // direction, through the very view and projection the renderer draws with.
  void ScreenRay(Vec2 point, float aspect, Vec3& origin, Vec3& dir) const;
  // Normalised screen point of a world position; z < 0 when behind the camera.
  Vec3 WorldToScreen(Vec3 world, float aspect) const;
  Mat4 View() const;
  Mat4 Projection(float aspect) const;
};

// The ray a tap at a normalised screen point travels along: the main camera's ScreenRay for
// the aspect of the world's input screen size, reaching to its far clip. False without a
// camera.
bool MainCameraRay(World& world, Vec2 point, Vec3& origin, Vec3& dir, float& length);

}  // namespace sr
