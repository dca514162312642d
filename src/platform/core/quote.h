// Names from files (ids, keys, paths) put into one-line messages: quoted, with control
// characters, quotes and backslashes escaped, so a name can neither split a line, forge
// one, nor reach the terminal as an escape code.
#pragma once
#include <cstdio>
#include <string>

namespace sr {

inline std::string QuoteName(const std::string& s) {
  std::string out;
  // Most names need no escape: copied whole.
  bool plain = true;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  if (plain) {
    out.reserve(s.size() + 2);
    out += '"';
    out += s;
    out += '"';
    return out;
  }
  out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A name printed bare where messages have always shown it bare (component kinds, fields):
// as it is when it is plain text, quoted and escaped when it holds anything that is not.
inline std::string BareName(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') return QuoteName(s);
  return s.empty() ? QuoteName(s) : s;
}

}  // namespace sr
