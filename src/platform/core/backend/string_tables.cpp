// Reading a language's table file, and the browser's list of the player's languages.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/backend/json_text.h"
#include "platform/core/texts.h"
#include "platform/services/quote.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace sr {

namespace {
size_t Holes(const std::string& s) {
  size_t n = 0;
  for (size_t i = s.find("{}"); i != std::string::npos; i = s.find("{}", i + 2)) ++n;
  return n;
}
}  // namespace

bool ReadStringTable(const std::string& path, StringTable& out, std::string& error) {
  nlohmann::json doc;
  if (!ReadJsonFile(path, doc, error)) return false;
  const std::string where = QuoteName(path);
  if (!doc.is_object() || !doc.contains("texts") || !doc["texts"].is_object()) {
    error = where + ": \"texts\": missing or not an object of English texts and their translations";
    return false;
  }
  if (doc.contains("language") && !doc["language"].is_string()) {
    error = where + ": \"language\": not a string";
    return false;
  }
  out.texts.clear();
  for (const auto& [key, value] : doc["texts"].items()) {
    if (!value.is_string()) {
      error = where + ": \"texts\": " + QuoteName(key) + ": the translation is not a string";
      return false;
    }
    std::string text = value.get<std::string>();
    // An empty label would look like a fault of the layout; a missing one shows English.
    if (text.empty() && !key.empty()) {
      error = where + ": \"texts\": " + QuoteName(key) + ": the translation is empty";
      return false;
    }
    if (Holes(text) != Holes(key)) {
      error = where + ": \"texts\": " + QuoteName(key) + ": the translation has " + std::to_string(Holes(text)) +
              " places for numbers where the English has " + std::to_string(Holes(key));
      return false;
    }
    out.texts.emplace(key, std::move(text));
  }
  return true;
}

#ifdef __EMSCRIPTEN__
// clang-format off
EM_JS(char*, sr_browser_languages, (), {
  var list = (navigator.languages && navigator.languages.length) ? navigator.languages : [navigator.language || ""];
  var joined = list.join("\n");
  var size = lengthBytesUTF8(joined) + 1;
  var out = _malloc(size);
  stringToUTF8(joined, out, size);
  return out;
});
// clang-format on
std::vector<std::string> BrowserLanguageTags() {
  std::vector<std::string> tags;
  char* joined = sr_browser_languages();
  std::string all = joined ? joined : "";
  free(joined);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    if (end > start) tags.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return tags;
}
#else
std::vector<std::string> BrowserLanguageTags() { return {}; }
#endif

}  // namespace sr
