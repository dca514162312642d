// Analytics: events logged and kept, written to their own SQLite file with bound parameters,
// and a file that cannot be used leaving an in-memory recorder.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/services/analytics.h"
#include "platform/services/log.h"
#include "temp_store.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// Tests the recorders from two sides: in process through recorded() and captured log lines, and on
// disk by reading the table back over a separate SQLite connection. The fixture supplies path_ and
// the read-back helper, and tests that read the file let the recorder go out of scope first. The
// parameterized suite builds on the same fixture: it puts something unusable at path_ before
// opening, then checks the log, the in-memory events and the file size.
class AnalyticsFile : public TempStoreTest {
 protected:
  AnalyticsFile() : TempStoreTest("analytics", "analytics.db") {}
  struct Row {
    std::string time, name, values;
  };
  // Opens read-only, so a missing file fails the check instead of being created empty. A failed
  // prepare yields no rows, which callers catch by asserting the row count before indexing.
  std::vector<Row> ReadRows() {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    std::vector<Row> rows;
    // The tests index rows by position, and SQL promises no order without ORDER BY. The column
    // name is quoted because VALUES is an SQL keyword.
    if (sqlite3_prepare_v2(db, "SELECT time, name, \"values\" FROM analytics ORDER BY id", -1, &s, nullptr) ==
        SQLITE_OK)
      while (sqlite3_step(s) == SQLITE_ROW) {
        // Copies the text at once, since SQLite's pointer is only good until the next step; the
        // byte count keeps embedded NULs.
        auto col = [&](int i) {
          return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
        };
        rows.push_back({col(0), col(1), col(2)});
      }
    // Finalize comes before close: sqlite3_close refuses while a statement is still open.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
  }
};

TEST(Analytics, RecordLogsOneLineAndKeepsTheEvent) {
  LogCapture log;
  Analytics a;
  a.Record("Level Status", {{"User Completed Level No.: ", 3}});
  ASSERT_EQ(a.recorded().size(), 1u);
  EXPECT_EQ(a.recorded()[0].name, "Level Status");
  EXPECT_EQ(a.recorded()[0].values, (AnalyticsValues{{"User Completed Level No.: ", 3}}));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("Level Status"), std::string::npos);
}

TEST_F(AnalyticsFile, RowsAreWrittenAsRecordedAndReadBackExactly) {
  // A quote and a semicolon in the name: bound, never spliced into the statement.
  const std::string hostile = "Level \"Status\"'; DROP TABLE analytics; --";
  {
    auto a = OpenSqliteAnalytics(path_);
    a->Record("Level Status", {{"User Completed Level No.: ", 3}});
    // Covers what JSON must escape (quotes, a backslash, a newline), a negative value and the
    // largest 32-bit int.
    a->Record(hostile, {{"key \"quoted\"\\ and\nnew line", -7}, {"second", 2147483647}});
    a->Record("No values", {});
    a->Record("Not UTF-8 \xff", {{"bad \xfe key", 1}});
    EXPECT_EQ(a->recorded().size(), 4u) << "kept in memory as well";
  }
  // Reopened, rows are added behind the old ones.
  OpenSqliteAnalytics(path_)->Record("Level Status", {{"User Failed Level No.: ", 1}});

  auto rows = ReadRows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].name, "Level Status");
  EXPECT_EQ(rows[0].values, "{\"User Completed Level No.: \":3}");
  EXPECT_EQ(rows[1].name, hostile);
  EXPECT_EQ(rows[1].values, "{\"key \\\"quoted\\\"\\\\ and\\nnew line\":-7,\"second\":2147483647}");
  EXPECT_EQ(rows[2].values, "{}");
  EXPECT_EQ(rows[3].values, "{\"bad \xEF\xBF\xBD key\":1}") << "invalid bytes become U+FFFD, the event is kept";
  EXPECT_EQ(rows[4].values, "{\"User Failed Level No.: \":1}");
  // 24 characters fit the shape YYYY-MM-DDTHH:MM:SS.mmmZ: 10 for the date, 1 for T, 12 for the
  // time, 1 for Z. Only the length is checked.
  for (const auto& r : rows) EXPECT_EQ(r.time.size(), 24u) << "UTC time to the millisecond: " << r.time;
}

// Opened at the first event: nothing is made before it, and then the events reach the file and
// stay readable in memory; a file that cannot be used is reported once, at that first event.
TEST_F(AnalyticsFile, OpenedAtTheFirstEventWritesFromThereAndReportsABadFileThen) {
  {
    auto a = OpenSqliteAnalyticsOnFirstEvent(path_);
    EXPECT_FALSE(fs::exists(path_)) << "made before any event";
    a->Record("Level Status", {{"User Completed Level No.: ", 3}});
    a->Record("Level Status", {{"User Failed Level No.: ", 4}});
    ASSERT_EQ(a->recorded().size(), 2u);
    EXPECT_EQ(a->recorded()[1].values, (AnalyticsValues{{"User Failed Level No.: ", 4}}));
  }
  auto rows = ReadRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].values, "{\"User Failed Level No.: \":4}");

  // The first half's file has to go before a folder can take the same path.
  fs::remove(path_);
  fs::create_directories(path_);  // a folder in the way
  LogCapture log;
  auto a = OpenSqliteAnalyticsOnFirstEvent(path_);
  EXPECT_TRUE(log.lines().empty());
  a->Record("Level Status", {{"n", 1}});
  a->Record("Level Status", {{"n", 2}});
  size_t errors = 0;
  // Each line naming the path adds 1. The events' own lines do not name it, so two events still
  // give a count of 1.
  for (auto& line : log.lines()) errors += line.find(path_) != std::string::npos;
  EXPECT_EQ(errors, 1u) << "one line for the file, not one per event";
  EXPECT_EQ(a->recorded().size(), 2u);
}

// The name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores.
struct UnusableCase {
  const char* name;
  void (*make)(const std::string& path);
};

// A valid database without an analytics table, so only its contents show that it belongs to
// something else.
void OtherProgramsDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE contacts(name TEXT); INSERT INTO contacts VALUES('ada');", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}
// 4096 equal bytes lack the header every SQLite file starts with.
void Garbage(const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(4096, '\x5a'); }
void AFolderInTheWay(const std::string& path) { fs::create_directories(path); }

class UnusableFile : public AnalyticsFile, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableFile, LeavesOneLogLineAnInMemoryRecorderAndTheFileUntouched) {
  GetParam().make(path_);
  // A folder gets 0 as a placeholder; it is never compared, because the size check at the end also
  // runs for regular files only.
  auto before = fs::is_regular_file(path_) ? fs::file_size(path_) : 0;
  LogCapture log;
  auto a = OpenSqliteAnalytics(path_);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find(path_), std::string::npos) << "the line names the file";
  // Drops the line logged while opening, so the count below covers the event alone.
  log.Clear();
  a->Record("Level Status", {{"n", 1}});
  EXPECT_EQ(a->recorded().size(), 1u);
  EXPECT_EQ(log.lines().size(), 1u) << "the event's own line, no error per event";
  if (fs::is_regular_file(path_)) {
    EXPECT_EQ(fs::file_size(path_), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableFile,
                         ::testing::Values(UnusableCase{"OtherProgramsDatabase", OtherProgramsDatabase},
                                           UnusableCase{"Garbage", Garbage},
                                           UnusableCase{"AFolderInTheWay", AFolderInTheWay}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sr
