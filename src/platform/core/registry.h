// Component kinds and their fields, registered by name once so that scene files, template
// copies and the validator all see the same field list.
#pragma once
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/curve.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/scene_event.h"

namespace sr {

// GCC's -Wshadow takes the enumerators named like a type alias (Vec3, Color) for shadows of
// it, though a scoped enumerator is only ever reached as FieldType::Vec3.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class FieldType {
  Bool,
  Int,
  Float,
  String,
  Vec3,
  Color,
  Curve,
  Object,
  Component,
  Asset,
  Enum,
  Record,
  Event,
  Argument
};
#pragma GCC diagnostic pop

const char* FieldTypeName(FieldType t);

// The largest whole number a scene may write where a count or an amount has no bound of its
// own (prices, rewards, budgets): the bound every scene number keeps to.
constexpr int kMaxSceneInt = 1000000;

struct RecordKind;

// One editor-set field. `at` gives the address of the member inside a component, `in` inside
// whatever owns it (a component or a record); the typed operations below know what lives there.
struct FieldInfo {
  std::string name;
  FieldType type = FieldType::Int;
  bool list = false;      // std::vector of the element type
  bool required = false;  // references only: an empty one is a scene error
  // Ints: the values a scene may give (each element of a list); others are refused at load.
  int minInt = std::numeric_limits<int>::min();
  int maxInt = std::numeric_limits<int>::max();
  std::string refKind;                  // Component: kind name accepted; Asset: asset type ("sound", ...)
  std::function<void*(Component&)> at;  // component fields only
  std::function<void*(void* owner)> in;
  // References and assets need typed help (the element of a list when list is true):
  std::function<bool(Component*)> accepts;                           // Component refs
  std::function<void(void* elem, Component*)> setComponent;          // Component refs
  std::function<Component*(void* elem)> getComponent;                // Component refs
  std::function<bool(void* elem, std::shared_ptr<Asset>)> setAsset;  // false: wrong asset class
  std::function<void(void* elem, const void* from)> copyAsset;
  std::function<std::shared_ptr<Asset>(const void* elem)> getAsset;
  // Enums: the names a scene may use and the value each stands for.
  std::vector<std::pair<std::string, int>> enumNames;
  std::function<int(const void* elem)> getEnum;
  std::function<void(void* elem, int value)> setEnum;
  // Records: the record's own fields, whose `in` takes the record's address.
  std::shared_ptr<const RecordKind> record;
  // Lists:
  std::function<size_t(void* list)> size;
  std::function<void(void* list, size_t n)> resize;
  std::function<void*(void* list, size_t i)> element;
};

struct RecordKind {
  std::vector<FieldInfo> fields;
  const FieldInfo* Find(const std::string& field) const;
};

// An operation a UI press or a scene event can call by name ("RateUs"), with the type of the
// one argument it takes (ArgType::None for none).
struct OperationInfo {
  ArgType argument = ArgType::None;
  std::function<void(Component&, const OperationArgument&)> call;
  // Calls an operation that takes no argument, as code outside a scene does.
  void operator()(Component& c) const { call(c, {}); }
};

struct ComponentKind {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  // Operations bound in the scene by name.
  std::map<std::string, OperationInfo> operations;
  // Checks run by the scene loader after every field is set; each message is "Field: problem".
  std::vector<std::function<void(Component&, std::vector<std::string>& problems)>> checks;
  // Run by the scene loader on each component of every template the loaded scene names, with
  // the number of references to the template: work that each copy would otherwise do during
  // play, done once at load.
  std::vector<std::function<void(Component&, int references)>> prepares;
  const FieldInfo* Find(const std::string& field) const;
};

template <class T>
struct FieldTraits;
template <>
struct FieldTraits<bool> {
  static constexpr FieldType type = FieldType::Bool;
};
template <>
struct FieldTraits<int> {
  static constexpr FieldType type = FieldType::Int;
};
template <>
struct FieldTraits<float> {
  static constexpr FieldType type = FieldType::Float;
};
template <>
struct FieldTraits<std::string> {
  static constexpr FieldType type = FieldType::String;
};
template <>
struct FieldTraits<Vec3> {
  static constexpr FieldType type = FieldType::Vec3;
};
template <>
struct FieldTraits<Color> {
  static constexpr FieldType type = FieldType::Color;
};
template <>
struct FieldTraits<AnimationCurve> {
  static constexpr FieldType type = FieldType::Curve;
};
template <>
struct FieldTraits<Ref<GameObject>> {
  static constexpr FieldType type = FieldType::Object;
};
template <>
struct FieldTraits<SceneEvent> {
  static constexpr FieldType type = FieldType::Event;
};
template <>
struct FieldTraits<OperationArgument> {
  static constexpr FieldType type = FieldType::Argument;
};

