// A comfort setting of the settings bar: one stored value (red flash, camera shake, master or
// effects volume, text size, palette, aim assist) that a press steps through its list of
// choices.
#pragma once
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class ComfortSetting : public Component {
 public:
  static const char* KindName() { return "ComfortSetting"; }
  static void Describe(Fields<ComfortSetting>& f);

  std::string Key;                 // preference key: "RedFlash", "CameraShake", "Vol", "SFXVol", "TextSize", ...
  bool Float = false;              // stored as a float (volumes) rather than an int (switches)
  std::vector<float> Values;       // the choices in press order; the first is the default
  std::vector<std::string> Names;  // what the label shows for each choice
  Ref<Text> Label;                 // the label showing the current choice

  // Steps to the next choice, stores it and applies it; bound to the button as "Tap".
  void Tap();
  int choice() const { return choice_; }

 protected:
  void Start() override;
  void OnTap() override { Tap(); }

 private:
  void Show();
  int choice_ = 0;
};

// The master volume ("Vol") on the global listener; every scene start and every change.
void ApplyStoredVolume(class Prefs& prefs);

}  // namespace sr
