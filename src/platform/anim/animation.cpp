// Animation players and tweens.
//
// Clip files (assets/anim/*.json, or inline "clips" of a scene) look like this:
//   {
//     "name": "slide_in",        optional: defaults to the file name without .json
//                                (an inline clip of a scene: to its "id")
//     "length": 0.5,             optional: seconds, defaults to the last key's time
//     "loop": false,             optional
//     "tracks": [
//       { "path": "",     "property": "position", "keys": [[0, 0, 0, 0], [0.5, 0, 2, 0]] },
//       { "path": "Icon", "property": "color",    "keys": [[0, 1, 1, 1, 0], [0.5, 1, 1, 1, 1]] },
//       { "property": "fill", "keys": [[0, 0], [0.5, 1]] }
//     ]
//   }
// Each key is [time, value...] with as many values as the property has: 3 for position,
// rotation (euler degrees) and scale; 4 for color; 2 for anchoredPosition and size
// (width, height); 1 for alpha and fill. Times ascend within a track.
#include "platform/anim/animation.h"
#include "platform/core/backend/field_codec.h"
#include "platform/core/backend/json_text.h"
#include "platform/services/quote.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"

namespace sr {

namespace {

// Reads keyframe clips from JSON, plays them on an object and its children, and moves objects with
// eased tweens. ParseAnimationClip checks a clip against kProperties and builds its tracks; Play
// picks a clip by name, and Advance, driven by either Update or FixedUpdate, moves the playhead
// and has Apply sample each track and write the value to its target. Sample counts on ascending
// times, which the parser enforces. Tween runs apart from all this, in its own Update.
struct PropertyInfo {
  const char* name;
  int arity;
  const char* form;  // for error messages
};

// A new property takes a row here and a case in ApplyTrack, which goes by the first letter unless
// two names share it. Arity counts the values after the time and must not pass 4, the width of the
// Vec4 that stores a key.
constexpr PropertyInfo kProperties[] = {
    {"position", 3, "[time, x, y, z]"},
    {"rotation", 3, "[time, x, y, z] in degrees"},
    {"scale", 3, "[time, x, y, z]"},
    {"color", 4, "[time, r, g, b, a]"},
    {"alpha", 1, "[time, a]"},
    {"fill", 1, "[time, amount]"},
    {"anchoredPosition", 2, "[time, x, y]"},
    {"size", 2, "[time, width, height]"},
};

const PropertyInfo* FindProperty(const std::string& p) {
  for (auto& info : kProperties)
    if (p == info.name) return &info;
  return nullptr;
}

GameObject* Descend(GameObject& root, const std::string& path) {
  GameObject* at = &root;
  size_t start = 0;
  while (at && start < path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = slash == std::string::npos ? path.size() : slash + 1;
    // Empty parts are skipped, so "/Panel//Icon/" means the same as "Panel/Icon".
    if (part.empty()) continue;
    GameObject* next = nullptr;
    // Only the first child with the name is followed: if it lacks the next part the result is
    // null, even when a later sibling of the same name has it.
    for (GameObject* c : at->transform().children())
      if (c->name() == part) {
        next = c;
        break;
      }
    at = next;
  }
  return at;
}

void ApplyTrack(GameObject& target, const std::string& property, Vec4 v) {
  Transform& tr = target.transform();
  // The name must be non-empty and come from kProperties: "position" is told by its p alone, while
  // s and a need the whole name compared.
  switch (property[0]) {
    case 'p': tr.SetLocalPosition(Vec3(v)); return;
    // Sample has blended Euler angles, not quaternions, so keys of 0 and 360 degrees make a full
    // turn, passing 180 halfway.
    case 'r': tr.SetLocalRotation(QuatFromEuler(Vec3(v))); return;
    case 's':
      if (property == "scale") {
        tr.SetLocalScale(Vec3(v));
      } else if (auto* rt = target.GetComponent<RectTransform>()) {
        rt->width = v.x;
        rt->height = v.y;
      }
      return;
    case 'c':
      if (auto* img = target.GetComponent<Image>()) img->color = v;
      else if (auto* txt = target.GetComponent<Text>()) txt->color = v;
      return;
    case 'a':
      if (property == "alpha") {
        if (auto* img = target.GetComponent<Image>()) img->color.a = v.x;
        else if (auto* txt = target.GetComponent<Text>()) txt->color.a = v.x;
      } else if (auto* rt = target.GetComponent<RectTransform>()) {
        rt->anchoredPosition.x = v.x;
        rt->anchoredPosition.y = v.y;
      }
      return;
    case 'f':
      if (auto* img = target.GetComponent<Image>()) img->fillAmount = v.x;
      return;
    default: return;
  }
}

}  // namespace

bool IsAnimatableProperty(const std::string& property) { return FindProperty(property) != nullptr; }

Vec4 AnimTrack::Sample(float t) const {
  if (times.empty() || values.empty()) return Vec4(0.f);
  size_t n = std::min(times.size(), values.size());
  if (!(t > times[0])) return values[0];  // also catches NaN
  if (t >= times[n - 1]) return values[n - 1];
  // Here t lies after the first key and before the last, so hi is between 1 and n - 1 and lo is a
  // valid index. With times 0, 0.5, 1 and t = 0.5, hi is 2, lo is 1 and u is 0, which gives
  // exactly the middle key.
  size_t hi = size_t(std::upper_bound(times.begin(), times.begin() + long(n), t) - times.begin());
  size_t lo = hi - 1;
  float span = times[hi] - times[lo];
  float u = span > 0.f ? (t - times[lo]) / span : 1.f;
  return values[lo] + (values[hi] - values[lo]) * u;
}

// Stops at the first problem, returning null with error set and prefixed by source; on success
// error is left as it was.
std::shared_ptr<AnimationClip> ParseAnimationClip(const std::string& jsonText, const std::string& source,
                                                  std::string& error) {
  using nlohmann::json;
  json doc;
  std::string parseError;
  if (!ParseJsonText(jsonText, doc, parseError)) {
    error = source + ": not valid JSON: " + parseError;
    return nullptr;
  }
  auto fail = [&](const std::string& why) -> std::shared_ptr<AnimationClip> {
    error = source + ": " + why;
    return nullptr;
  };
  if (!doc.is_object()) return fail("a clip must be a JSON object");
  // Unknown fields are refused, since a misspelt "lenght" would otherwise pass in silence and the
  // last key's time would be used instead.
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "name" && it.key() != "length" && it.key() != "loop" && it.key() != "tracks" && it.key() != "id")
      return fail("unknown field " + QuoteName(it.key()) + " (name, length, loop, tracks)");

