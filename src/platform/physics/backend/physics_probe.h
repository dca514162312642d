// What benchmarks and tests look at inside the physics: the counters of a world's backend, and
// a bare Bullet world set up exactly like the one behind a World (same broadphase, solver, pair
// filter and body settings), stepped with nothing around it: the yardstick of the step benchmark.
#pragma once
#include "platform/backend_only.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace sr {

class Rigidbody;
class World;

struct PhysicsCounters {
  int bodies = 0;        // Bullet objects in the world
  int awake = 0;         // dynamic bodies not asleep
  int triggerPairs = 0;  // trigger candidates being watched
  int manifolds = 0;
  double lastStepMicros = 0.0;      // the last physics step, contacts included
  double lastSimulateMicros = 0.0;  // of which Bullet's stepSimulation
  // The bodies' ids in the order of Bullet's own list, hashed: the order its broadphase and
  // islands meet them in, which decides later steps and which the state hash does not see.
  uint64_t listOrder = 0;
};
// Steps are timed from the first call on: a bench that reads the times of its first step asks
// once before it.
PhysicsCounters GetPhysicsCounters(World& world);
// Whether the body is built (in the world's physics right now).
bool HasBody(const Rigidbody& rb);

struct BareBody {
  std::vector<Vec3> hull;  // convex hull points; empty: a box of boxSize
  Vec3 boxSize{1.f};
  Vec3 position{0.f};
  Quat rotation = QuatIdentity();
  float mass = 0.f;  // 0: static
  float angularDrag = 0.05f;
  int layer = 0;
  Vec3 velocity{0.f};      // dynamic bodies: at the start
  bool kinematic = false;  // massless, moved by Move, stays awake as the game's kinematic bodies do
  bool trigger = false;    // static and without contact response, filtered as the game's triggers
};

class BareWorld {
 public:
  explicit BareWorld(Vec3 gravity);
  ~BareWorld();
  BareWorld(const BareWorld&) = delete;
  BareWorld& operator=(const BareWorld&) = delete;

  void Add(const BareBody& body);
  void SetLayerCollision(int layerA, int layerB, bool collide);
  void Step(float dt);  // one stepSimulation of dt
  // Sets the pose of the index-th body added (a kinematic one), as a game moves it before a step.
  void Move(size_t index, Vec3 position);
  int AwakeCount() const;             // dynamic bodies not asleep
  uint64_t StateHash() const;         // positions only, in insertion order
  Vec3 Position(size_t index) const;  // of the index-th body added

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sr
