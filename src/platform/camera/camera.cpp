// Camera maths: the view, the projection and the screen ray built from them.
#include "platform/camera/camera.h"

#include <cmath>

#include "platform/core/backend/world_access.h"
#include "platform/core/world.h"

namespace sr {

void Camera::Describe(Fields<Camera>& f) {
  f.Add("fieldOfView", &Camera::fieldOfView)
      .Add("nearClip", &Camera::nearClip)
      .Add("farClip", &Camera::farClip)
      .Add("background", &Camera::background)
      .Add("fogStart", &Camera::fogStart)
      .Add("fogEnd", &Camera::fogEnd)
      .Check([](Camera& c, std::vector<std::string>& p) {
        if (c.fieldOfView <= 1.f || c.fieldOfView >= 179.f)
          p.push_back("fieldOfView: must be between 1 and 179 degrees");
        if (c.nearClip <= 0.f) p.push_back("nearClip: must be above 0");
        if (c.farClip <= c.nearClip) p.push_back("farClip: must be beyond nearClip");
      });
}

Camera* Camera::Main(GameContext& w) {
  for (auto& o : WorldAccess::Of(w).objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    for (auto& c : o->components())
      if (auto* cam = ComponentAs<Camera>(c.get()); cam && cam->enabled()) return cam;
  }
  return nullptr;
}

// The world is laid out the way level designers think of it: +z ahead, +y up, +x to the right.
// That is a left-handed frame, so the view mirrors z into GL's right-handed eye space (the GL
// renderer flips its front-face winding to match).
Mat4 Camera::View() const {
  const Transform& t = transform();
  Mat4 camToWorld = glm::translate(Mat4(1.f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::scale(Mat4(1.f), Vec3(1.f, 1.f, -1.f)) * glm::inverse(camToWorld);
}

Mat4 Camera::Projection(float aspect) const {
  return glm::perspective(glm::radians(fieldOfView), aspect > 0.f ? aspect : 1.f, nearClip, farClip);
}

// Unprojecting the near and far points of the drawn view, rather than rebuilding a frame
// from the transform's axes, keeps the ray on the picture whatever the view's handedness.
void Camera::ScreenRay(Vec2 point, float aspect, Vec3& origin, Vec3& dir) const {
  Mat4 inv = glm::inverse(Projection(aspect) * View());
  Vec2 ndc(point.x * 2.f - 1.f, 1.f - point.y * 2.f);
  Vec4 n = inv * Vec4(ndc, -1.f, 1.f);
  Vec4 f = inv * Vec4(ndc, 1.f, 1.f);
  Vec3 nearP = Vec3(n) / n.w, farP = Vec3(f) / f.w;
  origin = transform().position();
  dir = glm::normalize(farP - nearP);
}

Vec3 Camera::WorldToScreen(Vec3 world, float aspect) const {
  Vec4 clip = Projection(aspect) * View() * Vec4(world, 1.f);
  if (std::abs(clip.w) < 1e-6f) return Vec3(0.5f, 0.5f, 0.f);
  Vec3 ndc = Vec3(clip) / clip.w;
  return Vec3(ndc.x * 0.5f + 0.5f, 0.5f - ndc.y * 0.5f, clip.w);
}

bool MainCameraRay(World& world, Vec2 point, Vec3& origin, Vec3& dir, float& length) {
  Camera* cam = Camera::Main(world);
  if (!cam) return false;
  Vec2 screen = world.input().screenSize;
  cam->ScreenRay(point, screen.y > 0.f ? screen.x / screen.y : 1.f, origin, dir);
  length = cam->farClip;
  return true;
}

}  // namespace sr
