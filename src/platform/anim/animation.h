// Animation players (named clips of keyframes) and the value tween.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/registry.h"

namespace sr {

// One animated property on the object itself or on a descendant named by `path`
// ("" for the object itself, "Panel/Icon" for a grandchild). Properties:
//   "position", "rotation" (euler degrees), "scale"  - local transform, xyz
//   "color" (rgba), "alpha" (x), "fill" (x)            - UI Image (or Text for colour/alpha)
//   "anchoredPosition" (xy), "size" (x width, y height) - UI RectTransform
// Values between keys are linear; before the first key and after the last they hold.
struct AnimTrack {
  std::string path;
  std::string property;
  std::vector<float> times;  // seconds, ascending
  std::vector<Vec4> values;  // one per time
  Vec4 Sample(float t) const;
};

class AnimationClip : public Asset {
 public:
  std::string name;    // what Animation::Play takes; defaults to the file's stem
  float length = 0.f;  // seconds; defaults to the last key's time
  bool loop = false;
  std::vector<AnimTrack> tracks;
};

// Reads a clip from its JSON text (the format is written at the top of animation.cpp).
// `source` names the file in errors. Null with `error` on bad input.
std::shared_ptr<AnimationClip> ParseAnimationClip(const std::string& jsonText, const std::string& source,
                                                  std::string& error);
// Names every track property the clips accept, for error messages and validators.
bool IsAnimatableProperty(const std::string& property);

class Animation final : public Component {
 public:
  static const char* KindName() { return "Animation"; }
  static void Describe(Fields<Animation>& f);

  std::vector<std::shared_ptr<AnimationClip>> clips;  // playable by their names
  std::string defaultClip;                            // played at start when playAutomatically; "" plays nothing
  bool playAutomatically = true;
  float speed = 1.f;  // playback rate; scaled game time, so time scale 0 holds it
  // When the clip advances: "animatePhysics" on physics steps (FixedUpdate, the fixed step),
  // "normal" on rendered frames, "auto" (default) on physics steps when the object or one of
  // its descendants carries a collider, so what a tap or a body meets never follows the frame rate.
  std::string updateMode = "auto";

  // Restarts the named clip from its first frame. False when no such clip.
  bool Play(const std::string& clipName);
  // The default clip, or the first clip when no default is set.
  bool Play();
  // Stops where it is: the pose of the last sampled frame stays.
  void Stop();
  bool isPlaying() const { return playing_ != nullptr; }
  bool IsPlaying(const std::string& clipName) const;
  // Seconds; 0 for an unknown clip.
  float ClipLength(const std::string& clipName) const;
  const AnimationClip* Clip(const std::string& clipName) const;
  float time() const { return t_; }  // seconds into the playing clip
  // Whether the playing (or next) clip advances on physics steps, as updateMode resolves.
  bool animatesPhysics() const { return onSteps_; }

  // Samples a clip at time t onto an object and its descendants (tools, tests).
  static void Apply(GameObject& root, const AnimationClip& c, float t);

 protected:
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  void ResolveMode();
  void Advance(float seconds);
  std::shared_ptr<const AnimationClip> playing_;
  float t_ = 0.f;
  bool onSteps_ = false;
};

// Moves an object to a world position over `seconds` of scaled time (ease in-out).
class Tween final : public Component {
 public:
  static const char* KindName() { return "Tween"; }
  static void Describe(Fields<Tween>&) {}
  // Starts (or restarts) the object's move from where it stands now. Seconds <= 0 jump at once.
  static Tween& MoveTo(GameObject& obj, Vec3 target, float seconds);
  static float Ease(float t);  // smooth in-out (smoothstep), 0..1 -> 0..1, clamped

  Vec3 from{0.f}, to{0.f};
  float duration = 0.f, elapsed = 0.f;
  bool running = false;

 protected:
  void Update() override;
};

}  // namespace sr
