// Opening fade: per rendered frame, music up and cover away, then the object switches off.
#include "run/OpenWorld.h"

#include "common/scene_bits.h"

namespace sr {

using namespace run;

void OpenWorld::Describe(Fields<OpenWorld>& f) {
  f.Required("Music", &OpenWorld::Music).Required("Fon", &OpenWorld::Fon);
  f.Check([](OpenWorld& o, std::vector<std::string>& p) { NeedOn<AudioSource>(o.Music, "Music", p); });
}

void OpenWorld::Update() {
  if (Stop) return;
  AudioSource* music = AudioOf(Music);
  if (!music || !Fon) return;
  if (music->volume < 1.f) {
    music->volume = music->volume + 0.02f;
    Fon->color.a = Fon->color.a - 0.02f;
  } else {
    Stop = true;
    gameObject().SetActive(false);
  }
}

}  // namespace sr
