// Small helpers shared by the run's components: the image, text or audio player of a
// referenced scene object, and load-time checks that such a component is there.
#pragma once
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr::run {

inline Image* ImageOf(const Ref<GameObject>& o) { return o ? o->GetComponent<Image>() : nullptr; }
inline Text* TextOf(const Ref<GameObject>& o) { return o ? o->GetComponent<Text>() : nullptr; }
inline AudioSource* AudioOf(const Ref<GameObject>& o) { return o ? o->GetComponent<AudioSource>() : nullptr; }
inline void SetActive(const Ref<GameObject>& o, bool on) {
  if (o) o->SetActive(on);
}
// Plays a one-shot on the object's own audio player, if it has one.
inline void PlayOnce(GameObject& obj, const std::shared_ptr<AudioClip>& clip) {
  if (auto* a = obj.GetComponent<AudioSource>(); a && clip) a->PlayOneShot(clip);
}

// Load-time check: a referenced object must carry a component of kind T.
template <class T>
void NeedOn(const Ref<GameObject>& o, const char* field, std::vector<std::string>& problems) {
  if (o && !o->GetComponent<T>()) problems.push_back(std::string(field) + ": object \"" + o->name() + "\" has no " + T::KindName());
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
