// The SQLite preference store: typed values that survive a restart and a kill -9, and files
// that are not ours moved aside instead of overwritten.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sqlite3.h>

#include "platform/services/log.h"
#include "platform/services/prefs.h"
#include "temp_store.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

class PrefsStore : public TempStoreTest {
 protected:
  PrefsStore() : TempStoreTest("prefs", "prefs.db") {}
  void WriteFile(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
};

TEST_F(PrefsStore, KeepsTypesAndDefaultsAcrossReopen) {
  {
    auto p = OpenSqlitePrefs(path_);
    EXPECT_EQ(p->GetInt("AssembleL"), 0);
    EXPECT_EQ(p->GetInt("GraphicsSave", 2), 2);
    EXPECT_FLOAT_EQ(p->GetFloat("Vol", 1.f), 1.f);
    EXPECT_EQ(p->GetString("Name", "none"), "none");
    EXPECT_FALSE(p->HasKey("AssembleL"));
    p->SetInt("AssembleL", 7);
    p->SetInt("Negative", -2147483647 - 1);
    p->SetFloat("Vol", 0.3f);
    p->SetFloat("Whole", 2.f);  // stays a float although it reads like an int
    p->SetString("Name", std::string("glass\0pane \xE2\x98\x85", 14));
    p->SetString("Empty", "");
    p->SetInt("Gone", 1);
    p->DeleteKey("Gone");
    p->SetInt("AssembleL", 8);  // upsert
  }
  auto p = OpenSqlitePrefs(path_);
  EXPECT_EQ(p->GetInt("AssembleL"), 8);
  EXPECT_EQ(p->GetInt("Negative"), -2147483647 - 1);
  EXPECT_EQ(p->GetFloat("Vol"), 0.3f);
  EXPECT_EQ(p->GetFloat("Whole"), 2.f);
  EXPECT_EQ(p->GetString("Name"), std::string("glass\0pane \xE2\x98\x85", 14));
  EXPECT_TRUE(p->HasKey("Empty"));
  EXPECT_EQ(p->GetString("Empty", "x"), "");
  EXPECT_FALSE(p->HasKey("Gone"));
  // Read with another type: the caller's default, as the memory store does.
  EXPECT_EQ(p->GetInt("Whole", -1), -1);
  EXPECT_EQ(p->GetString("AssembleL", "d"), "d");
  EXPECT_EQ(p->GetFloat("Name", 4.f), 4.f);
  p->DeleteAll();
  EXPECT_FALSE(p->HasKey("AssembleL"));
  p.reset();
  EXPECT_FALSE(OpenSqlitePrefs(path_)->HasKey("Vol"));
}

TEST_F(PrefsStore, UsesWriteAheadLogAndMarksTheFileAsOurs) {
  OpenSqlitePrefs(path_)->SetInt("k", 1);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  auto text = [&](const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    std::string out;
    if (sqlite3_step(s) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return out;
  };
  EXPECT_EQ(text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(text("SELECT value FROM shardrun_meta WHERE key = 'format'"), "shardrun-prefs");
  EXPECT_EQ(text("SELECT type FROM prefs WHERE key = 'k'"), "int");
  sqlite3_close(db);
}

// A child sets keys one after another and reports each set that returned; it is killed
// with SIGKILL at an arbitrary point. Every reported value must be there with its type.
TEST_F(PrefsStore, KeepsEveryReturnedSetAcrossKillNine) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    auto p = OpenSqlitePrefs(path_);
    for (int i = 0;; ++i) {
      std::string k = std::to_string(i);
      p->SetInt("i" + k, i);
      p->SetFloat("f" + k, float(i) + 0.5f);
      p->SetString("s" + k, "v" + k);
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
    }
  }
  close(fds[1]);
  int last = -1, got = 0;
  while (last < 300 && read(fds[0], &got, sizeof got) == sizeof got) last = got;
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(fds[0]);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(last, 300);

  auto p = OpenSqlitePrefs(path_);
  for (int i = 0; i <= last; ++i) {
    std::string k = std::to_string(i);
    ASSERT_EQ(p->GetInt("i" + k, -1), i) << k;
    ASSERT_EQ(p->GetFloat("f" + k, -1.f), float(i) + 0.5f) << k;
    ASSERT_EQ(p->GetString("s" + k), "v" + k) << k;
  }
}

// A child commits batches that move coins from one key to another (the sum stays constant),
// count the batch and name it in a string; it is killed with SIGKILL at random moments,
// again and again on the same file. After each kill every batch is there whole or not at
// all, every batch the child saw return is there, and the store opens as ours.
TEST_F(PrefsStore, KeepsEveryBatchWholeOrNotAtAllAcrossRepeatedKillNine) {
  constexpr int kTotal = 1000000;
  constexpr int kKills = 40;
  std::random_device seedSource;
  const unsigned seed = seedSource();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  int kills = 0, killedBeforeFirstBatch = 0, lastCount = 0;
  for (int round = 0; round < kKills; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      auto p = OpenSqlitePrefs(path_);
      for (int n = p->GetInt("batches") + 1;; ++n) {
        PrefsBatch b;
        // A key written and deleted in the same batch: never seen afterwards.
        b.SetInt("A", kTotal - n).SetString("scratch", "half done").SetInt("B", n).SetInt("batches", n);
        b.SetString("last", "batch " + std::to_string(n)).DeleteKey("scratch");
        if (!p->Commit(b)) _exit(2);
        if (write(fds[1], &n, sizeof n) != sizeof n) _exit(1);
      }
    }
    close(fds[1]);
    // Anywhere from before the store is open to a few hundred batches in.
    usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(rng));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    int reported = -1, got = 0;
    while (read(fds[0], &got, sizeof got) == sizeof got) reported = got;
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
    ++kills;

