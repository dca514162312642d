// The finish table's "next level" button: shown only when the next level exists and the
// progress has reached it, and then it loads that level's scene.
#pragma once
#include <string>

#include "platform/core/registry.h"

namespace sr {

class NextLevel : public Component {
 public:
  static const char* KindName() { return "NextLevel"; }
  static void Describe(Fields<NextLevel>& f);

  int Level = 0;           // the level number the button opens
  std::string NameLevel;   // that level's scene; empty when this course is the last one
  Ref<GameObject> Button;  // the button, a PauseGame in no role until the level is open

  bool shown() const { return shown_; }

 protected:
  void Update() override;

 private:
  bool shown_ = false;
};

}  // namespace sr