template <class R>
class RecordFields;
// A plain struct with `static void Describe(RecordFields<R>&)` is read as a JSON object.
template <class R>
concept SceneRecord = requires(RecordFields<R>& f) {
  R::Describe(f);
};

// The Add calls shared by components (Fields) and records (RecordFields). O owns the members.
template <class O, class Self>
class FieldBuilder {
 public:
  explicit FieldBuilder(std::vector<FieldInfo>& out) : out_(out) {}

  // Plain values, object references, records and scene events, or lists of them.
  template <class V>
  Self& Add(const char* name, V O::*member, bool required = false) {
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
    out_.push_back(std::move(f));
    return self();
  }
  // Declares the values a scene may give the int field (or list of ints) just added.
  Self& Range(int lo, int hi) {
    out_.back().minInt = lo;
    out_.back().maxInt = hi;
    return self();
  }
  // Required reference: a scene that leaves it empty is refused.
  template <class V>
  Self& Required(const char* name, V O::*member) {
    return Add(name, member, true);
  }

  // An enum (or int) member set by name: Enum("release", &C::release, {{"Stable", 0}, {"Beta", 1}}).
  template <class E>
  Self& Enum(const char* name, E O::*member, std::vector<std::pair<std::string, int>> names) {
    FieldInfo f = Base(name, member);
    if constexpr (IsVector<E>::value) {
      f.list = true;
      EnumOps<typename E::value_type>(f, std::move(names));
      ListOps<E>(f);
    } else {
      EnumOps<E>(f, std::move(names));
    }
    out_.push_back(std::move(f));
    return self();
  }

  // Asset references: `type` is the asset type registered with AssetStore ("sound", ...).
  template <class A>
  Self& Asset(const char* name, std::shared_ptr<A> O::*member, const char* type, bool required = false) {
    FieldInfo f = Base(name, member);
    AssetOps<A>(f, type);
    f.required = required;
    out_.push_back(std::move(f));
    return self();
  }
  template <class A>
  Self& Asset(const char* name, std::vector<std::shared_ptr<A>> O::*member, const char* type, bool required = false) {
    FieldInfo f = Base(name, member);
    f.list = true;
    AssetOps<A>(f, type);
    ListOps<std::vector<std::shared_ptr<A>>>(f);
    f.required = required;
    out_.push_back(std::move(f));
    return self();
  }

 protected:
  Self& self() { return static_cast<Self&>(*this); }

 private:
  template <class T>
  struct IsVector : std::false_type {};
  template <class T, class A>
  struct IsVector<std::vector<T, A>> : std::true_type {};
  template <class T>
  struct IsRef : std::false_type {};
  template <class T>
  struct IsRef<Ref<T>> : std::true_type {
    using target = T;
  };

  template <class V>
  FieldInfo Base(const char* name, V O::*member) {
    FieldInfo f;
    f.name = name;
    f.in = [member](void* o) -> void* { return &(static_cast<O*>(o)->*member); };
    if constexpr (std::is_base_of_v<Component, O>)
      f.at = [member](Component& c) -> void* { return &(static_cast<O&>(c).*member); };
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
    } else if constexpr (SceneRecord<E>) {
      auto kind = std::make_shared<RecordKind>();
      RecordFields<E> rf(kind->fields);
      E::Describe(rf);
      f.type = FieldType::Record;
      f.record = std::move(kind);
    } else {
      f.type = FieldTraits<E>::type;
    }
  }
  template <class E>
  void EnumOps(FieldInfo& f, std::vector<std::pair<std::string, int>> names) {
    static_assert(std::is_enum_v<E> || std::is_same_v<E, int>, "Enum fields are enums or ints");
    f.type = FieldType::Enum;
    f.enumNames = std::move(names);
    f.getEnum = [](const void* e) { return static_cast<int>(*static_cast<const E*>(e)); };
    f.setEnum = [](void* e, int v) { *static_cast<E*>(e) = static_cast<E>(v); };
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
    f.getAsset = [](const void* e) -> std::shared_ptr<sr::Asset> { return *static_cast<const std::shared_ptr<A>*>(e); };
  }
  template <class V>
  void ListOps(FieldInfo& f) {
    f.size = [](void* l) { return static_cast<V*>(l)->size(); };
    f.resize = [](void* l, size_t n) { static_cast<V*>(l)->resize(n); };
    f.element = [](void* l, size_t i) -> void* { return &(*static_cast<V*>(l))[i]; };
  }
  std::vector<FieldInfo>& out_;
};

