// Component kinds and their fields, registered by name once so that scene files, template
// copies and the validator all see the same field list.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/curve.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace sr {

enum class FieldType { Bool, Int, Float, String, Vec3, Color, Curve, Object, Component, Asset };

const char* FieldTypeName(FieldType t);

// One editor-set field. `at` gives the address of the member inside a component; the typed
// operations below know what lives there.
struct FieldInfo {
  std::string name;
  FieldType type = FieldType::Int;
  bool list = false;      // std::vector of the element type
  bool required = false;  // references only: an empty one is a scene error
  std::string refKind;    // Component: kind name accepted; Asset: asset type ("sound", ...)
  std::function<void*(Component&)> at;
  // References and assets need typed help (the element of a list when list is true):
  std::function<bool(Component*)> accepts;                        // Component refs
  std::function<void(void* elem, Component*)> setComponent;       // Component refs
  std::function<Component*(void* elem)> getComponent;             // Component refs
  std::function<bool(void* elem, std::shared_ptr<Asset>)> setAsset;  // false: wrong asset class
  std::function<void(void* elem, const void* from)> copyAsset;
  // Lists:
  std::function<size_t(void* list)> size;
  std::function<void(void* list, size_t n)> resize;
  std::function<void*(void* list, size_t i)> element;
};

struct ComponentKind {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  // Operations a UI press can call by name ("RateUs"), bound in the scene.
  std::map<std::string, std::function<void(Component&)>> operations;
  // Checks run by the scene loader after every field is set; each message is "Field: problem".
  std::vector<std::function<void(Component&, std::vector<std::string>& problems)>> checks;
  const FieldInfo* Find(const std::string& field) const;
};

template <class T> struct FieldTraits;
template <> struct FieldTraits<bool> { static constexpr FieldType type = FieldType::Bool; };
template <> struct FieldTraits<int> { static constexpr FieldType type = FieldType::Int; };
template <> struct FieldTraits<float> { static constexpr FieldType type = FieldType::Float; };
template <> struct FieldTraits<std::string> { static constexpr FieldType type = FieldType::String; };
template <> struct FieldTraits<Vec3> { static constexpr FieldType type = FieldType::Vec3; };
template <> struct FieldTraits<Color> { static constexpr FieldType type = FieldType::Color; };
template <> struct FieldTraits<AnimationCurve> { static constexpr FieldType type = FieldType::Curve; };
template <> struct FieldTraits<Ref<GameObject>> { static constexpr FieldType type = FieldType::Object; };

// Builder handed to a kind's Describe function:
//   static void Describe(Fields<SystemKilling>& f) { f.Add("MaxDistance", &SystemKilling::MaxDistance); ... }
template <class C>
class Fields {
 public:
  explicit Fields(ComponentKind& k) : kind_(k) {}

  // Plain values and object references.
  template <class V>
  Fields& Add(const char* name, V C::*member, bool required = false) {
    FieldInfo f = Base(name, member);
    if constexpr (IsVector<V>::value) {
      using E = typename V::value_type;
      f.list = true;
      Element<E>(f);
      ListOps<V>(f);
    } else {
      Element<V>(f);
    }
    f.required = required;
    kind_.fields.push_back(std::move(f));
    return *this;
  }
  // Required reference: a scene that leaves it empty is refused.
  template <class V>
  Fields& Required(const char* name, V C::*member) { return Add(name, member, true); }

  // An operation that UI presses bound in a scene may call.
  Fields& Operation(const char* name, void (C::*op)()) {
    kind_.operations[name] = [op](Component& c) { (static_cast<C&>(c).*op)(); };
    return *this;
  }
  // A configuration check the loader runs once the fields are set.
  Fields& Check(std::function<void(C&, std::vector<std::string>&)> check) {
    kind_.checks.push_back([check](Component& c, std::vector<std::string>& p) { check(static_cast<C&>(c), p); });
    return *this;
  }

