// The SQLite preference store: typed values that survive a restart and a kill -9, and files
// that are not ours moved aside instead of overwritten.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sqlite3.h>

#include "platform/services/analytics.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"
#include "temp_store.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

class PrefsStore : public TempStoreTest {
 protected:
  PrefsStore() : TempStoreTest("prefs", "prefs.db") {}
  void WriteFile(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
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

// The same kill -9 runs, started while the store cannot be written: another program holds
// its lock, or its disk is full. The fault clears at a random moment, the child is killed at
// another. Whatever the order, the values saved before the fault are there, no default took
// their place, every set the child saw saved is there, and the store opens as ours.
class KillNineDuringFault : public PrefsStore, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    PrefsStore::SetUp();
    if (std::string(GetParam()) == "FullDisk") {
      // A small disk of its own; root only, so skipped where it cannot be had.
      disk_ = dir_ / "disk";
      fs::create_directories(disk_);
#ifdef __EMSCRIPTEN__
      GTEST_SKIP() << "no mounts in the browser";
#else
      if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
#endif
      mounted_ = true;
      path_ = (disk_ / "prefs.db").string();
    }
    auto p = OpenSqlitePrefs(path_);
    p->SetInt("AssembleL", 4);
    p->SetInt("SoundActive", 0);
  }
  void TearDown() override {
    ReleaseHolder();
#ifndef __EMSCRIPTEN__
    if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
#endif
    PrefsStore::TearDown();
  }
  void BeginFault() {
    if (mounted_) {
      // Fill the disk to its last block.
      std::ofstream fill(disk_ / "filler", std::ios::binary);
      std::string block(4096, 'x');
      while (fill.write(block.data(), block.size())) fill.flush();
      return;
    }
    // Another process: a child forked while this one held an SQLite lock would take the lock
    // for its own (SQLite keeps a process's locks in memory the child inherits).
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release_), 0);
    holder_ = fork();
    ASSERT_GE(holder_, 0);
    if (holder_ == 0) {
      close(ready[0]);
      close(release_[1]);
      sqlite3* db = nullptr;
      char c = 0;
      if (sqlite3_open(path_.c_str(), &db) != SQLITE_OK ||
          sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = value;", nullptr,
                       nullptr, nullptr) != SQLITE_OK)
        c = 1;
      if (write(ready[1], &c, 1) != 1 || read(release_[0], &c, 1) < 0) _exit(1);
      _exit(0);  // the lock goes with the process
    }
    close(ready[1]);
    close(release_[0]);
    char c = 1;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_EQ(c, 0) << "the holder could not take the lock";
  }
  void EndFault() {
    if (mounted_) {
      fs::remove(disk_ / "filler");
      return;
    }
    ReleaseHolder();
  }
  void ReleaseHolder() {
    if (holder_ <= 0) return;
    // A byte, not the pipe's end: the store's child holds the pipe open too.
    char c = 0;
    if (write(release_[1], &c, 1) != 1) kill(holder_, SIGKILL);
    close(release_[1]);
    int status = 0;
    waitpid(holder_, &status, 0);
    holder_ = 0;
  }
  fs::path disk_;
  bool mounted_ = false;
  pid_t holder_ = 0;
  int release_[2] = {-1, -1};
};

TEST_P(KillNineDuringFault, LosesNoSavedValueAndWritesNoDefault) {
  std::random_device seedSource;
  const unsigned seed = seedSource();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  int savedSomewhere = 0;
  for (int round = 0; round < 12; ++round) {
    BeginFault();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      auto p = OpenSqlitePrefs(path_);
      // The menu's start, then play: sets, and a retry now and then as the notice makes.
      p->GetOrCreateInt("AssembleL", 0);
      p->SetInt("SoundActive", p->GetOrCreateInt("SoundActive", 1));
      for (int i = 0;; ++i) {
        p->SetInt("r" + std::to_string(round) + "_" + std::to_string(i), i);
        if (i % 16 == 0) p->SavePending();
        int report[2] = {i, p->saving() ? 1 : 0};
        if (write(fds[1], report, sizeof report) != sizeof report) _exit(1);
        usleep(200);
      }
    }
    close(fds[1]);
    auto pause = [&](int maxMicros) { usleep(std::uniform_int_distribution<useconds_t>(0, maxMicros)(rng)); };
    pause(40000);
    EndFault();
    pause(40000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    int lastSaved = -1, report[2];
    while (read(fds[0], report, sizeof report) == sizeof report)
      if (report[1]) lastSaved = report[0];
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;

    LogCapture log;
    auto p = OpenSqlitePrefs(path_);
    EXPECT_FALSE(log.Contains("unusable")) << "round " << round;
    ASSERT_EQ(p->GetInt("AssembleL"), 4) << "round " << round;
    ASSERT_EQ(p->GetInt("SoundActive", 1), 0) << "round " << round;
    for (int i = 0; i <= lastSaved; ++i)
      ASSERT_EQ(p->GetInt("r" + std::to_string(round) + "_" + std::to_string(i), -1), i) << "round " << round;
    savedSomewhere += lastSaved >= 0;
  }
  EXPECT_FALSE(fs::exists(path_ + ".broken-1"));
  std::printf("kill -9 under %s: 12 kills, %d rounds saved after the fault cleared, seed %u\n", GetParam(),
              savedSomewhere, seed);
}

INSTANTIATE_TEST_SUITE_P(Faults, KillNineDuringFault, ::testing::Values("HeldLock", "FullDisk"),
                         [](const auto& p) { return std::string(p.param); });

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
                         [](const auto& p) { return std::string(p.param.name); });

