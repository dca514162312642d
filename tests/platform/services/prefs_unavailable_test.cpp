// The preference store when the disk will not take a write (full, locked by another program,
// read-only): the file is kept, the values live on in memory, nothing unwritten is reported
// as written, and the held values reach the file once it can take them. The disk's faults
// come from a VFS shim in front of SQLite's own, so the real disk is never filled.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "platform/core/world.h"
#include "platform/core/dialog.h"
#include "platform/services/log.h"
#include "temp_store.h"
#include "platform/services/prefs.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// ---- the shim: SQLite's default VFS, with writes that can be made to fail as on a full disk
// and a main file that can be made to open read-only as a 0444 file does.
std::atomic<bool> diskFull{false};
std::atomic<bool> fileReadOnly{false};
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs shimVfs;
sqlite3_io_methods shimMethods;

struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;
};
sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int ShimOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* s = reinterpret_cast<ShimFile*>(f);
  s->real = reinterpret_cast<sqlite3_file*>(s + 1);
  if (fileReadOnly && (flags & SQLITE_OPEN_MAIN_DB))
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  int rc = realVfs->xOpen(realVfs, name, s->real, flags, outFlags);
  s->base.pMethods = rc == SQLITE_OK && s->real->pMethods ? &shimMethods : nullptr;
  return rc;
}

void InstallShim() {
  if (realVfs) return;
  realVfs = sqlite3_vfs_find(nullptr);
  shimVfs = *realVfs;
  shimVfs.zName = "sr_test_shim";
  shimVfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + realVfs->szOsFile;
  shimVfs.xOpen = ShimOpen;
  auto m = [](sqlite3_file* f) { return Real(f)->pMethods; };
  shimMethods.iVersion = 3;
  shimMethods.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
  shimMethods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); };
  shimMethods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return diskFull ? SQLITE_FULL : Real(f)->pMethods->xWrite(Real(f), b, n, o);
  };
  shimMethods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); };
  shimMethods.xSync = [](sqlite3_file* f, int fl) { return Real(f)->pMethods->xSync(Real(f), fl); };
  shimMethods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); };
  shimMethods.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
  shimMethods.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
  shimMethods.xCheckReservedLock = [](sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); };
  shimMethods.xFileControl = [](sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); };
  shimMethods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
  shimMethods.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
  shimMethods.xShmMap = [](sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
    return Real(f)->pMethods->xShmMap(Real(f), i, sz, ext, p);
  };
  shimMethods.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); };
  shimMethods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
  shimMethods.xShmUnmap = [](sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); };
  shimMethods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); };
  shimMethods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); };
  (void)m;
  sqlite3_vfs_register(&shimVfs, 1);
}

class UnavailableStore : public TempStoreTest {
 protected:
  UnavailableStore() : TempStoreTest("prefs_unavailable", "prefs.db") {}
  static void SetUpTestSuite() { InstallShim(); }
  void SetUp() override {
    diskFull = false;
    fileReadOnly = false;
    TempStoreTest::SetUp();
    auto p = OpenSqlitePrefs(path_);
    p->SetInt("AssembleL", 4);
    p->SetString("Name", "kept");
  }
  void TearDown() override {
    diskFull = false;
    fileReadOnly = false;
    TempStoreTest::TearDown();
  }
  // Nothing beside the store but its own files: no "prefs.db.broken-N".
  void ExpectNothingMovedAside() {
    for (auto& e : fs::directory_iterator(dir_))
      EXPECT_EQ(e.path().filename().string().find(".broken"), std::string::npos) << e.path();
  }
  void ExpectSavedAfterReopen() {
    auto p = OpenSqlitePrefs(path_);
    EXPECT_TRUE(p->saving());
    EXPECT_EQ(p->GetInt("AssembleL"), 4);
    EXPECT_EQ(p->GetString("Name"), "kept");
    EXPECT_EQ(p->GetInt("Stars1"), 3) << "a set held in memory reached the file";
    EXPECT_FALSE(p->HasKey("Gone"));
    EXPECT_FALSE(p->HasKey("Coins")) << "a refused batch was written after all";
  }
  // While the store cannot write: sets live in memory, a batch is refused whole.
  void PlayOn(Prefs& p) {
    p.SetInt("Gone", 1);
    p.SetInt("Stars1", 3);
    p.DeleteKey("Gone");
    EXPECT_FALSE(p.saving());
    EXPECT_EQ(p.GetInt("Stars1"), 3);
    EXPECT_FALSE(p.HasKey("Gone"));
    EXPECT_FALSE(p.Commit(PrefsBatch().SetInt("Coins", 10).Durable())) << "a batch not written is reported as written";
    EXPECT_FALSE(p.HasKey("Coins"));
    EXPECT_FALSE(p.SavePending());
  }
};

