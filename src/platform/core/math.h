// Maths types shared by the whole game: GLM vectors and quaternions as GL expects them.
#pragma once
#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace sr {
using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
// RGBA, each channel 0..1. Fades change only .a.
using Color = glm::vec4;

inline Quat QuatIdentity() { return Quat(1.f, 0.f, 0.f, 0.f); }
// Euler angles in degrees, applied z, then x, then y (the order level designers expect).
Quat QuatFromEuler(Vec3 degrees);
Vec3 EulerFromQuat(Quat q);
}  // namespace sr
