// The settings bar's language, text size and colour buttons: each stores the player's choice
// and the UI shows it from the next frame; the stored choices come back at the next start,
// the system's language standing in for one never made.
#include <gtest/gtest.h>

#include <cstdlib>

#include "menu/ComfortSetting.h"
#include "menu/LanguageSetting.h"
#include "menu_fixture.h"
#include "platform/core/texts.h"

namespace sr::test {
namespace {

// The tests build bare objects in code and call Tap() on the component itself, so they check the
// setting's own step and not how a screen tap reaches it.
class TextSettings : public MenuWorld {
 protected:
  Text& Label() {
    GameObject& o = world.CreateObject("Label");
    return o.AddComponent<Text>();
  }
};

TEST_F(TextSettings, TheLanguageButtonStepsThroughEveryLanguageStoresItAndWrapsToEnglish) {
  Text& label = Label();
  label.text = "English";
  LanguageSetting& l = world.CreateObject("Language").AddComponent<LanguageSetting>();
  l.Label = &label;
  Frames(1);
  std::vector<std::string> seen;
  // Seven codes give seven taps. Starting from English, the first tap lands on "de" and the
  // seventh comes back round to "en", which is why "en" ends the expected list.
  for (size_t i = 0; i < LanguageCodes().size(); ++i) {
    l.Tap();
    seen.push_back(TextsOf(world).language());
    // No frame runs between the tap and this check, so Tap() itself has to write the preference.
    EXPECT_EQ(world.prefs().GetString("Language"), seen.back());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"de", "fr", "es", "pt-BR", "it", "ru", "en"}));
  l.Tap();
  std::string scratch;
  EXPECT_EQ(TextsOf(world).Show(label.text, scratch), "Deutsch") << "the label names the language in itself";
}

TEST_F(TextSettings, TextSizeAndPaletteApplyAtOnceAndStartFromWhatTheUiShows) {
  TextsOf(world).SetTextSize(150);  // as --text-size 150 leaves it, nothing stored
  Text& sizeLabel = Label();
  ComfortSetting& size = world.CreateObject("TextSize").AddComponent<ComfortSetting>();
  size.Key = "TextSize";
  size.Values = {100, 125, 150};
  size.Names = {"Text 100%", "Text 125%", "Text 150%"};
  size.Label = &sizeLabel;
  Text& paletteLabel = Label();
  ComfortSetting& palette = world.CreateObject("Palette").AddComponent<ComfortSetting>();
  palette.Key = "Palette";
  palette.Values = {0, 1};
  palette.Names = {"Colour aid off", "Colour aid on"};
  palette.Label = &paletteLabel;
  Frames(1);
  EXPECT_EQ(sizeLabel.text, "Text 150%");
  // Showing the current size must not count as choosing it: a preference appears only after a tap.
  EXPECT_FALSE(world.prefs().HasKey("TextSize"));
  // 150 is the last of the three values, so this tap wraps to 100 and the next one gives 125, a
  // scale of 1.25.
  size.Tap();
  EXPECT_EQ(TextsOf(world).textSize(), 100);
  EXPECT_EQ(world.prefs().GetInt("TextSize"), 100);
  size.Tap();
  EXPECT_FLOAT_EQ(TextsOf(world).textScale(), 1.25f);
  palette.Tap();
  EXPECT_EQ(TextsOf(world).palette(), 1);
  EXPECT_EQ(world.prefs().GetInt("Palette"), 1);
  EXPECT_EQ(paletteLabel.text, "Colour aid on");
}

TEST_F(TextSettings, StoredChoicesComeBackAndTheSystemsLanguageStandsInForNone) {
  const char* saved = std::getenv("LANG");
  // Copied at once, because the setenv below may invalidate the pointer getenv returned. After
  // that, saved only tells whether LANG was set at all.
  std::string before = saved ? saved : "";
  // Both variables take precedence over LANG in the usual locale lookup and would hide the value
  // set next.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "ru_RU.UTF-8", 1);
  ApplyTextPreferences(world);
  EXPECT_EQ(TextsOf(world).language(), "ru");
  world.prefs().SetString("Language", "it");
  world.prefs().SetInt("TextSize", 125);
  world.prefs().SetInt("Palette", 1);
  ApplyTextPreferences(world);
  EXPECT_EQ(TextsOf(world).language(), "it");
  EXPECT_EQ(TextsOf(world).textSize(), 125);
  EXPECT_EQ(TextsOf(world).palette(), 1);
  // A value the game never writes reads as the default.
  world.prefs().SetString("Language", "klingon");
  // 130 is not rounded to the nearby 125 but falls back to 100, just as the unknown language falls
  // back to the system's "ru" and not to the earlier "it".
  world.prefs().SetInt("TextSize", 130);
  ApplyTextPreferences(world);
  EXPECT_EQ(TextsOf(world).language(), "ru");
  EXPECT_EQ(TextsOf(world).textSize(), 100);
  // The checks above are all EXPECTs, which do not leave the test, so a failed one still reaches
  // this restore.
  if (saved) setenv("LANG", before.c_str(), 1);
  else unsetenv("LANG");
}

}  // namespace
}  // namespace sr::test
