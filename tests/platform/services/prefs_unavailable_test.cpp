// The preference store when the disk will not take a write (full, locked by another program,
// read-only): the file is kept, the values live on in memory, nothing unwritten is reported
// as written, and the held values reach the file once it can take them. The disk's faults
// come from a VFS shim in front of SQLite's own, so the real disk is never filled.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// ---- the shim: SQLite's default VFS, with writes that can be made to fail as on a full disk,
// a main file that can be made to open read-only as a 0444 file does, a folder in which no
// log or -shm can be made (read-only), and reads that fail everywhere (an I/O error; the
// copy the store reads from fails too). All but the last hit only files under `faultDir`:
// the store's private copy elsewhere is another disk's business. Root ignores file modes,
// so these faults cannot be made with chmod where the tests run as root.
std::atomic<bool> diskFull{false};
std::atomic<bool> fileReadOnly{false};
std::atomic<bool> folderReadOnly{false};
std::atomic<bool> readsFail{false};
std::string faultDir;
// Null until InstallShim has run, which is also how a second call knows to do nothing.
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs shimVfs;
sqlite3_io_methods shimMethods;

struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;
  bool inFaultDir;
};
sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }
bool Faulty(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->inFaultDir; }

int ShimOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* s = reinterpret_cast<ShimFile*>(f);
  s->real = reinterpret_cast<sqlite3_file*>(s + 1);
  s->inFaultDir = name && !faultDir.empty() && std::string(name).rfind(faultDir, 0) == 0;
  s->base.pMethods = nullptr;
  if (s->inFaultDir && (fileReadOnly || folderReadOnly) && (flags & SQLITE_OPEN_MAIN_DB))
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  if (s->inFaultDir && folderReadOnly && (flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL))) return SQLITE_CANTOPEN;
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
  shimMethods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return readsFail ? SQLITE_IOERR_READ : Real(f)->pMethods->xRead(Real(f), b, n, o);
  };
  shimMethods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return diskFull && Faulty(f) ? SQLITE_FULL : Real(f)->pMethods->xWrite(Real(f), b, n, o);
  };
  shimMethods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); };
  shimMethods.xSync = [](sqlite3_file* f, int fl) { return Real(f)->pMethods->xSync(Real(f), fl); };
  shimMethods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); };
  shimMethods.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
  shimMethods.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
  shimMethods.xCheckReservedLock = [](sqlite3_file* f, int* r) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
  };
  shimMethods.xFileControl = [](sqlite3_file* f, int op, void* a) {
    return Real(f)->pMethods->xFileControl(Real(f), op, a);
  };
  shimMethods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
  shimMethods.xDeviceCharacteristics = [](sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
  };
  shimMethods.xShmMap = [](sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
    if (folderReadOnly && Faulty(f)) return SQLITE_IOERR_SHMOPEN;
    return Real(f)->pMethods->xShmMap(Real(f), i, sz, ext, p);
  };
  shimMethods.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
    return Real(f)->pMethods->xShmLock(Real(f), o, n, fl);
  };
  shimMethods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
  shimMethods.xShmUnmap = [](sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); };
  shimMethods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
    return Real(f)->pMethods->xFetch(Real(f), o, n, p);
  };
  shimMethods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
    return Real(f)->pMethods->xUnfetch(Real(f), o, p);
  };
  (void)m;
  sqlite3_vfs_register(&shimVfs, 1);
}

