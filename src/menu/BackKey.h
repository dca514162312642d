// The back key (Escape) and the window's focus: in a course they pause and continue through
// the pause controls' own buttons; on a course's end screen the key takes its menu button; in
// the menu the back key asks to quit.
#pragma once
#include "platform/core/registry.h"

namespace sr {

class BackKey : public Component {
 public:
  static const char* KindName() { return "BackKey"; }
  static void Describe(Fields<BackKey>& f);

  Ref<GameObject> PauseButton;     // course: the pause button, pressed by the back key
  Ref<GameObject> ContinueButton;  // course: the pause table's continue button
  Ref<GameObject> PauseTable;      // course: the pause table; while it is up the key continues
  bool QuitMenu = false;           // menu: the back key asks the ads manager's exit dialog, or quits
  Ref<GameObject> EndButton;       // course end screen (game over, finish): pressed by the back key once up

  bool focusWasLost() const { return focusLost_; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool PressPause();

  int ticker_ = 0;
  bool focusLost_ = false;  // the world was paused by the window since the last frame
};

}  // namespace sr