TEST_F(UnavailableStore, FullDiskKeepsTheValuesInMemoryAndWritesThemWhenThereIsRoom) {
  auto p = OpenSqlitePrefs(path_);
  diskFull = true;
  PlayOn(*p);
  diskFull = false;
  EXPECT_TRUE(p->SavePending());
  EXPECT_TRUE(p->saving());
  p.reset();
  ExpectNothingMovedAside();
  ExpectSavedAfterReopen();
}

TEST_F(UnavailableStore, FullDiskAtStartKeepsTheFile) {
  diskFull = true;
  LogCapture log;
  auto p = OpenSqlitePrefs(path_);
  EXPECT_EQ(p->GetInt("AssembleL"), 4) << "the values already saved are read";
  PlayOn(*p);
  diskFull = false;
  EXPECT_TRUE(p->SavePending());
  p.reset();
  EXPECT_FALSE(log.Contains("moved it to"));
  ExpectNothingMovedAside();
  ExpectSavedAfterReopen();
}

TEST_F(UnavailableStore, ReadOnlyFileIsReadAndKept) {
  fileReadOnly = true;
  auto p = OpenSqlitePrefs(path_);
  EXPECT_EQ(p->GetInt("AssembleL"), 4);
  EXPECT_EQ(p->GetString("Name"), "kept");
  PlayOn(*p);
  fileReadOnly = false;
  EXPECT_TRUE(p->SavePending());
  p.reset();
  ExpectNothingMovedAside();
  ExpectSavedAfterReopen();
}

TEST_F(UnavailableStore, LockHeldPastTheBusyTimeoutKeepsTheFile) {
  // Another program holds the file locked for good: no read, no write gets through.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = value; COMMIT;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  auto p = OpenSqlitePrefs(path_);
  PlayOn(*p);
  sqlite3_close(other);
  EXPECT_TRUE(p->SavePending());
  EXPECT_EQ(p->GetInt("AssembleL"), 4) << "the file's values are read once it opens";
  p.reset();
  ExpectNothingMovedAside();
  ExpectSavedAfterReopen();
}

TEST_F(UnavailableStore, CheckpointAndDurableBatchReachTheFile) {
  auto p = OpenSqlitePrefs(path_);
  p->SetInt("Stars1", 3);
  p->Checkpoint();
  EXPECT_TRUE(p->Commit(PrefsBatch().SetInt("Bought", 1).Durable()));
  // Checkpointed: the main file alone (no log beside it) holds the values.
  p->Checkpoint();
  fs::copy_file(path_, (dir_ / "copy.db").string());
  auto copy = OpenSqlitePrefs((dir_ / "copy.db").string());
  EXPECT_EQ(copy->GetInt("Stars1"), 3);
  EXPECT_EQ(copy->GetInt("Bought"), 1);
}

// ---- the player's notice

class SwitchablePrefs : public MemoryPrefs {
 public:
  bool saving() const override { return ok; }
  bool SavePending() override {
    ++tries;
    return ok;
  }
  bool ok = true;
  int tries = 0;
};

TEST(PrefsNotice, TellsThePlayerOncePerOutageAndKeepsTrying) {
  World world;
  auto prefs = std::make_shared<SwitchablePrefs>();
  world.SetPrefs(prefs);
  WatchPrefsSaving(world);
  world.Frame(0.1f);
  EXPECT_FALSE(world.dialogs().open());
  prefs->ok = false;
  world.Frame(0.1f);
  ASSERT_TRUE(world.dialogs().open());
  EXPECT_EQ(world.dialogs().top()->title, "Progress not saved");
  EXPECT_TRUE(world.dialogs().Press(world, "OK"));
  for (int i = 0; i < 60; ++i) world.Frame(0.1f);
  EXPECT_FALSE(world.dialogs().open()) << "told once, not on every frame";
  EXPECT_GE(prefs->tries, 1);
  EXPECT_LE(prefs->tries, 2) << "a try every few seconds, not every frame";
  prefs->ok = true;
  world.Frame(0.1f);
  prefs->ok = false;
  world.Frame(0.1f);
  EXPECT_TRUE(world.dialogs().open()) << "a new outage is told again";
}

}  // namespace
}  // namespace sr
