// A course's best distance on the game-over screen or the finish table, with a "new best"
// mark when this run raised it.
#pragma once
#include <string>

#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class RunBest : public Component {
 public:
  static const char* KindName() { return "RunBest"; }
  static void Describe(Fields<RunBest>& f);

  std::string AssembleName;  // the course's best-distance key
  Ref<GameObject> Watch;     // the screen or table; the label follows the store while it is up
  Ref<Text> Label;           // shows the best distance
  Ref<GameObject> NewBest;   // shown when this run raised the best

  int bestAtStart() const { return bestAtStart_; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  int bestAtStart_ = 0;
};

}  // namespace sr
