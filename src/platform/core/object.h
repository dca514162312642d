// GameObject and Transform: the scene graph.
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace sr {

class World;
class GameContext;

namespace detail {
// The type records of components found not to be a T nor derived from one, per thread: a kind
// that others may derive from then pays for one cast per type of component met, not for one
// per look.
template <class T>
struct NotKind {
  static constexpr int kSlots = 32;
  const std::type_info* seen[kSlots] = {};
  int count = 0;
  bool Has(const std::type_info* type) const {
    for (int i = 0; i < count; ++i)
      if (seen[i] == type) return true;
    return false;
  }
  void Add(const std::type_info* type) {
    if (count < kSlots) seen[count++] = type;
  }
};
template <class T>
NotKind<T>& NotKindOf() {
  thread_local NotKind<T> known;
  return known;
}
}  // namespace detail

// `c` as a T when it is one (or derived from one), else null. A component is told by the
// address of its type's record, which its vtable holds: no walk over the class tree and no
// compare of type names, which every look for a component by kind in the frame's walks would
// otherwise pay for each component that is not the one looked for. The game is linked as one
// program, so each type has one record; a kind no class derives from (final) needs nothing
// more.
template <class T>
T* ComponentAs(Component* c) {
  if (!c) return nullptr;
  const std::type_info* type = &typeid(*c);
  if (type == &typeid(T)) return static_cast<T*>(c);
  if constexpr (std::is_final_v<T>) {
    return nullptr;
  } else {
    auto& unlike = detail::NotKindOf<T>();
    if (unlike.Has(type)) return nullptr;
    T* t = dynamic_cast<T*>(c);
    if (!t) unlike.Add(type);
    return t;
  }
}
template <class T>
const T* ComponentAs(const Component* c) {
  return ComponentAs<T>(const_cast<Component*>(c));
}

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  Vec3 localPosition() const { return localPos_; }
  Quat localRotation() const { return localRot_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);

  Vec3 position() const;  // world
  Quat rotation() const;  // world
  void SetPosition(Vec3 worldPos);
  void SetRotation(Quat worldRot);
  // Rotates about the object's own axes (local space), angles in degrees.
  void Rotate(Vec3 eulerDegrees);
  void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }

  Mat4 localToWorld() const;
  Vec3 forward() const;  // world +z of this object
  Vec3 up() const;
  Vec3 right() const;

  Transform* parent() const;
  // keepWorld: the object stays where it is in the world (position and rotation).
  void SetParent(Transform* newParent, bool keepWorld = true);
  // In kept blocks: a burst hangs its pieces under a parent by the hundred, and they go again.
  using Children = std::vector<GameObject*, blocks::Allocator<GameObject*>>;
  const Children& children() const { return children_; }
  GameObject& gameObject() const { return owner_; }

  // Bumped on every change of this transform or of an ancestor's: lets physics notice teleports.
  uint64_t version() const;

 private:
  friend class GameObject;
  friend class World;
  void Touch();
  // The world matrix and rotation are kept once worked out, until this transform or an
  // ancestor changes or the parent does. A kept one implies kept ones all the way up, so
  // forgetting stops at the first descendant that holds none.
  void ForgetWorld();
  GameObject& owner_;
  Vec3 localPos_{0.f};
  Quat localRot_ = QuatIdentity();
  Vec3 localScale_{1.f};
  Children children_;
  GameObject* parentObj_ = nullptr;
  uint64_t version_ = 1;
  mutable bool worldKept_ = false;
  mutable bool rotationKept_ = false;
  mutable Mat4 world_{1.f};
  mutable Quat worldRotation_ = QuatIdentity();
};

class GameObject {
 public:
  GameObject(World* world, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  // The object's id in its scene file (empty for objects made in code); template copies
  // keep their template object's id.
  const std::string& sceneId() const { return sceneId_ ? *sceneId_ : NoSceneId(); }
  void SetSceneId(std::string id) { sceneId_ = std::make_shared<const std::string>(std::move(id)); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void SetLayer(int l) { layer_ = l; }

  // Own flag, and active in the hierarchy (own flag and every ancestor's).
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  // The narrow side of its world (world.h); null for template objects.
  GameContext* world() const;
  // True for objects of a template (not live in the world: no hooks run).
  bool isTemplate() const { return world_ == nullptr; }
  bool destroyed() const { return destroyed_; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c), typeid(T));
    return ref;
  }
  // First component of kind T (or derived from T), or null.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = ComponentAs<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const;
  // In kept blocks, as the object itself is: each piece of a burst brings its list.
  using Components = std::vector<std::unique_ptr<Component>, blocks::Allocator<std::unique_ptr<Component>>>;
  const Components& components() const { return components_; }
  Component* AttachComponent(std::unique_ptr<Component> c);  // kind from the registry

  const std::shared_ptr<Life>& life() const { return life_; }
  uint64_t id() const { return id_; }

  // A live object of `world`, from the kept blocks (see block_pool.h).
  static std::shared_ptr<GameObject> Make(World* world, std::string name) {
    return std::allocate_shared<GameObject>(blocks::Allocator<GameObject>(), world, std::move(name));
  }
  // Makes and drops `count` objects, so that the next `count` made find their blocks ready.
  static void Reserve(std::size_t count);

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  friend struct WorldAccess;
  void Attach(std::unique_ptr<Component> c, const std::type_info& type);
  void RefreshActive(bool parentActive);

  World* world_;
  std::string name_;
  // Shared by a template's object and its copies: a copy made during play takes no memory for it.
  std::shared_ptr<const std::string> sceneId_;
  static const std::string& NoSceneId();
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  bool destroyQueued_ = false;  // in the world's destroy queue (until the frame's end)
  bool kept_ = false;           // survives scene loads
  uint64_t id_ = 0;
  Transform transform_{*this};
  Components components_;
  std::shared_ptr<Life> life_ = std::allocate_shared<Life>(blocks::Allocator<Life>());
};

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}

template <class T>
T* GameObject::GetComponentInChildren() const {
  if (auto* t = GetComponent<T>()) return t;
  for (GameObject* c : transform_.children())
    if (auto* t = c->GetComponentInChildren<T>()) return t;
  return nullptr;
}

}  // namespace sr