// Stores of ours (the meta table says so) whose table or rows were changed by hand or by
// another tool. A table that is not as the game makes it is rebuilt from the rows that can be
// read, the old file kept beside it; broken rows in a sound table are skipped and go at the
// next write. Either way the store takes writes again and no row is warned about twice.
struct BrokenCase {
  const char* name;
  const char* sql;  // run on a fresh store holding AssembleL = 2
  bool rebuilt;     // the old file is moved to prefs.db.broken-1
  int assembleL;    // read after opening
  int skipped;      // rows warned about
};

class BrokenStore : public PrefsStore, public ::testing::WithParamInterface<BrokenCase> {};

int CountLines(const LogCapture& log, const std::string& fragment) {
  int n = 0;
  for (const auto& l : log.lines()) n += l.find(fragment) != std::string::npos;
  return n;
}

TEST_P(BrokenStore, IsReadSkippingBrokenRowsAndTakesWritesAgain) {
  const BrokenCase& c = GetParam();
  OpenSqlitePrefs(path_)->SetInt("AssembleL", 2);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  {
    LogCapture log;
    auto p = OpenSqlitePrefs(path_);
    EXPECT_EQ(p->GetInt("AssembleL", -1), c.assembleL);
    EXPECT_EQ(CountLines(log, "skipped"), c.skipped);
    EXPECT_EQ(fs::exists(path_ + ".broken-1"), c.rebuilt);
    if (c.rebuilt) {
      EXPECT_TRUE(log.Contains(path_ + ".broken-1")) << "the log says where the old file went";
    }
    p->SetInt("Stars1", 3);
    EXPECT_TRUE(p->saving());
    EXPECT_FALSE(log.Contains("cannot be written"));
  }
  LogCapture log;
  auto p = OpenSqlitePrefs(path_);
  EXPECT_EQ(p->GetInt("Stars1"), 3);
  EXPECT_EQ(p->GetInt("AssembleL", -1), c.assembleL);
  EXPECT_FALSE(log.Contains("skipped")) << "the broken rows went with the write";
  EXPECT_FALSE(log.Contains("broken")) << "a rebuilt store is ours";
  EXPECT_FALSE(fs::exists(path_ + ".broken-2"));
}

INSTANTIATE_TEST_SUITE_P(
    Stores, BrokenStore,
    ::testing::Values(
        BrokenCase{"RowWithNullType",
                   "DROP TABLE prefs; CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT, value);"
                   "INSERT INTO prefs VALUES ('AssembleL', 'int', 2), ('Bad', NULL, 5);",
                   true, 2, 1},
        BrokenCase{"RowWithNullKey",
                   "DROP TABLE prefs; CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"
                   "INSERT INTO prefs VALUES ('AssembleL', 'int', 2), (NULL, 'int', 1);",
                   true, 2, 1},
        BrokenCase{"NoPrefsTable", "DROP TABLE prefs;", true, -1, 0},
        BrokenCase{"WrongColumns",
                   "DROP TABLE prefs; CREATE TABLE prefs(k TEXT, v); INSERT INTO prefs VALUES ('AssembleL', 2);", true,
                   -1, 0},
        BrokenCase{"ValuesOfTheWrongType",
                   "INSERT INTO prefs VALUES ('Coins', 'int', 'lots'), ('Vol', 'float', x'00'), ('Name', 'string', 4),"
                   "('Big', 'int', 1099511627776);",
                   false, 2, 4}),
    [](const auto& p) { return std::string(p.param.name); });

// Progress is the player's alone, whatever umask the game was started under: folders the
// game makes are 0700, the store's and the analytics file's files 0600. An existing file
// loses its group and other bits only; one made read-only stays so.
TEST_F(PrefsStore, DataFolderAndFilesArePrivateWhateverTheUmask) {
  auto mode = [](const fs::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  };
  for (mode_t mask : {mode_t(000), mode_t(022), mode_t(077)}) {
    mode_t old = umask(mask);
    fs::path data = dir_ / ("data" + std::to_string(mask)) / "shardrun";
    {
      auto p = OpenSqlitePrefs((data / "prefs.db").string());
      p->SetInt("AssembleL", 1);
      OpenSqliteAnalytics((data / "analytics.db").string())->Record("Level Status", {});
      EXPECT_EQ(mode(data), 0700) << "umask " << mask;
      EXPECT_EQ(mode(data.parent_path()), 0700) << "umask " << mask;
      for (const char* f : {"prefs.db", "analytics.db"}) EXPECT_EQ(mode(data / f), 0600) << f << ", umask " << mask;
      // The log files, where there are any (the browser keeps a rollback journal instead).
      for (const char* f : {"prefs.db-wal", "prefs.db-shm", "analytics.db-wal"})
        if (fs::exists(data / f)) {
          EXPECT_EQ(mode(data / f), 0600) << f << ", umask " << mask;
        }
    }
    umask(old);
  }
  fs::path shared = dir_ / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms(0755));
  std::ofstream(shared / "prefs.db").close();
  fs::permissions(shared / "prefs.db", fs::perms(0644));
  OpenSqlitePrefs((shared / "prefs.db").string())->SetInt("AssembleL", 1);
  EXPECT_EQ(mode(shared / "prefs.db"), 0600);
  EXPECT_EQ(mode(shared), 0755) << "a folder the game did not make is left as it is";
  fs::permissions(shared / "prefs.db", fs::perms(0444));
  OpenSqlitePrefs((shared / "prefs.db").string());
  EXPECT_EQ(mode(shared / "prefs.db"), 0400);
}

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