  auto clip = std::make_shared<AnimationClip>();
  if (doc.contains("name")) {
    if (!doc["name"].is_string()) return fail("name: expected a string");
    clip->name = doc["name"].get<std::string>();
  } else if (doc.contains("id") && doc["id"].is_string()) {
    clip->name = doc["id"].get<std::string>();  // an inline clip of a scene is named by its id
  }
  if (doc.contains("loop")) {
    if (!doc["loop"].is_boolean()) return fail("loop: expected true or false");
    clip->loop = doc["loop"].get<bool>();
  }
  if (!doc.contains("tracks") || !doc["tracks"].is_array()) return fail("tracks: expected an array of tracks");

  float lastKey = 0.f;
  const json& tracks = doc["tracks"];
  for (size_t ti = 0; ti < tracks.size(); ++ti) {
    const json& jt = tracks[ti];
    std::string where = "tracks[" + std::to_string(ti) + "]";
    if (!jt.is_object()) return fail(where + ": expected an object");
    for (auto it = jt.begin(); it != jt.end(); ++it)
      if (it.key() != "path" && it.key() != "property" && it.key() != "keys")
        return fail(where + ": unknown field " + QuoteName(it.key()) + " (path, property, keys)");
    AnimTrack track;
    if (jt.contains("path")) {
      if (!jt["path"].is_string()) return fail(where + ": path: expected a string");
      track.path = jt["path"].get<std::string>();
    }
    if (!jt.contains("property") || !jt["property"].is_string()) return fail(where + ": property: expected a string");
    track.property = jt["property"].get<std::string>();
    const PropertyInfo* info = FindProperty(track.property);
    if (!info) {
      std::string names;
      for (auto& p : kProperties) names += std::string(names.empty() ? "" : ", ") + p.name;
      return fail(where + ": property: unknown property " + QuoteName(track.property) + " (" + names + ")");
    }
    where += " (" + QuoteName(track.property) + ")";
    if (!jt.contains("keys") || !jt["keys"].is_array() || jt["keys"].empty())
      return fail(where + ": keys: expected a non-empty array of keys");
    const json& keys = jt["keys"];
    for (size_t ki = 0; ki < keys.size(); ++ki) {
      const json& k = keys[ki];
      std::string kw = where + ": keys[" + std::to_string(ki) + "]";
      if (!k.is_array() || k.size() != size_t(info->arity + 1))
        return fail(kw + ": expected " + std::to_string(info->arity + 1) + " numbers " + info->form);
      float vals[5] = {0, 0, 0, 0, 0};
      for (size_t i = 0; i < k.size(); ++i) {
        if (!k[i].is_number()) return fail(kw + ": expected numbers " + std::string(info->form));
        // Bounded as every number of a scene is: a double past a float's range has no float.
        double d = k[i].get<double>();
        if (!(std::fabs(d) <= kMaxSceneNumber)) return fail(kw + ": " + k[i].dump() + " is beyond -1e6..1e6");
        vals[i] = static_cast<float>(d);
      }
      if (vals[0] < 0.f) return fail(kw + ": time must not be negative");
      // Compared as floats, after rounding: 0.1 and 0.1000000001 become the same float and are
      // refused. The binary search in Sample needs this order.
      if (!track.times.empty() && vals[0] <= track.times.back())
        return fail(kw + ": times must ascend (" + std::to_string(vals[0]) + " after " +
                    std::to_string(track.times.back()) + ")");
      track.times.push_back(vals[0]);
      Vec4 v(0.f);
      for (int i = 0; i < info->arity; ++i) v[i] = vals[i + 1];
      track.values.push_back(v);
    }
    lastKey = std::max(lastKey, track.times.back());
    clip->tracks.push_back(std::move(track));
  }
  // An explicit length may differ from the last key: with keys up to 0.5, a length of 0.3 cuts the
  // movement off, while 1 holds the last values for another half second at speed 1.
  clip->length = lastKey;
  if (doc.contains("length")) {
    if (!doc["length"].is_number() || !std::isfinite(doc["length"].get<float>()) || doc["length"].get<float>() < 0.f)
      return fail("length: expected a number of seconds, 0 or more");
    clip->length = doc["length"].get<float>();
  }
  return clip;
}

