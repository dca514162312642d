// Animation players (named clips of keyframes) and the value tween.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/registry.h"

namespace sr {

// One animated property: "position", "rotation" (euler degrees), "scale", "color", "fill",
// on the object itself or on a child named by `path` ("" for the object itself).
struct AnimTrack {
  std::string path;
  std::string property;
  std::vector<float> times;
  std::vector<Vec4> values;
};

class AnimationClip : public Asset {
 public:
  std::string name;
  float length = 0.f;  // seconds
  bool loop = false;
  std::vector<AnimTrack> tracks;
};

class Animation : public Component {
 public:
  static const char* KindName() { return "Animation"; }
  static void Describe(Fields<Animation>& f);

  std::vector<std::shared_ptr<AnimationClip>> clips;
  std::string defaultClip;      // played at start when playAutomatically
  bool playAutomatically = true;
  float speed = 1.f;

  bool Play(const std::string& clipName);  // false when no such clip
  bool Play() { return Play(defaultClip); }
  void Stop();
  bool isPlaying() const { return playing_ != nullptr; }
  // Seconds; 0 for an unknown clip.
  float ClipLength(const std::string& clipName) const;
  const AnimationClip* Clip(const std::string& clipName) const;

 protected:
  void Start() override;
  void Update() override;

 private:
  void Apply(const AnimationClip& c, float t);
  const AnimationClip* playing_ = nullptr;
  float t_ = 0.f;
};

// Moves an object to a world position over `seconds` of scaled time (ease in-out).
class Tween : public Component {
 public:
  static const char* KindName() { return "Tween"; }
  static void Describe(Fields<Tween>&) {}
  static Tween& MoveTo(GameObject& obj, Vec3 target, float seconds);
  static float Ease(float t);  // smooth in-out, 0..1 -> 0..1

  Vec3 from{0.f}, to{0.f};
  float duration = 0.f, elapsed = 0.f;
  bool running = false;

 protected:
  void Update() override;
};

}  // namespace sr
