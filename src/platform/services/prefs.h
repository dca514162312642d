// The preference store: typed int, float and string keys. A missing key reads as the caller's
// default. Every set is written through before it returns, or, when the disk will not take it
// (full, locked by another program, read-only), held in memory and written at the next chance.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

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

// In memory: tests and --headless runs without a data folder.
class MemoryPrefs : public Prefs {
 public:
  using Value = std::variant<int, float, std::string>;
  int GetInt(const std::string& key, int def = 0) override;
  float GetFloat(const std::string& key, float def = 0.f) override;
  std::string GetString(const std::string& key, const std::string& def = "") override;
  void SetInt(const std::string& key, int v) override { values_[key] = v; }
  void SetFloat(const std::string& key, float v) override { values_[key] = v; }
  void SetString(const std::string& key, const std::string& v) override { values_[key] = v; }
  bool HasKey(const std::string& key) override { return values_.count(key) != 0; }
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  void DeleteAll() override { values_.clear(); }
  bool Commit(const PrefsBatch& batch) override;
  const std::map<std::string, Value>& values() const { return values_; }

 private:
  std::map<std::string, Value> values_;
};

// SQLite-backed store at `path` (WAL, one upsert per set). A file that is not a database, not
// ours, or fails its integrity check is moved aside to `path.broken-N`, logged, and a fresh
// store starts. One that is only unavailable (a full disk, a lock held past the busy timeout,
// a read-only file) is kept: its values are read when they can be, and sets wait in memory.
std::unique_ptr<Prefs> OpenSqlitePrefs(const std::string& path);
// $XDG_DATA_HOME/shardrun, else ~/.local/share/shardrun.
std::string DefaultDataDir();

}  // namespace sr
