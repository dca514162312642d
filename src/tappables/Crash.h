// The glass pane: a tap shatters it into a fresh copy of its broken version.
#pragma once
#include <memory>

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "tappables/Shatter.h"

namespace sr {

class Crash : public Component {
 public:
  static const char* KindName() { return "Crash"; }
  static void Describe(Fields<Crash>& f);

  Ref<GameObject> Add;                     // activated on shatter (may hold a reserve pickup)
  Ref<GameObject> Effect_to;               // effect while whole; deactivated on shatter
  Ref<GameObject> Effect_after;            // effect activated on shatter
  std::shared_ptr<Template> PrefabShards;  // broken version; one new copy per shatter
  ClipList AudioSound;                     // shatter sounds under gravity, at least one
  ClipList AudioSoundNoGravity;            // shatter sounds under weak or no gravity, at least one
  bool LessonsBool = false;                // the pane belongs to the tutorial
  Ref<GameObject> LessonsGO;               // carries the tutorial controller; read only with LessonsBool

  bool loopNon() const { return LoopNon; }
  // The broken version made by the shatter, or null before it.
  GameObject* shards() const { return shards_.get(); }

 protected:
  void Start() override;
  void OnTap() override;

 private:
  void Doing();

  bool LoopNon = true;  // whole; false after the shatter
  Ref<GameObject> shards_;
};

}  // namespace sr