  // Asset references: `type` is the asset type registered with AssetStore ("sound", ...).
  template <class A>
  Fields& Asset(const char* name, std::shared_ptr<A> C::*member, const char* type, bool required = false) {
    FieldInfo f = Base(name, member);
    AssetOps<A>(f, type);
    f.required = required;
    kind_.fields.push_back(std::move(f));
    return *this;
  }
  template <class A>
  Fields& Asset(const char* name, std::vector<std::shared_ptr<A>> C::*member, const char* type,
                bool required = false) {
    FieldInfo f = Base(name, member);
    f.list = true;
    AssetOps<A>(f, type);
    ListOps<std::vector<std::shared_ptr<A>>>(f);
    f.required = required;
    kind_.fields.push_back(std::move(f));
    return *this;
  }

 private:
  template <class T> struct IsVector : std::false_type {};
  template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
  template <class T> struct IsRef : std::false_type {};
  template <class T> struct IsRef<Ref<T>> : std::true_type { using target = T; };

  template <class V>
  FieldInfo Base(const char* name, V C::*member) {
    FieldInfo f;
    f.name = name;
    f.at = [member](Component& c) -> void* { return &(static_cast<C&>(c).*member); };
    return f;
  }
  template <class E>
  void Element(FieldInfo& f) {
    if constexpr (IsRef<E>::value && !std::is_same_v<E, Ref<GameObject>>) {
      using T = typename IsRef<E>::target;
      f.type = FieldType::Component;
      f.refKind = T::KindName();
      f.accepts = [](Component* c) { return dynamic_cast<T*>(c) != nullptr; };
      f.setComponent = [](void* e, Component* c) { *static_cast<E*>(e) = E(dynamic_cast<T*>(c)); };
      f.getComponent = [](void* e) -> Component* { return static_cast<E*>(e)->get(); };
    } else {
      f.type = FieldTraits<E>::type;
    }
  }
  template <class A>
  void AssetOps(FieldInfo& f, const char* type) {
    f.type = FieldType::Asset;
    f.refKind = type;
    f.setAsset = [](void* e, std::shared_ptr<sr::Asset> a) {
      auto typed = std::dynamic_pointer_cast<A>(a);
      if (a && !typed) return false;
      *static_cast<std::shared_ptr<A>*>(e) = typed;
      return true;
    };
    f.copyAsset = [](void* e, const void* from) {
      *static_cast<std::shared_ptr<A>*>(e) = *static_cast<const std::shared_ptr<A>*>(from);
    };
  }
  template <class V>
  void ListOps(FieldInfo& f) {
    f.size = [](void* l) { return static_cast<V*>(l)->size(); };
    f.resize = [](void* l, size_t n) { static_cast<V*>(l)->resize(n); };
    f.element = [](void* l, size_t i) -> void* { return &(*static_cast<V*>(l))[i]; };
  }
  ComponentKind& kind_;
};

class Registry {
 public:
  static Registry& Get();

  // T needs: static const char* KindName(); static void Describe(Fields<T>&); default constructor.
  template <class T>
  ComponentKind& Register() {
    auto k = std::make_unique<ComponentKind>();
    k->name = T::KindName();
    k->type = typeid(T);
    k->create = [] { return std::unique_ptr<Component>(new T()); };
    Fields<T> f(*k);
    T::Describe(f);
    return Insert(std::move(k));
  }
  // A kind with no editor-set fields worth listing.
  template <class T>
  ComponentKind& RegisterPlain() {
    auto k = std::make_unique<ComponentKind>();
    k->name = T::KindName();
    k->type = typeid(T);
    k->create = [] { return std::unique_ptr<Component>(new T()); };
    return Insert(std::move(k));
  }

  const ComponentKind* Find(const std::string& name) const;
  const ComponentKind* Find(std::type_index type) const;
  std::vector<const ComponentKind*> All() const;

 private:
  ComponentKind& Insert(std::unique_ptr<ComponentKind> k);
  std::map<std::string, std::unique_ptr<ComponentKind>> byName_;
  std::map<std::type_index, ComponentKind*> byType_;
};

// Registers the platform's own kinds (physics, render, UI, audio, animation, effects).
// Each game library has its own Register...Components() next to its components.
void RegisterPlatformComponents();

}  // namespace sr
