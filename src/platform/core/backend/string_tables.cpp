// Reading a language's table file, and the browser's list of the player's languages.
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
// Language tags are ASCII (BCP 47): the page's list is read one character at a time, with
// no string handed across and nothing for the page to allocate.
std::vector<std::string> BrowserLanguageTags() {
  // clang-format off
  const int n = EM_ASM_INT({
    var list = (navigator.languages && navigator.languages.length) ? navigator.languages : [navigator.language || ""];
    Module.srLanguageTags = list.join("\n");
    return Module.srLanguageTags.length;
  });
  // clang-format on
  std::vector<std::string> tags(1);
  for (int i = 0; i < n; ++i) {
    const int c = EM_ASM_INT({ return Module.srLanguageTags.charCodeAt($0); }, i);
    if (c == '\n') tags.emplace_back();
    else if (c > 0 && c < 128) tags.back().push_back(char(c));
  }
  return tags;
}
#else
std::vector<std::string> BrowserLanguageTags() { return {}; }
#endif

}  // namespace sr
