// A physics backend that only holds the world gravity: for tests of components that read or
// set gravity and never step real bodies.
#pragma once
#include "platform/core/world.h"

namespace sr::test {

class GravityOnlyPhysics : public PhysicsBackend {
 public:
  explicit GravityOnlyPhysics(Vec3 gravity = Vec3(0.f, -9.81f, 0.f)) : g(gravity) {}
  void Step(World&, float) override {}
  GameObject* Pick(World&, Vec2) override { return nullptr; }
  void OnObjectRemoved(GameObject&) override {}
  void OnObjectActiveChanged(GameObject&) override {}
  uint64_t StateHash() const override { return 0; }
  Vec3 gravity() const override { return g; }
  void SetGravity(Vec3 v) override {
    g = v;
    ++sets;
  }

  Vec3 g;
  int sets = 0;  // SetGravity calls
};

}  // namespace sr::test
