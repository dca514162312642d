// The preference store: typed int, float and string keys. A missing key reads as the caller's
// default. Every set is written through before it returns, or, when the disk will not take it
// (full, locked by another program, read-only), held in memory and written at the next chance.
//
// What the store on disk survives, and how. The rule behind every line: a value the game did
// not deliberately set is never written, and a value read from a healthy file is never
// replaced by a default.
//
//   fault                     at open                            while playing
//   lock held by another      read through a copy (below); sets  sets held; a retry every few
//   program                   held, player told                  seconds costs no wait (no
//                                                                busy timeout)
//   full disk                 read as it is; sets held           sets held, batch refused
//                                                                whole (false), written in
//                                                                order once there is room
//   read-only file or folder  read through a copy or an          as a full disk
//                             immutable open (no -shm needed)
//   I/O error                 as a lock                          as a full disk
//   nothing readable at all   defaults live in memory only;      GetOrCreateInt's default is
//   (no read permission)      never written over the file        never queued
//   corrupt or foreign file   moved aside to path.broken-N, a    -
//                             fresh store starts
//   broken table (ours, but   rebuilt from its readable rows,    -
//   wrong or missing table)   the old file kept as broken-N
//   broken rows (wrong or     skipped, one warning each;         deleted by the next write
//   NULL type, NULL key)      the rest is read
//   kill -9                   WAL: every set that returned is    -
//                             there, a batch whole or not at all
//   power cut                 synchronous NORMAL: the last sets  Checkpoint() and Durable()
//                             may be lost, never consistency     batches are on the disk
//   a FIFO, device or folder  refused by name, never opened;     as a lock: held in memory
//   as the file or its folder player told                        until it is a file again
//
// Reading a store that cannot be written: a plain read-only open first; a write-ahead-log
// store whose -shm cannot be made (read-only folder, full disk, a holder in exclusive mode)
// is read from a private copy of the file and its log; failing that, an immutable open reads
// the file without its log (the values of the last checkpoint). The data folder and files are
// 0700 and 0600 whatever the umask.
//
// Left open: a set made while nothing at all could be read is the game's own choice and is
// written once the store opens, over the file's value (a finish during such an outage writes
// the level it saw).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/services/kept_room.h"

namespace sr {

// Several sets and deletions that reach the store together or not at all (a purchase takes
// the coins and grants the player in one step).
class PrefsBatch {
 public:
  using Value = std::variant<int, float, std::string>;
  struct Op {
    std::string key;
    Value value;
    bool erase = false;
  };
  PrefsBatch& SetInt(const std::string& key, int v) { return Put(key, v); }
  PrefsBatch& SetFloat(const std::string& key, float v) { return Put(key, v); }
  PrefsBatch& SetString(const std::string& key, const std::string& v) { return Put(key, v); }
  PrefsBatch& DeleteKey(const std::string& key) {
    ops_.push_back({key, 0, true});
    return *this;
  }
  // Written with a full sync, so it survives a power cut too (a finished level, a purchase);
  // it costs a flush of the disk.
  PrefsBatch& Durable() {
    durable_ = true;
    return *this;
  }
  const std::vector<Op>& ops() const { return ops_; }
  bool empty() const { return ops_.empty(); }
  bool durable() const { return durable_; }

 private:
  PrefsBatch& Put(const std::string& key, Value v) {
    ops_.push_back({key, std::move(v), false});
    return *this;
  }
  std::vector<Op> ops_;
  bool durable_ = false;
};

class World;

class Prefs {
 public:
  virtual ~Prefs() = default;
  virtual int GetInt(const std::string& key, int def = 0) = 0;
  virtual float GetFloat(const std::string& key, float def = 0.f) = 0;
  virtual std::string GetString(const std::string& key, const std::string& def = "") = 0;
  virtual void SetInt(const std::string& key, int v) = 0;
  virtual void SetFloat(const std::string& key, float v) = 0;
  virtual void SetString(const std::string& key, const std::string& v) = 0;
  virtual bool HasKey(const std::string& key) = 0;
  // The stored value of a key the game creates when it is missing ("AssembleL",
  // "GraphicsSave"); when missing, `def` is stored. A store that could read nothing keeps
  // `def` in memory only: the file may well hold the key.
  virtual int GetOrCreateInt(const std::string& key, int def) {
    if (HasKey(key)) return GetInt(key, def);
    SetInt(key, def);
    return def;
  }
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  // Applies the batch's operations in order as one unit: after a crash either all of them or
  // none are in the store. False (and nothing changed) when the store could not write it.
  virtual bool Commit(const PrefsBatch& batch) = 0;
  // Makes every set so far survive a power cut (a finished level, its stars): a full sync of
  // the store, so it costs a flush of the disk. Sets still held in memory follow later.
  virtual void Checkpoint() {}
  // False while the last write did not reach the disk; reads still see every value set.
  virtual bool saving() const { return true; }
  // Tries again to write the values held in memory; true when none is left unwritten.
  virtual bool SavePending() { return true; }
};

// Tells the player once, in a dialog, when progress cannot be saved right now, and keeps
// trying to write the held values every few seconds until it can again.
void WatchPrefsSaving(World& world);

// In memory: tests and --headless runs without a data folder. Keys and their entries live in
// room made with the store, so a key set for the first time (a course's stars at its finish)
// allocates nothing until some hundreds of keys are in.
class MemoryPrefs : public Prefs {
 public:
  using Value = std::variant<int, float, std::string>;
  struct KeyOrder {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a < b; }
  };
  using Values = kept::Map<kept::String, Value, KeyOrder>;
  MemoryPrefs();
  int GetInt(const std::string& key, int def = 0) override;
  float GetFloat(const std::string& key, float def = 0.f) override;
  std::string GetString(const std::string& key, const std::string& def = "") override;
  void SetInt(const std::string& key, int v) override { Put(key, v); }
  void SetFloat(const std::string& key, float v) override { Put(key, v); }
  void SetString(const std::string& key, const std::string& v) override { Put(key, v); }
  bool HasKey(const std::string& key) override { return values_.find(key) != values_.end(); }
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override { values_.clear(); }
  bool Commit(const PrefsBatch& batch) override;
  const Values& values() const { return values_; }

 private:
  void Put(const std::string& key, Value v);
  std::unique_ptr<std::byte[]> room_;
  kept::Buffer buffer_;
  kept::Pool pool_;  // hands erased entries' room out again
  Values values_;
};

// SQLite-backed store at `path` (WAL, one upsert per set); the fault model is at the top of
// this file. A file that is not a database, not ours, or fails its integrity check is moved
// aside to `path.broken-N`, logged, and a fresh store starts. One that is only unavailable (a
// full disk, a lock, a read-only file) is kept: its values are read when they can be, and
// sets wait in memory.
std::unique_ptr<Prefs> OpenSqlitePrefs(const std::string& path);
// $XDG_DATA_HOME/shardrun, else ~/.local/share/shardrun.
std::string DefaultDataDir();

}  // namespace sr
