/*
 * Turns a tap on a whole pane into its one shatter: sound, effects, hiding the pane, spawning the
 * shards and, for a tutorial pane, counting it. LoopNon guards the whole sequence. Apart from the
 * sound and the hiding, each step is skipped when its field is empty.
 */
#include "tappables/Crash.h"

#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "tappables/Lessons.h"
#include "tappables/Needs.h"

namespace sr {

void Crash::Describe(Fields<Crash>& f) {
  f.Add("Add", &Crash::Add)
      .Add("Effect_to", &Crash::Effect_to)
      .Add("Effect_after", &Crash::Effect_after)
      .Asset("PrefabShards", &Crash::PrefabShards, "template", true)
      .Asset("AudioSound", &Crash::AudioSound, "sound")
      .Asset("AudioSoundNoGravity", &Crash::AudioSoundNoGravity, "sound")
      .Add("LessonsBool", &Crash::LessonsBool)
      .Add("LessonsGO", &Crash::LessonsGO)
      .Check([](Crash& c, std::vector<std::string>& p) {
        CheckShatterSounds(c.AudioSound, c.AudioSoundNoGravity, p);
        CheckCarries<AudioSource, Rigidbody, BoxCollider, MeshRenderer>(c, p);
        // Doing skips the count silently when the component is missing, so the gap is reported
        // here.
        if (c.LessonsBool && !(c.LessonsGO && c.LessonsGO->GetComponent<Lessons>()))
          p.push_back("LessonsGO: a tutorial pane needs an object with a Lessons component");
      });
}

void Crash::Start() { RandomQuarterTurn(*this); }

void Crash::OnTap() { Doing(); }

void Crash::Doing() {
  // A repeated tap would otherwise spawn a second set of shards and count the pane twice.
  if (!LoopNon) return;
  PlayShatterSound(*this, AudioSound, AudioSoundNoGravity);
  if (Add) Add->SetActive(true);
  if (Effect_to) Effect_to->SetActive(false);
  if (Effect_after) Effect_after->SetActive(true);
  FreezeAndHide(gameObject());
  // The copy takes the pane's position but gets the identity rotation, not the pane's own.
  if (PrefabShards) shards_ = world().Instantiate(*PrefabShards, transform().position(), QuatIdentity(), &gameObject());
  LoopNon = false;
  if (LessonsBool && LessonsGO)
    if (auto* lessons = LessonsGO->GetComponent<Lessons>()) lessons->Message += 1;
}

}  // namespace sr