// Builder handed to a record's Describe function:
//   struct AdIds { std::string banner; static void Describe(RecordFields<AdIds>& f) { f.Add("banner", &AdIds::banner);
//   } };
template <class R>
class RecordFields : public FieldBuilder<R, RecordFields<R>> {
 public:
  explicit RecordFields(std::vector<FieldInfo>& out) : FieldBuilder<R, RecordFields<R>>(out) {}
};

// Builder handed to a kind's Describe function:
//   static void Describe(Fields<SystemKilling>& f) { f.Add("MaxDistance", &SystemKilling::MaxDistance); ... }
template <class C>
class Fields : public FieldBuilder<C, Fields<C>> {
 public:
  explicit Fields(ComponentKind& k) : FieldBuilder<C, Fields<C>>(k.fields), kind_(k) {}

  // Operations that UI presses and scene events bound in a scene may call, with no argument
  // or with one int, bool or string argument set in the scene.
  Fields& Operation(const char* name, void (C::*op)()) {
    kind_.operations[name] = {ArgType::None,
                              [op](Component& c, const OperationArgument&) { (static_cast<C&>(c).*op)(); }};
    return *this;
  }
  Fields& Operation(const char* name, void (C::*op)(int)) {
    kind_.operations[name] = {
        ArgType::Int, [op](Component& c, const OperationArgument& a) { (static_cast<C&>(c).*op)(std::get<int>(a)); }};
    return *this;
  }
  Fields& Operation(const char* name, void (C::*op)(bool)) {
    kind_.operations[name] = {
        ArgType::Bool, [op](Component& c, const OperationArgument& a) { (static_cast<C&>(c).*op)(std::get<bool>(a)); }};
    return *this;
  }
  Fields& Operation(const char* name, void (C::*op)(const std::string&)) {
    kind_.operations[name] = {ArgType::String, [op](Component& c, const OperationArgument& a) {
                                (static_cast<C&>(c).*op)(std::get<std::string>(a));
                              }};
    return *this;
  }
  // A configuration check the loader runs once the fields are set.
  Fields& Check(std::function<void(C&, std::vector<std::string>&)> check) {
    kind_.checks.push_back([check](Component& c, std::vector<std::string>& p) { check(static_cast<C&>(c), p); });
    return *this;
  }
  // Ready-making at load for a component of a template (see ComponentKind::prepares).
  Fields& Prepare(std::function<void(C&, int references)> prepare) {
    kind_.prepares.push_back([prepare](Component& c, int n) { prepare(static_cast<C&>(c), n); });
    return *this;
  }

 private:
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
    return Insert(std::move(k), typeid(T));
  }
  // A kind with no editor-set fields worth listing.
  template <class T>
  ComponentKind& RegisterPlain() {
    auto k = std::make_unique<ComponentKind>();
    k->name = T::KindName();
    k->type = typeid(T);
    k->create = [] { return std::unique_ptr<Component>(new T()); };
    return Insert(std::move(k), typeid(T));
  }

  const ComponentKind* Find(const std::string& name) const;
  const ComponentKind* Find(std::type_index type) const;
  // By the address of the type's record first: every component made (a burst of shards makes
  // hundreds) looks its kind up here, and the ordered map compares type names.
  const ComponentKind* Find(const std::type_info& type) const;
  std::vector<const ComponentKind*> All() const;

 private:
  ComponentKind& Insert(std::unique_ptr<ComponentKind> k, const std::type_info& type);
  std::map<std::string, std::unique_ptr<ComponentKind>> byName_;
  std::map<std::type_index, ComponentKind*> byType_;
  std::unordered_map<const std::type_info*, ComponentKind*> byRecord_;
};

}  // namespace sr
