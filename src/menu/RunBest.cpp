// Best distance and "new best": the best before the run is read when the course loads, so
// the run controller's or the finish's own write shows as a new best.
#include "menu/RunBest.h"

#include "platform/core/world.h"
#include "common/scene_bits.h"

namespace sr {

void RunBest::Describe(Fields<RunBest>& f) {
  f.Add("AssembleName", &RunBest::AssembleName)
      .Required("Watch", &RunBest::Watch)
      .Required("Label", &RunBest::Label)
      .Add("NewBest", &RunBest::NewBest);
  f.Check([](RunBest& r, std::vector<std::string>& p) {
    if (r.AssembleName.empty()) p.push_back("AssembleName: empty");
  });
}

void RunBest::Awake() { bestAtStart_ = prefs().GetInt(AssembleName, 0); }

void RunBest::Update() {
  if (!Watch || !Watch->activeInHierarchy() || !Label) return;
  int best = prefs().GetInt(AssembleName, 0);
  Label->text = "Best " + std::to_string(best) + " m";
  run::SetActive(NewBest, best > bestAtStart_);
}

}  // namespace sr