// ---------------------------------------------------------------- Animation

void Animation::Describe(Fields<Animation>& f) {
  f.Asset("clips", &Animation::clips, "animclip");
  f.Add("defaultClip", &Animation::defaultClip);
  f.Add("playAutomatically", &Animation::playAutomatically);
  f.Add("speed", &Animation::speed);
  f.Add("updateMode", &Animation::updateMode);
  f.Check([](Animation& a, std::vector<std::string>& problems) {
    if (a.updateMode != "auto" && a.updateMode != "animatePhysics" && a.updateMode != "normal")
      problems.push_back("updateMode: " + QuoteName(a.updateMode) + " is not one of auto, animatePhysics, normal");
    if (!a.defaultClip.empty() && !a.Clip(a.defaultClip))
      problems.push_back("defaultClip: no clip named " + QuoteName(a.defaultClip) + " in clips");
    if (!std::isfinite(a.speed) || a.speed < 0.f) problems.push_back("speed: must be 0 or more");
  });
}

// Null entries are skipped and the first of several equal names wins. The clip stays owned by
// clips, so the pointer must not outlive that entry.
const AnimationClip* Animation::Clip(const std::string& clipName) const {
  for (auto& c : clips)
    if (c && c->name == clipName) return c.get();
  return nullptr;
}

float Animation::ClipLength(const std::string& clipName) const {
  const AnimationClip* c = Clip(clipName);
  return c ? c->length : 0.f;
}

bool Animation::IsPlaying(const std::string& clipName) const { return playing_ && playing_->name == clipName; }

// An unknown name returns false and leaves the current clip running; a known one restarts from 0
// even if it is already playing.
bool Animation::Play(const std::string& clipName) {
  for (auto& c : clips) {
    if (!c || c->name != clipName) continue;
    playing_ = c;
    t_ = 0.f;
    ResolveMode();
    // The first pose is written at once rather than at the next update. An inactive or disabled
    // player writes nothing until Advance runs.
    if (isActiveAndEnabled()) Apply(gameObject(), *c, 0.f);
    return true;
  }
  return false;
}

bool Animation::Play() {
  if (!defaultClip.empty()) return Play(defaultClip);
  for (auto& c : clips)
    if (c) return Play(c->name);
  return false;
}

