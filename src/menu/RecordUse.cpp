// Record marker: placed at the course's best distance; hidden once the level has been won.
#include "menu/RecordUse.h"

#include "platform/core/world.h"
#include "run/Finish.h"
#include "common/scene_bits.h"

namespace sr {

void RecordUse::Describe(Fields<RecordUse>& f) {
  f.Required("FinishObj", &RecordUse::FinishObj).Required("Sprite", &RecordUse::Sprite);
  f.Check([](RecordUse& r, std::vector<std::string>& p) { run::NeedOn<Finish>(r.FinishObj, "FinishObj", p); });
}

// Finish supplies both the distance key and the level number; without one the marker keeps its
// place.
void RecordUse::Awake() {
  Finish* finish = FinishObj ? FinishObj->GetComponent<Finish>() : nullptr;
  if (!finish) return;
  Distance = prefs().GetInt(finish->AssembleName, 0);
  Vec3 at = transform().position();
  // The distance serves directly as world z: a best of 350 puts the marker at z 350.
  transform().SetPosition(Vec3(at.x, at.y, float(Distance)));
  if (prefs().GetInt("AssembleL", 0) >= finish->NewAssembleL) gameObject().SetActive(false);
}

void RecordUse::Start() { StartRoutine("iStart", iStart()); }

Routine RecordUse::iStart() {
  co_await WaitSeconds{7.f};
  // Nothing here hides Sprite beforehand, so it must start inactive in the scene for the wait to
  // show.
  run::SetActive(Sprite, true);
}

}  // namespace sr
