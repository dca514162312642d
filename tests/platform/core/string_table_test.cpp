// A language's table looked up as the UI does it every frame: whole texts, texts with numbers
// through their "{}" pattern, and the caller's scratch kept from one lookup to the next.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/texts.h"

namespace sr {
namespace {

StringTable German() {
  StringTable t;
  t.code = "de";
  t.texts = {{"Play", "Spielen"},
             {"Best {} m", "Bestwert {} m"},
             {"{} of {}", "{} von {}"},
             {"Level {}  —  Ice", "Stufe {}  —  Eis"}};
  return t;
}

TEST(StringTable, TranslatesWholeTextsAndPatternsWithTheirNumbersInOrder) {
  const StringTable table = German();
  struct Case {
    const char* english;
    const char* shown;
  } cases[] = {
      {"Play", "Spielen"},
      {"Best 1234 m", "Bestwert 1234 m"},
      {"3 of 12", "3 von 12"},
      {"Level 07  —  Ice", "Stufe 07  —  Eis"},  // the digits as written, leading zero too
      {"Best m", "Best m"},                      // no digits, no entry: as it is
      {"Worst 5 m", "Worst 5 m"},                // digits, but no pattern of that shape
      {"Best 1 2 m", "Best 1 2 m"},              // two numbers are another pattern
      {"", ""},
  };
  std::string scratch;
  for (const Case& c : cases) EXPECT_EQ(table.Translate(c.english, scratch), c.shown) << c.english;
}

TEST(StringTable, OneScratchServesEveryLookupAndKeepsItsRoom) {
  const StringTable table = German();
  std::string scratch;
  // A long text made up first, then shorter ones: nothing of the longer is left behind.
  EXPECT_EQ(table.Translate("Level 123456  —  Ice", scratch), "Stufe 123456  —  Eis");
  EXPECT_EQ(table.Translate("Best 9 m", scratch), "Bestwert 9 m");
  EXPECT_EQ(table.Translate("Worst 5 m", scratch), "Worst 5 m");
  EXPECT_EQ(table.Translate("1 of 2", scratch), "1 von 2");
  // Grown once, the scratch is not made again for texts no longer than the longest so far.
  const char* room = scratch.data();
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(table.Translate("Best " + std::to_string(100 + frame) + " m", scratch),
              "Bestwert " + std::to_string(100 + frame) + " m");
    EXPECT_EQ(table.Translate("Level 4  —  Ice", scratch), "Stufe 4  —  Eis");
  }
  EXPECT_EQ(scratch.data(), room);
}

}  // namespace
}  // namespace sr
