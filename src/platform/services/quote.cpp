// The escaping rule of quote.h.
#include "platform/services/quote.h"

#include <cstdio>

namespace sr {
namespace {

// The length of the well-formed UTF-8 sequence at s[i] (overlong forms, surrogates and code
// points past U+10FFFF are not well-formed), or 0.
size_t SequenceAt(const std::string& s, size_t i, unsigned& code) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  size_t n;
  unsigned min;
  if (b < 0x80) {
    code = b;
    return 1;
  } else if (b >= 0xc2 && b <= 0xdf) {
    n = 2, min = 0x80, code = b & 0x1f;
  } else if (b >= 0xe0 && b <= 0xef) {
    n = 3, min = 0x800, code = b & 0x0f;
  } else if (b >= 0xf0 && b <= 0xf4) {
    n = 4, min = 0x10000, code = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3f);
  }
  if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return n;
}

bool IsControl(unsigned code) { return code < 0x20 || (code >= 0x7f && code <= 0x9f); }

// Whether any character of `s` needs the rule (or, when `quoted`, a quote or a backslash).
bool NeedsEscape(const std::string& s, bool quoted) {
  for (size_t i = 0; i < s.size();) {
    unsigned code = 0;
    size_t n = SequenceAt(s, i, code);
    if (n == 0 || IsControl(code) || (quoted && (code == '"' || code == '\\'))) return true;
    i += n;
  }
  return false;
}

void Escape(const std::string& s, bool quoted, std::string& out) {
  char buf[8];
  for (size_t i = 0; i < s.size();) {
    unsigned code = 0;
    size_t n = SequenceAt(s, i, code);
    if (n == 0) {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(s[i]));
      out += buf;
      ++i;
      continue;
    }
    if (quoted && (code == '"' || code == '\\')) {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\t') {
      out += "\\t";
    } else if (code == '\r') {
      out += "\\r";
    } else if (IsControl(code)) {
      std::snprintf(buf, sizeof buf, "\\u%04x", code);
      out += buf;
    } else {
      out.append(s, i, n);
    }
    i += n;
  }
}

}  // namespace

std::string QuoteName(const std::string& s) {
  std::string out = "\"";
  // Most names need no escape: copied whole.
  if (!NeedsEscape(s, true)) out += s;
  else Escape(s, true, out);
  return out + "\"";
}

std::string BareName(const std::string& s) {
  if (s.empty() || NeedsEscape(s, true)) return QuoteName(s);
  return s;
}

std::string EscapeText(const std::string& s) {
  if (!NeedsEscape(s, false)) return s;
  std::string out;
  Escape(s, false, out);
  return out;
}

}  // namespace sr
