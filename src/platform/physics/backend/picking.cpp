// Tap picking: the ray of a tap, the closest body along it that a tap may land on, and where
// the ray met it.
#include "platform/physics/backend/bullet_physics.h"

namespace sr {
namespace bullet {

// Closest hit that a tap may land on: no triggers, nothing on the ignore layer.
struct PickTest final : btCollisionWorld::RayResultCallback {
  Proxy* hit = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return !(proxy->m_collisionFilterGroup & (kTrigger | kNoContact));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    auto* p = static_cast<Proxy*>(r.m_collisionObject->getUserPointer());
    if (!p || p->obj->layer() == kIgnoreTapLayer) return m_closestHitFraction;
    if (r.m_hitFraction < m_closestHitFraction) {
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      hit = p;
    }
    return m_closestHitFraction;
  }
};

bool BulletPhysics::DefaultPickRay(Vec2 point, Vec3& origin, Vec3& dir, float& length) {
  Component* cam = nullptr;
  for (auto& o : world_.objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    for (auto& c : o->components())
      if (c->enabled() && c->kind() && c->kind()->name == "Camera") {
        cam = c.get();
        break;
      }
    if (cam) break;
  }
  if (!cam) return false;
  auto readFloat = [&](const char* name, float fallback) {
    const FieldInfo* f = cam->kind()->Find(name);
    return f && f->type == FieldType::Float && !f->list ? *static_cast<float*>(f->at(*cam)) : fallback;
  };
  float fov = readFloat("fieldOfView", 60.f);
  length = readFloat("farClip", 1000.f);
  Vec2 screen = world_.input().screenSize;
  float aspect = screen.y > 0.f ? screen.x / screen.y : 1.f;
  const Transform& t = cam->transform();
  origin = t.position();
  // The view of a camera looking along its +z with its +y up (a right-handed look-at).
  Vec3 f = t.forward();
  Vec3 s = glm::normalize(glm::cross(f, t.up()));
  Vec3 u = glm::cross(s, f);
  float tanHalf = std::tan(glm::radians(fov) * 0.5f);
  float x = (point.x * 2.f - 1.f) * tanHalf * aspect;
  float y = (1.f - point.y * 2.f) * tanHalf;
  dir = glm::normalize(f + s * x + u * y);
  return true;
}

GameObject* BulletPhysics::Pick(World& w, Vec2 point) {
  Flush();
  Vec3 origin, dir;
  float length = 1000.f;
  bool ok = pickRay_ ? pickRay_(w, point, origin, dir, length) : DefaultPickRay(point, origin, dir, length);
  if (!ok || !(length > 0.f)) return nullptr;
  btVector3 from = ToBt(origin), to = ToBt(origin + glm::normalize(dir) * length);
  PickTest test;
  core_.world.rayTest(from, to, test);
  lastPickId_ = test.hit ? test.hit->obj->id() : 0;
  if (test.hit) lastPickPoint_ = ToGlm(from.lerp(to, test.m_closestHitFraction));
  return test.hit ? test.hit->obj : nullptr;
}

}  // namespace bullet

void SetPickRayProvider(World& world, PickRayProvider provider) {
  if (auto* b = bullet::Backend(world)) b->SetPickRay(std::move(provider));
}

bool LastPickPoint(World& world, const GameObject& obj, Vec3& point) {
  auto* b = bullet::Backend(world);
  return b && b->LastPick(obj, point);
}

}  // namespace sr
