// The words the game shows, in the player's language and at the player's text size, and the
// HUD's palette. A text's English wording is its key: scenes and code keep writing English,
// and the UI shows each text through the language's table as it draws it, so a language
// switch needs no reload and a test may go on reading the English it always read.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sr {

class World;
class GameContext;

// The languages offered, English first: "en", "de", "fr", "es", "pt-BR", "it", "ru".
const std::vector<std::string>& LanguageCodes();
bool IsLanguageCode(std::string_view code);
// The offered language a locale ("de_DE.UTF-8", "pt_BR", "C") or a browser tag ("fr-CA",
// "pt") asks for, or "" when none. Portuguese of any country reads Brazilian Portuguese.
std::string LanguageOfTag(std::string_view tag);
// The first offered language of the system's choice: LC_ALL, LC_MESSAGES, LANG (in the
// browser, navigator.languages in order); "en" when none is offered.
std::string SystemLanguage();

// One language's texts by their English wording. A text with digits in it is also looked
// up with every run of digits written "{}" ("Best {} m"), the numbers put back in order.
class StringTable {
 public:
  std::string code;  // "de"
  std::unordered_map<std::string, std::string> texts;

  // The text in this language, or the text itself when the table has no entry for it.
  // `scratch` holds a text made up from a pattern; the result may refer to it.
  const std::string& Translate(const std::string& text, std::string& scratch) const;
  // The text with every run of ASCII digits written "{}"; empty when it has none.
  static std::string Pattern(const std::string& text);
};

// Reads a table file: {"language": "Deutsch", "texts": {"ENGLISH": "translation", ...}}.
// Refuses (with `error` naming the file and the key) anything else: a key or text that is
// not a string, an empty translation, a translation whose "{}" count differs from its key's.
bool ReadStringTable(const std::string& path, StringTable& out, std::string& error);

// The world's text settings (a world extension: TextsOf).
class UiTexts {
 public:
  explicit UiTexts(World&) {}
  // Reads "lang/<code>.json" of the assets, the English table too the first time: English
  // texts the language lacks show in English, told in one warning. False with `error` (and
  // the language kept) for a code not offered or a table that cannot be read.
  bool SetLanguage(const std::string& code, std::string& error);
  const std::string& language() const { return code_; }
  // What the UI shows for an English text (see StringTable::Translate).
  const std::string& Show(const std::string& text, std::string& scratch) const {
    return table_ ? table_->Translate(text, scratch) : text;
  }

  // 100, 125 or 150: every UI text is drawn this much larger.
  static bool IsTextSize(int percent) { return percent == 100 || percent == 125 || percent == 150; }
  void SetTextSize(int percent) { percent_ = IsTextSize(percent) ? percent : 100; }
  int textSize() const { return percent_; }
  float textScale() const { return float(percent_) / 100.f; }

  // 0: the usual colours; 1: colours told apart under the common colour-vision
  // deficiencies (images and texts with a paletteColor show it).
  void SetPalette(int palette) { palette_ = palette == 1 ? 1 : 0; }
  int palette() const { return palette_; }

 private:
  std::string code_ = "en";
  std::shared_ptr<const StringTable> table_;  // null: English
  int percent_ = 100;
  int palette_ = 0;
};
UiTexts& TextsOf(World& world);
// The same for a component, which holds only its world's narrow side.
UiTexts& TextsOf(GameContext& context);

// The player's stored choices: "Language" (a code; the system's language when missing or not
// offered), "TextSize" (100, 125, 150) and "Palette" (0, 1), into TextsOf(world).
void ApplyTextPreferences(World& world);

}  // namespace sr
