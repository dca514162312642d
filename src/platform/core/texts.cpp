// Languages, string tables and the world's text settings.
#include "platform/core/texts.h"

#include "platform/core/backend/world_access.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "platform/core/asset.h"
#include "platform/core/world.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"
#include "platform/services/quote.h"

namespace sr {

// The browser's list lives in the backend (it needs the page).
std::vector<std::string> BrowserLanguageTags();

const std::vector<std::string>& LanguageCodes() {
  static const std::vector<std::string> codes = {"en", "de", "fr", "es", "pt-BR", "it", "ru"};
  return codes;
}

bool IsLanguageCode(std::string_view code) {
  const auto& codes = LanguageCodes();
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::string LanguageOfTag(std::string_view tag) {
  // "de_DE.UTF-8@euro": the language is what comes before the country, the encoding or the
  // modifier.
  std::string lang;
  for (char c : tag) {
    if (c == '_' || c == '-' || c == '.' || c == '@') break;
    lang.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  }
  if (lang == "pt") return "pt-BR";
  return IsLanguageCode(lang) ? lang : "";
}

std::string SystemLanguage() {
#ifdef __EMSCRIPTEN__
  for (const std::string& tag : BrowserLanguageTags())
    if (std::string code = LanguageOfTag(tag); !code.empty()) return code;
  return "en";
#else
  // The first of these that is set decides, as it does for every other program's messages.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (!v || !*v) continue;
    std::string code = LanguageOfTag(v);
    return code.empty() ? "en" : code;
  }
  return "en";
#endif
}

namespace {
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Into `out`, which keeps its capacity from one frame's lookup to the next. False (and `out`
// left as it stands) when the text has no digit.
bool PatternInto(const std::string& text, std::string& out) {
  if (std::none_of(text.begin(), text.end(), IsDigit)) return false;
  out.clear();
  for (size_t i = 0; i < text.size();) {
    if (IsDigit(text[i])) {
      while (i < text.size() && IsDigit(text[i])) ++i;
      out += "{}";
    } else {
      out.push_back(text[i++]);
    }
  }
  return true;
}
}  // namespace

std::string StringTable::Pattern(const std::string& text) {
  std::string out;
  return PatternInto(text, out) ? out : std::string();
}

const std::string& StringTable::Translate(const std::string& text, std::string& scratch) const {
  if (text.empty()) return text;
  auto found = texts.find(text);
  if (found != texts.end()) return found->second;
  // The UI asks this of every text it draws, every frame: the key is made in the caller's
  // scratch and the numbers read straight from the text, so that nothing is allocated once
  // the scratch has grown to the longest text.
  if (!PatternInto(text, scratch)) return text;
  found = texts.find(scratch);
  if (found == texts.end()) return text;
  // The numbers go back in the order they came: every table keeps its key's count of "{}".
  scratch.clear();
  const std::string& t = found->second;
  size_t at = 0;  // where the next number is looked for in the text
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '{' && i + 1 < t.size() && t[i + 1] == '}') {
      while (at < text.size() && !IsDigit(text[at])) ++at;
      if (at < text.size()) {
        const size_t start = at;
        while (at < text.size() && IsDigit(text[at])) ++at;
        scratch.append(text, start, at - start);
        ++i;
        continue;
      }
    }
    scratch.push_back(t[i]);
  }
  return scratch;
}

namespace {
// Tables read once per process and shared: they never change while the game runs. The warning
// about a table's missing texts is given when it is read.
std::mutex tablesLock;
std::map<std::string, std::shared_ptr<const StringTable>> tables;
std::set<const StringTable*> compared;  // with English, its missing texts told

// By the file's full path: another asset folder (--asset-dir, a test's) has tables of its own.
std::shared_ptr<const StringTable> TableOf(const std::string& code, std::string& error) {
  const std::string file = "lang/" + code + ".json";
  const std::string path = AssetStore::Get().Resolve(file);
  if (path.empty()) {
    error = file + ": no such file in the assets";
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(tablesLock);
  if (auto found = tables.find(path); found != tables.end()) return found->second;
  auto table = std::make_shared<StringTable>();
  if (!ReadStringTable(path, *table, error)) return nullptr;
  table->code = code;
  tables[path] = table;
  return table;
}
}  // namespace

bool UiTexts::SetLanguage(const std::string& code, std::string& error) {
  if (!IsLanguageCode(code)) {
    error = "language " + QuoteName(code) + " is not offered (en, de, fr, es, pt-BR, it, ru)";
    return false;
  }
  if (code == code_ && (table_ || code == "en")) return true;
  if (code == "en") {
    code_ = code;
    table_.reset();
    return true;
  }
  std::string why;
  auto english = TableOf("en", why);
  if (!english) {
    error = why;
    return false;
  }
  auto table = TableOf(code, why);
  if (!table) {
    error = why;
    return false;
  }
  // Told once, the first time the table is used, however often the player switches to it.
  {
    std::lock_guard<std::mutex> lock(tablesLock);
    if (!compared.insert(table.get()).second) {
      code_ = code;
      table_ = table;
      return true;
    }
  }
  std::vector<std::string> missing;
  for (const auto& [key, text] : english->texts)
    if (!table->texts.count(key)) missing.push_back(key);
  if (!missing.empty()) {
    std::sort(missing.begin(), missing.end());
    std::string some;
    for (size_t i = 0; i < missing.size() && i < 5; ++i) some += (i ? ", " : "") + QuoteName(missing[i]);
    if (missing.size() > 5) some += ", ...";
    Log::Warn("lang/" + code + ".json: " + std::to_string(missing.size()) +
              " texts not translated, shown in English: " + some);
  }
  code_ = code;
  table_ = table;
  return true;
}

UiTexts& TextsOf(World& world) { return world.Extension<UiTexts>(); }
UiTexts& TextsOf(GameContext& context) { return TextsOf(WorldAccess::Of(context)); }

void ApplyTextPreferences(World& world) {
  Prefs& prefs = world.prefs();
  UiTexts& texts = TextsOf(world);
  std::string code = prefs.GetString("Language", "");
  if (!IsLanguageCode(code)) code = SystemLanguage();
  std::string error;
  if (!texts.SetLanguage(code, error)) Log::Warn(error + "; the game speaks English");
  texts.SetTextSize(prefs.GetInt("TextSize", 100));
  texts.SetPalette(prefs.GetInt("Palette", 0));
}

}  // namespace sr
