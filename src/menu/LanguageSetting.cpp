// The language button: the choice is stored at once and the UI draws in it from the next frame.
#include "menu/LanguageSetting.h"

#include <algorithm>

#include "platform/core/texts.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr {

void LanguageSetting::Describe(Fields<LanguageSetting>& f) {
  f.Add("Label", &LanguageSetting::Label).Operation("Tap", &LanguageSetting::Tap);
}

void LanguageSetting::Tap() {
  UiTexts& texts = TextsOf(world());
  const auto& codes = LanguageCodes();
  auto at = std::find(codes.begin(), codes.end(), texts.language());
  size_t next = at == codes.end() ? 0 : (size_t(at - codes.begin()) + 1) % codes.size();
  std::string error;
  // A table that cannot be read leaves the language as it was and is not stored.
  if (!texts.SetLanguage(codes[next], error)) {
    Log::Warn(error);
    return;
  }
  prefs().SetString("Language", codes[next]);
}

}  // namespace sr
