// The goal of a template level: tapped (or its button pressed) it completes the level once.
#pragma once
#include "platform/core/registry.h"

namespace sr {

class LevelGoal : public Component {
 public:
  static const char* KindName() { return "LevelGoal"; }
  static void Describe(Fields<LevelGoal>& f);

  void reached();
  bool done() const { return done_; }

 protected:
  void OnTap() override { reached(); }

 private:
  bool done_ = false;  // the level was told already
};

}  // namespace sr
