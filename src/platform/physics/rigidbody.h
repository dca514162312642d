// Rigid bodies and colliders. The Bullet world behind them lives in physics_world.cpp.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/registry.h"

namespace sr {

// Freeze bits, as a level designer sets them per axis.
enum Constraint : int {
  FreezeNone = 0,
  FreezePositionX = 1 << 1,
  FreezePositionY = 1 << 2,
  FreezePositionZ = 1 << 3,
  FreezeRotationX = 1 << 4,
  FreezeRotationY = 1 << 5,
  FreezeRotationZ = 1 << 6,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};

class Rigidbody : public Component {
 public:
  static const char* KindName() { return "Rigidbody"; }
  static void Describe(Fields<Rigidbody>& f);

  // The fields are read when the body is built (the first step after OnEnable); at run time
  // use the setters below.
  bool isKinematic = false;  // follows its transform; moved by code, pushes dynamic bodies
  float mass = 1.f;          // kilograms, above 0
  bool useGravity = true;
  int constraints = FreezeNone;  // Constraint bits, world axes
  bool continuous = false;   // eager continuous collision detection (every dynamic body gets it
                             // once it moves more than its own depth in a step)
  float drag = 0.f;          // per second: velocity falls by e^-drag each second
  float angularDrag = 0.05f; // per second, as drag

  // Switching keeps the body where it is; a body made dynamic starts at rest.
  void SetKinematic(bool on);
  Vec3 velocity() const;                // world units per second
  void SetVelocity(Vec3 v);
  Vec3 angularVelocity() const;         // radians per second
  void SetAngularVelocity(Vec3 w);
  void AddForce(Vec3 force, bool impulse = false);  // newtons for the next step, or an impulse
  void SetConstraints(int bits);
  void ClearConstraints() { SetConstraints(FreezeNone); }
  bool IsSleeping() const;
  void WakeUp();

  // Backend handle (opaque to the game). Bodies are built at the next physics step or pick
  // after the component is enabled; until then velocities and forces wait here.
  void* body = nullptr;
  Vec3 pendingVelocity{0.f}, pendingAngular{0.f};
  bool hasPendingVelocity = false, hasPendingAngular = false;
  Vec3 pendingForce{0.f}, pendingImpulse{0.f};

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

// Colliders. Without a Rigidbody on the same object a collider is static (moved by code, it
// becomes kinematic). With one, the first solid collider is that body's shape; further
// colliders of the object follow its transform. A disabled collider takes part in nothing.
// A trigger reports entry (OnTriggerEnter to both objects) instead of pushing back; solid
// contacts report OnCollisionEnter when at least one side is dynamic.

// Box collider, scaled by its object's scale.
class BoxCollider : public Component {
 public:
  static const char* KindName() { return "BoxCollider"; }
  static void Describe(Fields<BoxCollider>& f);

  Vec3 size{1.f};     // local units, every side above 0
  Vec3 center{0.f};   // local offset of the box's centre from the object
  bool isTrigger = false;

  void* shape = nullptr;  // backend handle

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

// Convex hull collider (shards): points in local units, at least 4; the object's origin is the
// body's centre of mass.
class ConvexCollider : public Component {
 public:
  static const char* KindName() { return "ConvexCollider"; }
  static void Describe(Fields<ConvexCollider>& f);

  std::vector<Vec3> points;
  bool isTrigger = false;

  void* shape = nullptr;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

// Layer that tap picking ignores: the run moves the rig there.
constexpr int kIgnoreTapLayer = 2;

// Creates the Bullet-backed physics for a world and installs it (World::SetPhysics).
void InstallPhysics(World& world);
// Whether two layers (0..31) collide (default: all pairs collide). Scene files may set pairs.
// Takes effect for contacts that begin from then on.
void SetLayerCollision(World& world, int layerA, int layerB, bool collide);

// The ray a tap at a normalised screen point (0..1, y down) is picked along. Tests may set
// their own; without one, picking follows the main camera's screen ray (MainCameraRay in
// platform/camera/camera.h), the view the renderer draws. False: no ray (no camera).
using PickRayProvider = std::function<bool(World&, Vec2 point, Vec3& origin, Vec3& dir, float& length)>;
void SetPickRayProvider(World& world, PickRayProvider provider);
// Where the ray of the last pick met `obj` (world space), when that pick returned it: a tapped
// object's components read it in OnTap. False for a direct tap or when the last pick hit
// something else.
bool LastPickPoint(World& world, const GameObject& obj, Vec3& point);

// Kinematic bodies moved further than this in one step are teleported, not swept (world units).
// Camera travel moves the rig a fraction of a unit per step; recentring jumps hundreds.
constexpr float kMaxSweepPerStep = 8.f;

// Counters for benchmarks and tests.
struct PhysicsCounters {
  int bodies = 0;        // Bullet objects in the world
  int awake = 0;         // dynamic bodies not asleep
  int triggerPairs = 0;  // trigger candidates being watched
  int manifolds = 0;
  double lastStepMicros = 0.0;      // the last physics step, contacts included
  double lastSimulateMicros = 0.0;  // of which Bullet's stepSimulation
};
PhysicsCounters GetPhysicsCounters(World& world);

}  // namespace sr
