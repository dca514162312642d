/*
 * Carries out the trigger's single reaction to a tap and checks its scene setup. OnTap hands over
 * to Doing, which acts while One is true and then clears it, so later taps do nothing. Doing
 * silently passes over a missing component or clip, so the check in Describe is where such gaps
 * get reported.
 */
#include "tappables/AnimSettings.h"

#include "platform/services/quote.h"
#include "tappables/Needs.h"
#include "common/scene_bits.h"

namespace sr {

void AnimSettings::Describe(Fields<AnimSettings>& f) {
  f.Add("AnimNew", &AnimSettings::AnimNew)
      .Asset("AnimPlay", &AnimSettings::AnimPlay, "animclip")
      .Add("ObjParent", &AnimSettings::ObjParent)
      .Asset("Sound", &AnimSettings::Sound, "sound", true)
      .Check([](AnimSettings& c, std::vector<std::string>& p) {
        CheckCarries<AudioSource>(c, p);
        // Without AnimNew the clip and the other object are not read, so leaving them empty is
        // fine.
        if (!c.AnimNew) return;
        if (!c.AnimPlay) p.push_back("AnimPlay: AnimNew needs a clip to start");
        if (!c.ObjParent) {
          p.push_back("ObjParent: AnimNew needs the object whose animation player starts the clip");
          return;
        }
        auto* anim = c.ObjParent->GetComponent<Animation>();
        if (!anim) p.push_back("ObjParent: has no Animation component");
        else if (c.AnimPlay && !anim->Clip(c.AnimPlay->name))
          p.push_back("ObjParent: its Animation has no clip named " + QuoteName(c.AnimPlay->name));
      });
}

void AnimSettings::OnTap() { Doing(); }

void AnimSettings::Doing() {
  if (!One) return;
  if (auto* anim = GetComponent<Animation>()) anim->Stop();
  if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(Sound, run::EffectsVolume(gameObject()));
  // Comes after the Stop above, so the new clip keeps playing even when ObjParent is this same
  // object.
  if (AnimNew && ObjParent && AnimPlay)
    if (auto* anim = ObjParent->GetComponent<Animation>()) anim->Play(AnimPlay->name);
  One = false;
}

}  // namespace sr
