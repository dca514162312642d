// The memory store past the room it is made with: keys set, overwritten, deleted and set
// again, in a batch or one by one, read back as set (its entries move to the heap then).
#include <gtest/gtest.h>

#include <string>

#include "platform/services/prefs.h"

namespace sr {
namespace {

std::string KeyOf(int i) { return "a key long enough to leave the string's own room " + std::to_string(i); }

TEST(MemoryPrefs, KeepsEveryKeyPastItsFirstRoom) {
  MemoryPrefs prefs;
  constexpr int kKeys = 2000;
  for (int i = 0; i < kKeys; ++i) prefs.SetInt(KeyOf(i), i);
  for (int i = 0; i < kKeys; i += 2) prefs.DeleteKey(KeyOf(i));
  PrefsBatch batch;
  for (int i = 0; i < kKeys; i += 4) batch.SetString(KeyOf(i), "back " + std::to_string(i));
  batch.SetFloat(KeyOf(1), 0.5f);
  ASSERT_TRUE(prefs.Commit(batch));
  for (int i = 0; i < kKeys; ++i) {
    SCOPED_TRACE(i);
    if (i == 1) EXPECT_EQ(prefs.GetFloat(KeyOf(i)), 0.5f);
    else if (i % 4 == 0) EXPECT_EQ(prefs.GetString(KeyOf(i)), "back " + std::to_string(i));
    else if (i % 2 == 0) EXPECT_FALSE(prefs.HasKey(KeyOf(i)));
    else EXPECT_EQ(prefs.GetInt(KeyOf(i), -1), i);
  }
  EXPECT_EQ(prefs.GetInt(KeyOf(1), 7), 7) << "a float reads as the int default";
  prefs.DeleteAll();
  EXPECT_FALSE(prefs.HasKey(KeyOf(3)));
  prefs.SetInt("AssembleL", 4);
  EXPECT_EQ(prefs.GetInt("AssembleL"), 4);
  EXPECT_EQ(prefs.values().size(), 1u);
}

}  // namespace
}  // namespace sr
