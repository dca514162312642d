// Component: the base of every behaviour. The World calls its hooks in the order written in world.h.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/core/block_pool.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace sr {

class GameObject;
class Transform;
class World;
class GameContext;
struct ComponentKind;
class Prefs;
class AppServices;
class Dialogs;
class Analytics;
class RateBox;
namespace adnet {
class GameAdNetworks;
}

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();
  // Components come from blocks kept by size: a burst of pieces made after others were
  // deleted reuses their memory.
  static void* operator new(std::size_t bytes) { return blocks::Take(bytes); }
  static void operator delete(void* p, std::size_t bytes) noexcept { blocks::Give(p, bytes); }

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  // What the component reaches of its world: clock, input, scenes, objects, pause, services
  // (GameContext in world.h). The loop's side of the world is not for components.
  GameContext& world() const;
  // The world's services: what a component may reach outside its scene.
  Prefs& prefs() const;
  AppServices& app() const;
  Dialogs& dialogs() const;
  Analytics& analytics() const;
  RateBox* rateBox() const;                   // null until made
  adnet::GameAdNetworks* adNetworks() const;  // null in a world without ad networks

  // Editor-set "enabled" flag. Changing it runs OnEnable/OnDisable when the object is active.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled and its object active in the hierarchy: hooks run only then.
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;

  // Registered kind (name and fields); null for a kind never registered.
  const ComponentKind* kind() const { return kind_; }

  // Routines: the first step runs at once, inside this call. A routine started under a name
  // can be stopped by that name; all of them end when the object is deactivated or deleted.
  void StartRoutine(std::string name, Routine routine);
  void StopRoutine(std::string_view name);
  void StopAllRoutines();
  bool IsRoutineRunning(std::string_view name) const;

  const std::shared_ptr<Life>& life() const { return life_; }

 protected:
  // Hooks, in the order the World calls them (see world.h). All run on the main thread.
  // The three the world calls on every live component each step or frame note, here, that
  // the component's kind leaves them empty, and the world's walks pass it by from then on; an
  // override does not call them.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void FixedUpdate() { idleHooks_ |= kIdleFixedUpdate; }
  virtual void Update() { idleHooks_ |= kIdleUpdate; }
  virtual void LateUpdate() { idleHooks_ |= kIdleLateUpdate; }
  virtual void OnTriggerEnter(GameObject& /*other*/) {}
  virtual void OnCollisionEnter(GameObject& /*other*/) {}
  virtual void OnTap() {}
  virtual void OnApplicationQuit() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class World;
  friend class ComponentHooks;
  GameObject* owner_ = nullptr;
  const ComponentKind* kind_ = nullptr;
  std::shared_ptr<Life> life_ = std::allocate_shared<Life>(blocks::Allocator<Life>());
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
  bool destroyed_ = false;
  enum : uint8_t { kIdleFixedUpdate = 1, kIdleUpdate = 2, kIdleLateUpdate = 4 };
  uint8_t idleHooks_ = 0;  // the hooks above found empty
};

// The World (and platform modules such as physics or UI) deliver hooks through this door,
// so that game components can keep their hooks protected. Tests go through the world instead
// (its frame, Tap, or tests/fakes' scripted contacts): this door skips the world's rules.
class ComponentHooks {
 public:
  static void Tap(Component& c) { c.OnTap(); }
  static void TriggerEnter(Component& c, GameObject& other) { c.OnTriggerEnter(other); }
  static void CollisionEnter(Component& c, GameObject& other) { c.OnCollisionEnter(other); }
};

}  // namespace sr
