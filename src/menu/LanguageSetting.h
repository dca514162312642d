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

  Ref<Text> Label;  // the button's label; its English text is "English", which every table
                    // writes as its own language's name

  // Steps to the next language and stores it; bound to the button as "Tap".
  void Tap();

 protected:
  void OnTap() override { Tap(); }
};

}  // namespace sr
