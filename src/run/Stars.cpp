// Star rating: the hit budget becomes 0..3 stars at the finish; the best is kept per course.
#include "run/Stars.h"

#include "platform/core/world.h"
#include "common/scene_bits.h"

namespace sr {

void Stars::Describe(Fields<Stars>& f) {
  f.Required("Med", &Stars::Med)
      .Asset("Stars0", &Stars::Stars0, "picture")
      .Asset("Stars1", &Stars::Stars1, "picture")
      .Asset("Stars2", &Stars::Stars2, "picture")
      .Asset("Stars3", &Stars::Stars3, "picture")
      .Add("Hits", &Stars::Hits)
      .Range(0, kMaxSceneInt)  // a negative budget would award no star for a clean run
      .Add("ReitStars", &Stars::ReitStars)
      .Asset("SoundStar", &Stars::SoundStar, "sound");
}

int Stars::StarsFor(int budget) {
  if (budget >= 5) return 3;
  if (budget >= 3) return 2;
  if (budget >= 1) return 1;
  return 0;
}

void Stars::Start() {
  Prefs& prefs = world().prefs();
  GetHits = prefs.HasKey(ReitStars) ? prefs.GetInt(ReitStars, 0) : 0;
}

void Stars::FinishCall() {
  finishCalled_ = true;
  Hits = StarsFor(Hits);
  // Compared with the best read at start, not a fresh read.
  if (GetHits < Hits) {
    world().prefs().SetInt(ReitStars, Hits);
    world().prefs().Checkpoint();  // stars earned survive a power cut too
  }
  const std::shared_ptr<Picture>* pics[4] = {&Stars0, &Stars1, &Stars2, &Stars3};
  Med->sprite = *pics[Hits];
  PuskProcess = 1;
}

void Stars::FixedUpdate() {
  if (PuskProcess != 1) return;
  if (Med->fillAmount < 1.f) {
    Med->fillAmount = Med->fillAmount + 0.05f;
    Med->color.a = Med->color.a + 0.05f;
    // One sound per awarded star, each as the medal's fill passes its share.
    while (starsSounded_ < Hits && Med->fillAmount + 1e-4f >= float(starsSounded_ + 1) / float(Hits)) {
      ++starsSounded_;
      run::PlayOnce(gameObject(), SoundStar);
    }
  } else {
    PuskProcess = 0;
  }
}

}  // namespace sr
