// Rigid bodies and colliders. The Bullet world behind them lives in backend/.
#pragma once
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

// What the three physics components share: each coming, going or dying tells the world's
// physics, which builds or drops the object's bodies as a whole. Not a kind of its own.
class PhysicsComponent : public Component {
 protected:
  void OnEnable() final;
  void OnDisable() final;
  void OnDestroy() final;
};

struct BodyLink;  // the backend's side of a Rigidbody

class Rigidbody final : public PhysicsComponent {
 public:
  static const char* KindName() { return "Rigidbody"; }
  static void Describe(Fields<Rigidbody>& f);
  Rigidbody();
  ~Rigidbody() override;

  // The fields are read when the body is built (the first step after OnEnable); at run time
  // use the setters below.
  bool isKinematic = false;  // follows its transform; moved by code, pushes dynamic bodies
  float mass = 1.f;          // kilograms, above 0
  bool useGravity = true;
  int constraints = FreezeNone;  // Constraint bits, world axes
  bool continuous = false;       // eager continuous collision detection (every dynamic body gets it
                                 // once it moves more than its own depth in a step)
  float drag = 0.f;              // per second: velocity falls by e^-drag each second
  float angularDrag = 0.05f;     // per second, as drag
  bool debris = false;           // small, many and short-lived (shards): never continuous, no
                                 // gyroscopic term, grips, sleeps soon once lying on something;
                                 // for bodies that meet only things thicker than they move in a step

  // Switching keeps the body where it is; a body made dynamic starts at rest.
  void SetKinematic(bool on);
  Vec3 velocity() const;  // world units per second
  void SetVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // radians per second
  void SetAngularVelocity(Vec3 w);
  void AddForce(Vec3 force, bool impulse = false);  // newtons for the next step, or an impulse
  void SetConstraints(int bits);
  void ClearConstraints() { SetConstraints(FreezeNone); }
  bool IsSleeping() const;
  void WakeUp();

  // Bodies are built at the next physics step or pick after the component is enabled;
  // velocities and forces set before then apply when it is built.

 private:
  friend struct BodyLink;
  std::unique_ptr<BodyLink> link_;  // made by the backend when it first needs it
};

// Colliders. Without a Rigidbody on the same object a collider is static (moved by code, it
// becomes kinematic). With one, the first solid collider is that body's shape; further
// colliders of the object follow its transform. A disabled collider takes part in nothing.
// A trigger reports entry (OnTriggerEnter to both objects) instead of pushing back; solid
// contacts report OnCollisionEnter when at least one side is dynamic.

// Box collider, scaled by its object's scale.
class BoxCollider final : public PhysicsComponent {
 public:
  static const char* KindName() { return "BoxCollider"; }
  static void Describe(Fields<BoxCollider>& f);

  Vec3 size{1.f};    // local units, every side above 0
  Vec3 center{0.f};  // local offset of the box's centre from the object
  bool isTrigger = false;
};

// Convex hull collider (shards): points in local units, at least 4; the object's origin is the
// body's centre of mass.
class ConvexCollider final : public PhysicsComponent {
 public:
  static const char* KindName() { return "ConvexCollider"; }
  static void Describe(Fields<ConvexCollider>& f);

  std::vector<Vec3> points;
  bool isTrigger = false;
};

// Layer that tap picking ignores: the run moves the rig there.
constexpr int kIgnoreTapLayer = 2;

// Where the ray of the last pick met `obj` (world space), when that pick returned it: a tapped
// object's components read it in OnTap. False for a direct tap or when the last pick hit
// something else.
bool LastPickPoint(GameContext& world, const GameObject& obj, Vec3& point);

// Kinematic bodies moved further than this in one step are teleported, not swept (world units).
// Camera travel moves the rig a fraction of a unit per step; recentring jumps hundreds.
constexpr float kMaxSweepPerStep = 8.f;

}  // namespace sr
