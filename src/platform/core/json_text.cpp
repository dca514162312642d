// The checked JSON reader: nlohmann's DOM builder behind a SAX front that counts nesting and
// keeps the byte at which the parser gave up.
#include "platform/core/backend/json_text.h"

#include "platform/services/quote.h"
#include "platform/services/regular_file.h"

namespace sr {
namespace {

std::string LineColumn(const std::string& text, size_t byte) {
  if (byte > text.size()) byte = text.size();
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < byte; ++i)
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  return "line " + std::to_string(line) + ", column " + std::to_string(byte - lineStart);
}

// What the parser said, without its own "[json.exception...] parse error at ...: " prefix; its
// "last read" excerpt is the file's own bytes, escaped like any text from outside.
std::string Reason(const std::string& what) {
  auto close = what.find("] ");
  std::string w = close == std::string::npos ? what : what.substr(close + 2);
  auto at = w.find("parse error at ");
  if (at != std::string::npos) {
    auto colon = w.find(": ", at);
    if (colon != std::string::npos) w = w.substr(colon + 2);
  }
  return EscapeText(w);
}

template <class Json>
class LimitedSax {
 public:
  LimitedSax(Json& root, const std::string& text) : dom_(root, false), text_(text) {}
  using Num = typename Json::number_integer_t;
  using Unsigned = typename Json::number_unsigned_t;
  using Float = typename Json::number_float_t;
  using Str = typename Json::string_t;

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Num v) { return dom_.number_integer(v); }
  bool number_unsigned(Unsigned v) { return dom_.number_unsigned(v); }
  bool number_float(Float v, const Str& s) { return dom_.number_float(v, s); }
  bool string(Str& v) { return dom_.string(v); }
  bool binary(typename Json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return Deeper() && dom_.start_object(n); }
  bool key(Str& v) { return dom_.key(v); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return Deeper() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string&, const Exception& ex) {
    if (error_.empty()) {
      // Ids 100 to 199 are the library's syntax errors. Others, such as a number out of range,
      // arrive here too but are not called malformed.
      bool malformed = ex.id >= 100 && ex.id < 200;
      error_ = LineColumn(text_, position) + (malformed ? ": malformed JSON: " : ": ") + Reason(ex.what());
    }
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  bool Deeper() {
    if (++depth_ <= kMaxJsonDepth) return true;
    if (error_.empty()) error_ = "nested deeper than " + std::to_string(kMaxJsonDepth) + " lists and objects";
    return false;
  }
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  const std::string& text_;
  int depth_ = 0;
  std::string error_;
};

// The byte at which nesting first goes past the limit, or npos: the parser's SAX calls carry
// no position, so the depth refusal finds its own. Strings and comments are skipped as the
// parser skips them.
size_t TooDeepAt(const std::string& t) {
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '"') {
      // The character after a backslash is stepped over, so an escaped quote does not end the
      // string and brackets inside strings are not counted.
      for (++i; i < t.size() && t[i] != '"'; ++i)
        if (t[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
      while (i < t.size() && t[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      auto end = t.find("*/", i + 2);
      if (end == std::string::npos) return std::string::npos;
      // Leaves i on the closing slash, and the loop's own ++i moves past it. An unterminated
      // comment returned npos above, which leaves the complaint to the parser.
      i = end + 1;
    } else if (c == '[' || c == '{') {
      // With a limit of 64, the 65th opening bracket in a row returns index 64; Parse adds 1 to
      // get column 65.
      if (++depth > kMaxJsonDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string::npos;
}

template <class Json>
bool Parse(const std::string& text, Json& doc, std::string& error) {
  // The parser takes a NUL for the end of the text: whatever follows one would go unread.
  if (size_t nul = text.find('\0'); nul != std::string::npos) {
    error = LineColumn(text, nul) + ": a NUL byte; a file of the game holds text only";
    return false;
  }
  // Nesting past the limit is told before any other fault, at its own byte; the walk that
  // finds it is only made once the parser has refused the text (it stops at the same depth).
  auto tooDeep = [&] {
    size_t deep = TooDeepAt(text);
    if (deep == std::string::npos) return false;
    error = LineColumn(text, deep + 1) + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " lists and objects";
    return true;
  };
  Json root;
  LimitedSax<Json> sax(root, text);
  bool ok = false;
  try {
    ok = Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, true, /*ignore_comments=*/true);
  } catch (const nlohmann::json::exception& e) {
    if (tooDeep()) return false;
    error = "cannot be read: " + EscapeText(e.what());
    return false;
  }
  if (!ok) {
    if (tooDeep()) return false;
    error = sax.error().empty() ? "malformed JSON" : sax.error();
    return false;
  }
  doc = std::move(root);
  return true;
}

template <class Json>
bool ReadFile(const std::string& path, Json& doc, std::string& error) {
  std::string text;
  if (!ReadLimitedText(path, text, error)) return false;
  if (Parse(text, doc, error)) return true;
  error = BareName(path) + ": " + error;
  return false;
}

}  // namespace

bool ParseJsonText(const std::string& text, nlohmann::json& doc, std::string& error) { return Parse(text, doc, error); }
bool ParseJsonText(const std::string& text, nlohmann::ordered_json& doc, std::string& error) {
  return Parse(text, doc, error);
}
bool ReadJsonFile(const std::string& path, nlohmann::json& doc, std::string& error) {
  return ReadFile(path, doc, error);
}
bool ReadJsonFile(const std::string& path, nlohmann::ordered_json& doc, std::string& error) {
  return ReadFile(path, doc, error);
}

bool ReadLimitedText(const std::string& path, std::string& text, std::string& error) {
  RegularFile file = RegularFile::OpenToRead(path, error);
  return file.ok() && file.ReadAll(path, kMaxJsonFileBytes, text, error);
}

}  // namespace sr