class UnavailableStore : public TempStoreTest {
 protected:
  UnavailableStore() : TempStoreTest("prefs_unavailable", "prefs.db") {}
  static void SetUpTestSuite() { InstallShim(); }
  void SetUp() override {
    ClearFaults();
    TempStoreTest::SetUp();
    faultDir = dir_.string();
    auto p = OpenSqlitePrefs(path_);
    p->SetInt("AssembleL", 4);
    p->SetString("Name", "kept");
  }
  void TearDown() override {
    ClearFaults();
    faultDir.clear();
    TempStoreTest::TearDown();
  }
  static void ClearFaults() {
    diskFull = false;
    fileReadOnly = false;
    folderReadOnly = false;
    readsFail = false;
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
  // Opened before the fault, so the store meets the full disk in mid-use; the next test sets the
  // flag first.
  auto p = OpenSqlitePrefs(path_);
  diskFull = true;
  PlayOn(*p);
  diskFull = false;
  EXPECT_TRUE(p->SavePending());
  EXPECT_TRUE(p->saving());
  // Closes the store so that the checks below read the file and not values held in memory.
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
  // The handle opened above stays read-only, so SavePending can succeed only by opening the file
  // again.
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
  ASSERT_EQ(
      sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = value; COMMIT;",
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
  // Copied while p is still open, because closing the last connection would checkpoint too and
  // hide a Checkpoint that did nothing. Values still in the log would be missing from the copy.
  fs::copy_file(path_, (dir_ / "copy.db").string());
  auto copy = OpenSqlitePrefs((dir_ / "copy.db").string());
  EXPECT_EQ(copy->GetInt("Stars1"), 3);
  EXPECT_EQ(copy->GetInt("Bought"), 1);
}

// ---- the fault model, fault by fault: what opening under the fault reads, what the game's
// "create when missing" keys do, a set and a batch while it lasts, and the store once it
// clears. The file holds values in its main part and, from a store that was killed, values
// only in its write-ahead log.

class StoreFault;
struct FaultCase {
  const char* name;
  void (*begin)(StoreFault&);
  void (*end)(StoreFault&);
  bool readsFile;  // the file's values show while the fault lasts
};

class StoreFault : public UnavailableStore, public ::testing::WithParamInterface<FaultCase> {
 public:
  void SetUp() override {
    UnavailableStore::SetUp();
    // A store killed after its last sets: they are in the log only.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto p = OpenSqlitePrefs(path_);
      p->SetInt("SoundActive", 0);
      p->SetInt("Stars2", 2);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(fs::exists(path_ + "-wal"));
  }
  void TearDown() override {
    if (holder) sqlite3_close(holder);
    UnavailableStore::TearDown();
  }
  // Another program with the store open and its lock taken (sqlite3's shell does the same).
  void Hold(const char* sql) {
    ASSERT_EQ(sqlite3_open(path_.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(holder);
  }
  void Release() {
    sqlite3_close(holder);
    holder = nullptr;
  }
  // Something that is not a file where the store should be; the store itself waits aside.
  void Replace(bool fifo) {
    fs::rename(path_, path_ + ".real");
    if (fifo) ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    else fs::create_directory(path_);
  }
  void Restore() {
    fs::remove(path_);
    fs::rename(path_ + ".real", path_);
  }
  sqlite3* holder = nullptr;
};

TEST_P(StoreFault, ReadsWhatItCanWritesNoDefaultAndSavesOnceItClears) {
  const FaultCase& c = GetParam();
  c.begin(*this);
  LogCapture log;
  auto p = OpenSqlitePrefs(path_);
  // The menu's start: progress read, the settings' defaults created when missing.
  int expectAssembleL = c.readsFile ? 4 : 0;
  EXPECT_EQ(p->GetOrCreateInt("AssembleL", 0), expectAssembleL);
  int sound = p->GetOrCreateInt("SoundActive", 1);
  EXPECT_EQ(sound, c.readsFile ? 0 : 1);
  p->SetInt("SoundActive", sound);
  p->GetOrCreateInt("GraphicsSave", 2);
  if (c.readsFile) {
    EXPECT_EQ(p->GetString("Name"), "kept");
    EXPECT_EQ(p->GetInt("Stars2"), 2) << "a value only in the log is read";
  }
  PlayOn(*p);
  EXPECT_TRUE(log.Contains(path_)) << "the fault is told with the file's name";
  c.end(*this);
  EXPECT_TRUE(p->SavePending());
  EXPECT_TRUE(p->saving());
  EXPECT_EQ(p->GetInt("AssembleL"), 4) << "the file's value takes the place of the default shown";
  EXPECT_EQ(p->GetInt("SoundActive", 1), 0);
  p.reset();
  ExpectNothingMovedAside();
  ExpectSavedAfterReopen();
  auto again = OpenSqlitePrefs(path_);
  EXPECT_EQ(again->GetInt("SoundActive", 1), 0) << "a default was written over the player's choice";
  EXPECT_EQ(again->GetInt("Stars2"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StoreFault,
    ::testing::Values(
        // sqlite3 D/prefs.db with this held while the game starts, released during the session.
        FaultCase{"LockHeldInExclusiveModeAtStart",
                  [](StoreFault& fault) {
                    fault.Hold("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = value;");
                  },
                  [](StoreFault& fault) { fault.Release(); }, true},
        FaultCase{"AnotherWriterHoldsTheLock",
                  [](StoreFault& fault) { fault.Hold("BEGIN IMMEDIATE; UPDATE prefs SET value = value;"); },
                  [](StoreFault& fault) { fault.Release(); }, true},
        FaultCase{"FullDisk", [](StoreFault&) { diskFull = true; }, [](StoreFault&) { diskFull = false; }, true},
        FaultCase{"ReadOnlyFile", [](StoreFault&) { fileReadOnly = true; }, [](StoreFault&) { fileReadOnly = false; },
                  true},
        FaultCase{"ReadOnlyFolderWithoutShm", [](StoreFault&) { folderReadOnly = true; },
                  [](StoreFault&) { folderReadOnly = false; }, true},
        FaultCase{"IoErrorOnEveryRead", [](StoreFault&) { readsFail = true; }, [](StoreFault&) { readsFail = false; },
                  false},
        FaultCase{"FifoInPlaceOfTheFile", [](StoreFault& fault) { fault.Replace(true); },
                  [](StoreFault& fault) { fault.Restore(); }, false},
        FaultCase{"FolderInPlaceOfTheFile", [](StoreFault& fault) { fault.Replace(false); },
                  [](StoreFault& fault) { fault.Restore(); }, false}),
    [](const auto& p) { return std::string(p.param.name); });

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
  EXPECT_TRUE(world.dialogs().Press(world, "Ok"));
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

// A store that cannot be written from the start: the scene still starts (and the menu shows
// the progress read) before the notice pauses the world.
class StartRecorder : public Component {
 public:
  bool started = false;

 protected:
  void Start() override { started = true; }
};

TEST(PrefsNotice, WaitsForTheSceneToStartBeforeTellingThePlayer) {
  World world;
  auto prefs = std::make_shared<SwitchablePrefs>();
  prefs->ok = false;
  world.SetPrefs(prefs);
  WatchPrefsSaving(world);
  auto& recorder = world.CreateObject("menu").AddComponent<StartRecorder>();
  world.Frame(0.1f);
  EXPECT_TRUE(recorder.started);
  world.Frame(0.1f);
  ASSERT_TRUE(world.dialogs().open());
  EXPECT_EQ(world.dialogs().top()->title, "Progress not saved");
}

}  // namespace
}  // namespace sr
