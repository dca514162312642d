// Tap picking: the ray of a tap, the closest body along it that a tap may land on, and where
// the ray met it.
#include "platform/physics/backend/bullet_physics.h"

#include "platform/camera/camera.h"
#include "platform/core/backend/world_access.h"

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

// The ray the picture is drawn with, so a tap lands on what is under it.
bool BulletPhysics::DefaultPickRay(Vec2 point, Vec3& origin, Vec3& dir, float& length) {
  return MainCameraRay(world_, point, origin, dir, length);
}

GameObject* BulletPhysics::Pick(World& w, Vec2 point) {
  RetireDestroyQueue();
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

bool LastPickPoint(GameContext& world, const GameObject& obj, Vec3& point) {
  auto* b = bullet::Backend(WorldAccess::Of(world));
  return b && b->LastPick(obj, point);
}

}  // namespace sr
