// Small helpers shared by the game's components (the run, the tappables, the menu): the image,
// text, audio or animation player of a referenced scene object, and load-time checks that it
// is there.
#pragma once
#include <string>
#include <vector>

#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/services/quote.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace sr::run {

inline Image* ImageOf(const Ref<GameObject>& o) { return o ? o->GetComponent<Image>() : nullptr; }
inline Text* TextOf(const Ref<GameObject>& o) { return o ? o->GetComponent<Text>() : nullptr; }
inline AudioSource* AudioOf(const Ref<GameObject>& o) { return o ? o->GetComponent<AudioSource>() : nullptr; }
inline void SetActive(const Ref<GameObject>& o, bool on) {
  if (o) o->SetActive(on);
}
// The player's effects volume ("SFXVol", 0..1, set in the menu's comfort settings).
inline float EffectsVolume(GameObject& obj) {
  GameContext* w = obj.world();
  if (!w) return 1.f;
  float v = w->prefs().GetFloat("SFXVol", 1.f);
  return v >= 0.f && v <= 1.f ? v : 1.f;
}
// Plays a one-shot on the object's own audio player, if it has one, at the effects volume.
inline void PlayOnce(GameObject& obj, const std::shared_ptr<AudioClip>& clip) {
  if (auto* a = obj.GetComponent<AudioSource>(); a && clip) a->PlayOneShot(clip, EffectsVolume(obj));
}

// Plays a clip by its name on the object's animation player. A player that does not list the
// clip yet is given it, so a scene need not repeat every clip on every page.
inline void PlayClip(const Ref<GameObject>& o, const std::shared_ptr<AnimationClip>& clip) {
  if (!o || !clip) return;
  Animation* anim = o->GetComponent<Animation>();
  if (!anim) return;
  if (!anim->Clip(clip->name)) anim->clips.push_back(clip);
  anim->Play(clip->name);
}

// Load-time check: a referenced object must carry a component of kind T.
template <class T>
void NeedOn(const Ref<GameObject>& o, const char* field, std::vector<std::string>& problems) {
  if (o && !o->GetComponent<T>())
    problems.push_back(std::string(field) + ": object " + QuoteName(o->name()) + " has no " + T::KindName());
}

// Float to int by truncation toward zero, as a score or percent; NaN reads as 0 and values
// beyond the int range stop at its ends instead of being undefined.
inline int Truncate(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483520.f) return 2147483647;
  if (v <= -2147483648.f) return -2147483647 - 1;
  return static_cast<int>(v);
}

}  // namespace sr::run
