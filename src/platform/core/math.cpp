#include "platform/core/math.h"

namespace sr {

Quat QuatFromEuler(Vec3 d) {
  Vec3 r = glm::radians(d);
  Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  // z first, then x, then y: q = y * x * z
  return glm::normalize(qy * qx * qz);
}

Vec3 EulerFromQuat(Quat q) {
  // Inverse of y * x * z.
  Mat4 m = glm::mat4_cast(q);
  float sx = -m[2][1];
  sx = glm::clamp(sx, -1.f, 1.f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.f;
  }
  return glm::degrees(Vec3(x, y, z));
}

}  // namespace sr
