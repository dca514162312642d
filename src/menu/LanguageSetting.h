// The settings bar's language button: a press steps to the next language the game offers,
// stores it as the player's choice ("Language") and shows every text in it at once.
#pragma once
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class LanguageSetting : public Component {
 public:
  static const char* KindName() { return "LanguageSetting"; }
  static void Describe(Fields<LanguageSetting>& f);

  Ref<Text> Label;  // the button's label (not read): its text "English" is each table's name of its own language

  // Steps to the next language and stores it; bound to the button as "Tap".
  void Tap();

 protected:
  void OnTap() override { Tap(); }
};

}  // namespace sr