void Animation::Stop() { playing_.reset(); }

void Animation::Apply(GameObject& root, const AnimationClip& c, float t) {
  for (const AnimTrack& track : c.tracks) {
    if (track.property.empty()) continue;
    // Paths are looked up on every call, so renamed or replaced children are found, and a missing
    // one merely skips its track. When two tracks write the same value, the later one wins.
    GameObject* target = track.path.empty() ? &root : Descend(root, track.path);
    if (target) ApplyTrack(*target, track.property, track.Sample(t));
  }
}

namespace {
bool CarriesCollider(const GameObject& obj) {
  for (auto& c : obj.components())
    if (ComponentAs<BoxCollider>(c.get()) || ComponentAs<ConvexCollider>(c.get())) return true;
  for (const GameObject* child : obj.transform().children())
    if (CarriesCollider(*child)) return true;
  return false;
}
}  // namespace

// Resolved when a clip starts rather than every frame: the subtree walk is not free, and a
// collider added while a clip plays is picked up by the next Play.
void Animation::ResolveMode() {
  // A value other than these two is treated as auto: a hierarchy with a collider in it is moved on
  // physics steps.
  if (updateMode == "animatePhysics") onSteps_ = true;
  else if (updateMode == "normal") onSteps_ = false;
  else onSteps_ = CarriesCollider(gameObject());
}

void Animation::Start() {
  ResolveMode();
  if (playAutomatically && !defaultClip.empty()) Play(defaultClip);
}

// Only one of FixedUpdate and Update advances the clip, as both test onSteps_; otherwise its time
// would count twice.
void Animation::FixedUpdate() {
  if (onSteps_) Advance(world().time().fixedDeltaTime);
}

void Animation::Update() {
  if (!onSteps_) Advance(world().time().deltaTime);
}

void Animation::Advance(float seconds) {
  if (!playing_) return;
  // Keep the clip alive through Apply even if game code swaps the clip list meanwhile.
  std::shared_ptr<const AnimationClip> clip = playing_;
  // A negative or non-finite speed holds the playhead still, which keeps negative and NaN times
  // out of the fmod below.
  float step = seconds * (std::isfinite(speed) ? std::max(speed, 0.f) : 0.f);
  t_ += step;
  float len = clip->length;
  if (clip->loop && len > 0.f) {
    // Keeps the overshoot that a reset to 0 would lose: with a length of 0.5, 0.48 plus a step of
    // 0.04 goes on at 0.02.
    t_ = std::fmod(t_, len);
    Apply(gameObject(), *clip, t_);
  } else if (t_ >= len) {
    // Clamped so that the closing pose is exact however far the step went past it. A looping clip
    // of length 0 also ends here, after one pose.
    t_ = len;
    Apply(gameObject(), *clip, len);
    playing_.reset();
  } else {
    Apply(gameObject(), *clip, t_);
  }
}

// ---------------------------------------------------------------- Tween

float Tween::Ease(float t) {
  if (!(t > 0.f)) return 0.f;
  if (t >= 1.f) return 1.f;
  // Smoothstep, with no speed at either end: 0.25 gives 0.0625 * 2.5 = 0.15625. NaN has already
  // been turned into 0 above.
  return t * t * (3.f - 2.f * t);
}

// Reuses the object's Tween, so a second call replaces a running move and starts from where the
// object is now, without a jump. A duration that is 0, negative or not finite puts the object at
// the target at once.
Tween& Tween::MoveTo(GameObject& obj, Vec3 target, float seconds) {
  Tween* tw = obj.GetComponent<Tween>();
  if (!tw) tw = &obj.AddComponent<Tween>();
  tw->from = obj.transform().position();
  tw->to = target;
  tw->duration = std::isfinite(seconds) ? std::max(seconds, 0.f) : 0.f;
  tw->elapsed = 0.f;
  tw->running = tw->duration > 0.f;
  if (!tw->running) obj.transform().SetPosition(target);
  return *tw;
}

void Tween::Update() {
  if (!running) return;
  elapsed += world().time().deltaTime;
  float u = duration > 0.f ? elapsed / duration : 1.f;
  if (u >= 1.f) {
    // Sets the target itself, so rounding in the blend cannot leave the object just short of it.
    transform().SetPosition(to);
    running = false;
    return;
  }
  transform().SetPosition(from + (to - from) * Ease(u));
}

}  // namespace sr