    LogCapture log;
    auto p = OpenSqlitePrefs(path_);
    EXPECT_FALSE(log.Contains("unusable")) << "the store opens as ours after a kill";
    int n = p->GetInt("batches", 0);
    if (n == 0) {
      ++killedBeforeFirstBatch;
      EXPECT_FALSE(p->HasKey("A"));
      EXPECT_FALSE(p->HasKey("B"));
    } else {
      ASSERT_EQ(p->GetInt("A", -1) + p->GetInt("B", -1), kTotal) << "after kill " << kills;
      ASSERT_EQ(p->GetInt("B"), n);
      ASSERT_EQ(p->GetString("last"), "batch " + std::to_string(n));
      ASSERT_FALSE(p->HasKey("scratch"));
    }
    ASSERT_GE(n, reported) << "a batch the child saw committed is lost";
    ASSERT_GE(n, lastCount) << "an earlier round's batches went missing";
    lastCount = n;
  }
  EXPECT_EQ(kills, kKills);
  EXPECT_FALSE(fs::exists(path_ + ".broken-1"));
  RecordProperty("kills", kills);
  RecordProperty("batches", lastCount);
  RecordProperty("killedBeforeFirstBatch", killedBeforeFirstBatch);
  std::printf("kill -9 batches: %d kills, %d batches committed, %d kills before a batch, seed %u\n", kills, lastCount,
              killedBeforeFirstBatch, seed);
}

struct ForeignCase {
  const char* name;
  void (*make)(const std::string& path);
};

void Garbage(const std::string& path) {
  std::ofstream(path, std::ios::binary) << std::string(4096, '\x5a') << "definitely not a database";
}
void OtherProgramsDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE contacts(name TEXT); INSERT INTO contacts VALUES('ada');", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}
void DamagedStore(const std::string& path) {
  {
    auto p = OpenSqlitePrefs(path);
    for (int i = 0; i < 200; ++i) p->SetString("key" + std::to_string(i), std::string(200, 'x'));
  }
  // Scribble over the pages after the header (the table pages).
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(4096 + 10);
  f << std::string(3 * 4096, '\x01');
}

class ForeignFile : public PrefsStore, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignFile, IsMovedAsideWithALogLineAndAFreshStoreStarts) {
  GetParam().make(path_);
  std::ifstream in(path_, std::ios::binary);
  std::string before((std::istreambuf_iterator<char>(in)), {});
  in.close();

  LogCapture log;
  auto p = OpenSqlitePrefs(path_);
  EXPECT_EQ(p->GetInt("key0", -1), -1);
  p->SetInt("AssembleL", 3);

  std::string aside = path_ + ".broken-1";
  ASSERT_TRUE(fs::exists(aside));
  std::ifstream in2(aside, std::ios::binary);
  std::string kept((std::istreambuf_iterator<char>(in2)), {});
  EXPECT_EQ(kept, before) << "the old file must be kept byte for byte";
  EXPECT_TRUE(log.Contains(path_)) << "the log line names the file";
  EXPECT_TRUE(log.Contains(aside)) << "and where it went";
  p.reset();
  EXPECT_EQ(OpenSqlitePrefs(path_)->GetInt("AssembleL"), 3);

  // A second bad file does not replace the first one moved aside.
  GetParam().make(path_ + ".tmp");
  p.reset();
  fs::rename(path_ + ".tmp", path_);
  fs::remove(path_ + "-wal");
  fs::remove(path_ + "-shm");
  OpenSqlitePrefs(path_);
  EXPECT_TRUE(fs::exists(path_ + ".broken-2"));
}

INSTANTIATE_TEST_SUITE_P(Files, ForeignFile,
                         ::testing::Values(ForeignCase{"Garbage", Garbage},
                                           ForeignCase{"OtherProgramsDatabase", OtherProgramsDatabase},
                                           ForeignCase{"DamagedStore", DamagedStore}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsStore, CreatesMissingFolders) {
  std::string deep = (dir_ / "a" / "b" / "prefs.db").string();
  OpenSqlitePrefs(deep)->SetInt("k", 5);
  EXPECT_EQ(OpenSqlitePrefs(deep)->GetInt("k"), 5);
}

TEST(DataDir, FollowsXdgThenHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(DefaultDataDir(), "/tmp/xdg/shardrun");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(DefaultDataDir(), "/home/player/.local/share/shardrun");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DefaultDataDir(), "/home/player/.local/share/shardrun");
  if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace sr
