// The one escaping rule for text from outside: what each hostile string becomes quoted, bare
// and inside a whole message, and that plain text (accents included) is left as it is.
#include <gtest/gtest.h>

#include "platform/services/quote.h"

namespace sr {
namespace {

// The two outputs escape the same control and invalid bytes. Only the quoted one also escapes
// quote marks and backslashes, as QuotesAndBackslashes shows.
struct Case {
  const char* name;
  std::string in;
  std::string quoted;  // QuoteName
  std::string text;    // EscapeText
};

// Some literals are split because a hex escape takes every hex digit after it: without the break
// in Accents, the c of "ce" would join \xa8. Nul passes its length, 3, since a plain literal would
// end at the zero byte.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"Plain", "course_01", "\"course_01\"", "course_01"},
      {"Accents",
       "pi\xc3\xa8"
       "ce \xe2\x82\xac \xf0\x9f\x8e\xb2",
       "\"pi\xc3\xa8"
       "ce \xe2\x82\xac \xf0\x9f\x8e\xb2\"",
       "pi\xc3\xa8"
       "ce \xe2\x82\xac \xf0\x9f\x8e\xb2"},
      {"Empty", "", "\"\"", ""},
      {"ForgedLine", "a\nshardrun: forged", "\"a\\nshardrun: forged\"", "a\\nshardrun: forged"},
      {"TerminalClear", "\x1b[2J", "\"\\u001b[2J\"", "\\u001b[2J"},
      {"TitleAndBell", "\x1b]0;x\x07", "\"\\u001b]0;x\\u0007\"", "\\u001b]0;x\\u0007"},
      {"CarriageReturnAndTab", "ok\rno\t", "\"ok\\rno\\t\"", "ok\\rno\\t"},
      {"Delete",
       "a\x7f"
       "b",
       "\"a\\u007fb\"", "a\\u007fb"},
      // U+009B is a one-character CSI to some terminals.
      {"C1Control",
       "a\xc2\x9b"
       "2J",
       "\"a\\u009b2J\"", "a\\u009b2J"},
      {"QuotesAndBackslashes", "say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\"", "say \"hi\" \\o/"},
      {"StrayBytes", "\xff\xfe", "\"\\xff\\xfe\"", "\\xff\\xfe"},
      {"CutSequence", "caf\xc3", "\"caf\\xc3\"", "caf\\xc3"},
      {"SequenceBrokenByAscii", "\xe2\x82(", "\"\\xe2\\x82(\"", "\\xe2\\x82("},
      {"OverlongSlash", "\xc0\xaf", "\"\\xc0\\xaf\"", "\\xc0\\xaf"},
      {"OverlongThreeBytes", "\xe0\x80\xaf", "\"\\xe0\\x80\\xaf\"", "\\xe0\\x80\\xaf"},
      {"Surrogate", "\xed\xa0\x80", "\"\\xed\\xa0\\x80\"", "\\xed\\xa0\\x80"},
      {"PastTheLastCodePoint", "\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\"", "\\xf4\\x90\\x80\\x80"},
      {"Nul", std::string("a\0b", 3), "\"a\\u0000b\"", "a\\u0000b"},
  };
  return cases;
}

class Quoting : public ::testing::TestWithParam<Case> {};

TEST_P(Quoting, EscapesControlsDeleteAndBytesThatAreNotUtf8) {
  const Case& c = GetParam();
  EXPECT_EQ(QuoteName(c.in), c.quoted);
  EXPECT_EQ(EscapeText(c.in), c.text);
  // Bare where it is plain, else the quoted form: never something between.
  std::string bare = BareName(c.in);
  // Plain input may come back either way here; the test of bare names below pins which. The search
  // for a quote mark matters for say "hi", which EscapeText leaves unchanged but which must still
  // be quoted.
  EXPECT_TRUE(bare == c.quoted || (bare == c.in && c.in == c.text && c.in.find('"') == std::string::npos)) << bare;
  // The unsigned type matters: where char is signed, the byte 0xc3 of an accent would be negative
  // and fail the check. C1 controls pass this loop as UTF-8 bytes, so only the exact comparisons
  // above catch them.
  for (const std::string& out : {QuoteName(c.in), EscapeText(c.in), bare})
    for (unsigned char ch : out) EXPECT_TRUE(ch >= 0x20 && ch != 0x7f) << c.name << ": " << out;
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Hostile, Quoting, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Quoting, BareNamesStayBareOnlyWhenPlain) {
  EXPECT_EQ(BareName("Rigidbody"), "Rigidbody");
  // Spaces, slashes and accents do not force quotes.
  EXPECT_EQ(BareName("/tmp/scènes/a b.json"), "/tmp/scènes/a b.json");
  EXPECT_EQ(BareName(""), "\"\"") << "an empty name would leave a hole in the line";
  EXPECT_EQ(BareName("a\"b"), "\"a\\\"b\"");
}

}  // namespace
}  // namespace sr
