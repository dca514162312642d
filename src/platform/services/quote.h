// Text that a player, a level designer or the command line made (ids, keys, paths, scene
// names, flag values, excerpts of a file the parser gave up on) put into one-line messages:
// problem lines, log lines and errors. One rule for all of it: control characters (C0, DEL
// and C1), and bytes that are not UTF-8, are escaped, so such text can neither split a line,
// forge one, nor reach the terminal as an escape code.
#pragma once
#include <string>

namespace sr {

// Quoted: "..." with quotes and backslashes escaped too, so the text reads back unambiguously.
std::string QuoteName(const std::string& s);

// A name printed bare where messages have always shown it bare (component kinds, fields,
// file paths): as it is when it is plain text, quoted and escaped when it holds anything
// that is not.
std::string BareName(const std::string& s);

// A whole message made elsewhere (a library's error text holding our input): escaped by the
// same rule, without quotes, quotes and backslashes left as they are.
std::string EscapeText(const std::string& s);

}  // namespace sr
