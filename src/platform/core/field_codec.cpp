// One codec per field type: how a scene value is read and checked, and how a template copy
// carries it over.
#include "platform/core/backend/field_codec.h"

#include <cmath>
#include <limits>
#include <set>

#include "platform/services/quote.h"

namespace sr {
namespace {

std::string Quote(const std::string& s) { return QuoteName(s); }

// A number of the file within the bound every float of a scene keeps to.
bool InBound(const SceneJson& e) { return e.is_number() && std::fabs(e.get<double>()) <= kMaxSceneNumber; }
// An empty list passes, so the callers check the size or shape of the list before they ask.
bool AllInBound(const SceneJson& v) {
  for (auto& e : v)
    if (!InBound(e)) return false;
  return true;
}

// Channels are held only to the scene-wide number bound, not to 0..1, so a channel of 2 is
// accepted. [1, 0.5, 0] gives alpha 1; a list of two or five numbers is refused whole.
std::optional<Color> JsonColor(const SceneJson& v) {
  // [r, g, b, a]; [r, g, b] is opaque.
  if (!v.is_array() || (v.size() != 4 && v.size() != 3) || !AllInBound(v)) return std::nullopt;
  return Color(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.f);
}

// {"keys": [[time, value, inTangent, outTangent], ...]}; [time, value] has flat tangents.
std::optional<AnimationCurve> JsonCurve(const SceneJson& v, std::string& why) {
  // The order of the tests matters: `v` is const, and operator[] on a const object must not be
  // asked for an absent key, so contains() has to come first.
  if (!v.is_object() || !v.contains("keys") || !v["keys"].is_array()) {
    why = "expected curve {\"keys\": [[time, value, inTangent, outTangent], ...]}, got " + DescribeJson(v);
    return std::nullopt;
  }
  // One stray key refuses the whole curve, even when "keys" itself is well formed; `why` then
  // names that key.
  for (auto& [k, _] : v.items())
    if (k != "keys") {
      why = "curve has unknown key " + Quote(k);
      return std::nullopt;
    }
  std::vector<CurveKey> keys;
  size_t i = 0;
  for (auto& k : v["keys"]) {
    bool ok = k.is_array() && (k.size() == 2 || k.size() == 4);
    if (ok)
      for (auto& e : k) ok = ok && e.is_number();
    // Shape and type are settled before the bound is looked at. AllInBound also fails on a
    // non-number, so in this order its failure below can only mean a number that is too large.
    if (!ok) {
      why = "curve key " + std::to_string(i) + " must be [time, value] or [time, value, inTangent, outTangent]";
      return std::nullopt;
    }
    if (!AllInBound(k)) {
      // DescribeJson picks the offending number out of the key: [0, 2000000] as the second key
      // reads "curve key 1: array holding int 2000000, beyond the -1e6..1e6 a scene number may
      // take".
      why = "curve key " + std::to_string(i) + ": " + DescribeJson(k);
      return std::nullopt;
    }
    CurveKey c;
    c.time = k[0].get<float>();
    c.value = k[1].get<float>();
    // A two-number key leaves both tangents at the defaults of CurveKey.
    if (k.size() == 4) {
      c.inTangent = k[2].get<float>();
      c.outTangent = k[3].get<float>();
    }
    keys.push_back(c);
    ++i;
  }
  // An empty "keys" list gets here too and gives a curve built from no keys.
  return AnimationCurve(std::move(keys));
}

// Two kinds of nothing must be kept apart: null gives an engaged optional holding the empty
// argument, while nullopt means the value was refused. Numbers go through JsonInt, so 2 is taken
// and 2.0 is not.
std::optional<OperationArgument> JsonArgument(const SceneJson& v) {
  if (v.is_null()) return OperationArgument{};
  if (v.is_boolean()) return OperationArgument{v.get<bool>()};
  if (v.is_string()) return OperationArgument{v.get<std::string>()};
  if (auto i = JsonInt(v)) return OperationArgument{*i};
  return std::nullopt;
}

std::string EnumNames(const FieldInfo& f) {
  std::string out;
  for (auto& [n, _] : f.enumNames) out += (out.empty() ? "" : ", ") + n;
  return out;
}

std::string Expected(const FieldInfo& f) {
  switch (f.type) {
    case FieldType::Object: return "object reference \"@id\" or null";
    case FieldType::Component: return "reference \"@id\" to an object with a " + f.refKind + " component, or null";
    case FieldType::Asset: return f.refKind + " asset path or null";
    case FieldType::Enum: return "one of " + EnumNames(f);
    default: return FieldTypeName(f.type);
  }
}

// Reports only. The callers write nothing after it, so the field keeps the value it had before the
// read.
void Mismatch(const FieldInfo& f, const SceneJson& v, const std::string& path, FieldReader& r) {
  r.Problem(path, "expected " + Expected(f) + ", got " + DescribeJson(v));
}

// Whether `target` carries the bound operation with a fitting argument; the problem otherwise.
std::string CheckBinding(GameObject& target, const std::string& component, const std::string& operation,
                         const OperationArgument& argument) {
  // Tested before the search, so that a misspelled kind gets its own message instead of being
  // reported as a component the object lacks.
  if (!component.empty() && !Registry::Get().Find(component)) return "unknown component kind " + Quote(component);
  for (auto& c : target.components()) {
    const ComponentKind* k = c->kind();
    // An empty `component` lets the components of every registered kind through, and the operation
    // name alone then decides.
    if (!k || (!component.empty() && k->name != component)) continue;
    auto op = k->operations.find(operation);
    if (op == k->operations.end()) continue;
    // The first component that has the operation settles the result: on a type mismatch the search
    // ends with a message, and later components are not tried. Types must be equal, with no
    // conversion between int, bool and string. An empty string means the binding fits.
    if (op->second.argument == ArgTypeOf(argument)) return {};
    if (op->second.argument == ArgType::None)
      return "operation " + Quote(operation) + " of " + k->name + " takes no argument, given " +
             ArgTypeName(ArgTypeOf(argument));
    return "operation " + Quote(operation) + " of " + k->name + " needs an argument of type " +
           ArgTypeName(op->second.argument) + ", given " +
           (std::holds_alternative<std::monostate>(argument) ? "none" : ArgTypeName(ArgTypeOf(argument)));
  }
  return "object " + Quote(target.name()) + " has no " + (component.empty() ? "component" : component) +
         " with operation " + Quote(operation);
}

void ReadElement(const FieldInfo& f, void* e, const SceneJson& v, const std::string& path, FieldReader& r);

// Nested records recurse through ReadField and ReadElement back to here. Faults do not stop the
// loop, so one read can report several. Fields the object leaves out are not written.
void ReadRecord(const FieldInfo& f, void* e, const SceneJson& v, const std::string& path, FieldReader& r) {
  if (!v.is_object()) {
    std::string names;
    for (auto& s : f.record->fields) names += (names.empty() ? "" : ", ") + s.name;
    r.Problem(path, "expected an object with fields " + names + ", got " + DescribeJson(v));
    return;
  }
  std::set<std::string> given;
  for (auto& [k, val] : v.items()) {
    const FieldInfo* sub = f.record->Find(k);
    if (!sub) {
      r.Problem(path + "." + BareName(k), "unknown field");
      continue;
    }
    // Marked as given before its value is read: a required field written as null is reported by
    // ReadElement, and without this mark the loop at the end would report it a second time.
    given.insert(k);
    ReadField(*sub, sub->in(e), val, path + "." + k, r);
  }
  for (auto& sub : f.record->fields)
    if (sub.required && !given.count(sub.name)) r.Problem(path + "." + sub.name, "required reference is empty");
}

void ReadEvent(void* e, const SceneJson& v, const std::string& path, FieldReader& r) {
  static const std::set<std::string> kKeys = {"target", "component", "operation", "argument"};
  auto& ev = *static_cast<SceneEvent*>(e);
  if (!v.is_array()) {
    r.Problem(path, std::string("expected ") + FieldTypeName(FieldType::Event) + ", got " + DescribeJson(v));
    return;
  }
  // Sized once, before any callback is registered, and replacing whatever bindings were there. A
  // refused binding keeps its slot, so index i stays the position in the file.
  ev.bindings.assign(v.size(), {});
  for (size_t i = 0; i < v.size(); ++i) {
    const SceneJson& b = v[i];
    std::string bpath = path + ": [" + std::to_string(i) + "]";
    if (!b.is_object()) {
      r.Problem(bpath, "expected a binding {\"target\": \"@id\", \"operation\": \"name\"}, got " + DescribeJson(b));
      continue;
    }
    bool ok = true;
    for (auto& [k, _] : b.items())
      if (!kKeys.count(k)) {
        r.Problem(bpath + "." + BareName(k), "unknown key");
        ok = false;
      }
    // Reads one string key of the binding. An absent optional key leaves `out` empty and `ok`
    // untouched; an absent required key, or a present key that is empty or no string, is reported
    // and clears `ok`.
    auto text = [&](const char* key, bool required, std::string& out) {
      if (!b.contains(key)) {
        if (required) r.Problem(bpath + "." + key, "missing");
        ok = ok && !required;
        return;
      }
      if (!b[key].is_string() || b[key].get<std::string>().empty()) {
        r.Problem(bpath + "." + key, "expected a non-empty string, got " + DescribeJson(b[key]));
        ok = false;
        return;
      }
      out = b[key].get<std::string>();
    };
    std::string target;
    SceneEventBinding& binding = ev.bindings[i];
    text("target", true, target);
    text("component", false, binding.component);
    text("operation", true, binding.operation);
    // An empty `target` has already been reported by text(), so only a non-empty one is tested
    // here. The size test refuses a lone "@", which names no id.
    if (!target.empty() && (target.size() < 2 || target[0] != '@')) {
      r.Problem(bpath + ".target", "expected object reference \"@id\", got " + DescribeJson(b["target"]));
      ok = false;
    }
    if (b.contains("argument")) {
      if (auto a = JsonArgument(b["argument"])) binding.argument = *a;
      else {
        r.Problem(bpath + ".argument", "expected int, bool or string, got " + DescribeJson(b["argument"]));
        ok = false;
      }
    }
    // After any fault no reference is requested, so this binding's target stays unset, while the
    // loop goes on to report faults in the next bindings.
    if (!ok) continue;
    SceneEvent* evp = &ev;
    // The callback keeps the event's address and an index rather than the local `binding`, so the
    // event must stay where it is until the reader has made the call. The text it returns is the
    // problem, empty when there is none.
    r.Reference(bpath + ".target", target.substr(1), [evp, i](GameObject& t) {
      SceneEventBinding& bd = evp->bindings[i];
      bd.target = Ref<GameObject>(&t);
      return CheckBinding(t, bd.component, bd.operation, bd.argument);
    });
  }
}

void ReadElement(const FieldInfo& f, void* e, const SceneJson& v, const std::string& path, FieldReader& r) {
  switch (f.type) {
    case FieldType::Bool:
      if (v.is_boolean()) *static_cast<bool*>(e) = v.get<bool>();
      else Mismatch(f, v, path, r);
      return;
    case FieldType::Int:
      // Three outcomes: an int outside the field's own range gets a message with that range, one
      // inside is stored, and the rest is a mismatch. 3000000000 is a mismatch, because JsonInt
      // already refuses what does not fit an int.
      if (auto i = JsonInt(v); i && (*i < f.minInt || *i > f.maxInt))
        r.Problem(path, "expected int from " + std::to_string(f.minInt) + " to " + std::to_string(f.maxInt) +
                            ", got int " + std::to_string(*i));
      else if (i) *static_cast<int*>(e) = *i;
      else Mismatch(f, v, path, r);
      return;
    case FieldType::Float:
      // Whole numbers are accepted as well: 3 is stored as 3.0.
      if (auto x = JsonFloat(v)) *static_cast<float*>(e) = *x;
      else Mismatch(f, v, path, r);
      return;
    case FieldType::String:
      if (v.is_string()) *static_cast<std::string*>(e) = v.get<std::string>();
      else Mismatch(f, v, path, r);
      return;
    case FieldType::Vec3:
      if (auto x = JsonVec3(v)) *static_cast<Vec3*>(e) = *x;
      else Mismatch(f, v, path, r);
      return;
    case FieldType::Color:
      if (auto x = JsonColor(v)) *static_cast<Color*>(e) = *x;
      else Mismatch(f, v, path, r);
      return;
    case FieldType::Curve: {
      std::string why;
      // A curve can fail in several ways, so JsonCurve's own reason is reported instead of the
      // general mismatch text.
      if (auto x = JsonCurve(v, why)) *static_cast<AnimationCurve*>(e) = std::move(*x);
      else r.Problem(path, why);
      return;
    }
    case FieldType::Argument:
      if (auto a = JsonArgument(v)) *static_cast<OperationArgument*>(e) = *a;
      else Mismatch(f, v, path, r);
      return;
    case FieldType::Enum: {
      if (!v.is_string()) {
        Mismatch(f, v, path, r);
        return;
      }
      std::string name = v.get<std::string>();
      // Names must match exactly, including case. The value is stored through setEnum because the
      // enum's real type is not known here.
      for (auto& [n, value] : f.enumNames)
        if (n == name) {
          f.setEnum(e, value);
          return;
        }
      r.Problem(path, "unknown name " + Quote(name) + "; the names are " + EnumNames(f));
      return;
    }
    case FieldType::Record: ReadRecord(f, e, v, path, r); return;
    case FieldType::Event: ReadEvent(e, v, path, r); return;
    case FieldType::Object:
    case FieldType::Component: {
      // Null writes nothing: the reference keeps what it held, and only a required field reports
      // it.
      if (v.is_null()) {
        if (f.required) r.Problem(path, "required reference is empty");
        return;
      }
      if (!v.is_string() || v.get<std::string>().size() < 2 || v.get<std::string>()[0] != '@') {
        Mismatch(f, v, path, r);
        return;
      }
      // The callback holds the field description by pointer and writes through `e`, so both must
      // outlive it; the id is copied in because the local string ends with this call.
      const FieldInfo* fp = &f;
      std::string id = v.get<std::string>().substr(1);
      r.Reference(path, id, [fp, e, id](GameObject& t) -> std::string {
        if (fp->type == FieldType::Object) {
          *static_cast<Ref<GameObject>*>(e) = Ref<GameObject>(&t);
          return {};
        }
        // When several components of the object are acceptable, the first in its component order
        // is taken.
        for (auto& c : t.components())
          if (fp->accepts(c.get())) {
            fp->setComponent(e, c.get());
            return {};
          }
        return "object " + Quote(id) + " has no " + fp->refKind + " component";
      });
      return;
    }
    case FieldType::Asset:
      if (v.is_null()) {
        if (f.required) r.Problem(path, "required reference is empty");
        return;
      }
      if (!v.is_string() || v.get<std::string>().empty()) {
        Mismatch(f, v, path, r);
        return;
      }
      // Only the form of the value is checked here; the reader gets the field and its address
      // along with the path and takes it from there.
      r.Asset(f, e, v.get<std::string>(), path);
      return;
  }
}

// `d` and `s` must both point to storage of the type that `f` describes: the casts are unchecked.
// References are passed through the copier, which says what they become in the copy.
void CopyElement(const FieldInfo& f, void* d, void* s, const FieldCopier& m) {
  switch (f.type) {
    case FieldType::Bool: *static_cast<bool*>(d) = *static_cast<const bool*>(s); return;
    case FieldType::Int: *static_cast<int*>(d) = *static_cast<const int*>(s); return;
    case FieldType::Float: *static_cast<float*>(d) = *static_cast<const float*>(s); return;
    case FieldType::String: *static_cast<std::string*>(d) = *static_cast<const std::string*>(s); return;
    case FieldType::Vec3: *static_cast<Vec3*>(d) = *static_cast<const Vec3*>(s); return;
    case FieldType::Color: *static_cast<Color*>(d) = *static_cast<const Color*>(s); return;
    case FieldType::Curve: *static_cast<AnimationCurve*>(d) = *static_cast<const AnimationCurve*>(s); return;
    case FieldType::Argument: *static_cast<OperationArgument*>(d) = *static_cast<const OperationArgument*>(s); return;
    case FieldType::Enum: f.setEnum(d, f.getEnum(s)); return;
    case FieldType::Record:
      for (auto& sub : f.record->fields) CopyField(sub, sub.in(d), sub.in(s), m);
      return;
    case FieldType::Event: {
      auto& de = *static_cast<SceneEvent*>(d);
      // The whole event is copied first, operation names and arguments included; then only those
      // targets that the copier maps to another object are replaced.
      de = *static_cast<const SceneEvent*>(s);
      for (auto& b : de.bindings) {
        GameObject* t = b.target.get();
        GameObject* mt = m.MapObject(t);
        if (mt != t) b.target = Ref<GameObject>(mt);
      }
      return;
    }
    case FieldType::Object: {
      auto* sr = static_cast<Ref<GameObject>*>(s);
      GameObject* t = sr->get();
      // When the copier returns the same object, the source's Ref is copied as it stands instead
      // of being rebuilt from the pointer.
      GameObject* mt = m.MapObject(t);
      *static_cast<Ref<GameObject>*>(d) = mt != t ? Ref<GameObject>(mt) : *sr;
      return;
    }
    case FieldType::Component: f.setComponent(d, m.MapComponent(f.getComponent(s))); return;
    case FieldType::Asset: f.copyAsset(d, s); return;
  }
}

}  // namespace

// A single value goes straight to ReadElement; a list is sized first and then read element by
// element, so a fault in one element does not keep the others from being read.
void ReadField(const FieldInfo& f, void* at, const SceneJson& v, const std::string& path, FieldReader& r) {
  if (!f.list) {
    ReadElement(f, at, v, path, r);
    return;
  }
  if (!v.is_array()) {
    r.Problem(path, "expected a list of " + Expected(f) + ", got " + DescribeJson(v));
    return;
  }
  if (f.required && v.empty()) r.Problem(path, "required reference is empty");
  // The list gets its final size before the first element is read: reference callbacks keep
  // element addresses, and growing the list in between could move the elements under them.
  f.resize(at, v.size());
  // Records and events name their element the way their own fields are named ("[2].first").
  bool bracket = f.type == FieldType::Record || f.type == FieldType::Event;
  // The index becomes part of the path: element 2 of an int list under "a" reads "a: 2", and field
  // "first" of record 2 reads "a: [2].first".
  for (size_t i = 0; i < v.size(); ++i) {
    std::string n = std::to_string(i);
    ReadElement(f, f.element(at, i), v[i], path + ": " + (bracket ? "[" + n + "]" : n), r);
  }
}

void CopyField(const FieldInfo& f, void* dst, void* src, const FieldCopier& m) {
  if (!f.list) {
    CopyElement(f, dst, src, m);
    return;
  }
  size_t n = f.size(src);
  // The copy takes the source's length, so surplus elements the destination had are dropped.
  f.resize(dst, n);
  for (size_t i = 0; i < n; ++i) CopyElement(f, f.element(dst, i), f.element(src, i), m);
}

// This text is written by hand while InBound compares with kMaxSceneNumber; change the two
// together, or messages will state a wrong bound.
std::string BoundText() { return "-1e6..1e6"; }

std::string DescribeJson(const SceneJson& v) {
  std::string beyond = v.is_number() && !InBound(v) ? ", beyond the " + BoundText() + " a scene number may take" : "";
  if (v.is_number_integer()) return "int " + v.dump() + beyond;
  if (v.is_number_float()) return "float " + v.dump() + beyond;
  // Names the first number past the bound. The nested call gets a plain number, so it goes no
  // deeper; an array without such a number falls through to its bare type name.
  if (v.is_array())
    for (auto& e : v)
      if (e.is_number() && !InBound(e)) return "array holding " + DescribeJson(e);
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    // The limit counts bytes. If a two-byte character fills bytes 39 and 40, byte 40 is a
    // continuation byte, so the cut steps back to 39 and the character is left out whole.
    if (s.size() > 40) {
      // Cut between characters, not inside one: the excerpt stays the text it was.
      size_t cut = 40;
      while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xc0) == 0x80) --cut;
      s = s.substr(0, cut) + "...";
    }
    return "string " + Quote(s);
  }
  return v.type_name();
}

std::optional<float> JsonFloat(const SceneJson& v) {
  // The bound is tested on the double, before narrowing, so a value such as 1e300 is refused and
  // never reaches the cast to float.
  if (!InBound(v)) return std::nullopt;
  return static_cast<float>(v.get<double>());
}

std::optional<int> JsonInt(const SceneJson& v) {
  // Must come before the signed branch: the library's is_number_integer is true for unsigned
  // values too, and 18446744073709551615 read as int64_t would turn into -1 and pass the range
  // test.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(u);
  }
  if (v.is_number_integer()) {
    auto i = v.get<int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(i);
  }
  // Floats end here, even those with a whole value such as 2.0, as do values that are no numbers.
  return std::nullopt;
}

std::optional<Vec3> JsonVec3(const SceneJson& v) {
  // One bad component refuses the whole vector: [1, 2] fails on size and [0, 0, 2000000] on the
  // bound.
  if (!v.is_array() || v.size() != 3 || !AllInBound(v)) return std::nullopt;
  return Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
}

}  // namespace sr
