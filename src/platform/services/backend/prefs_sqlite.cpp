// The preference store on SQLite: WAL (a rollback journal in the browser), one upsert per set,
// values kept with their type.
// A file we did not write (another program's database, garbage, a damaged store) is never
// written over: it is moved aside next to itself and a fresh store starts.
#include <sqlite3.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <variant>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/services/log.h"
#include "platform/services/prefs.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFormat = "shardrun-prefs";
constexpr const char* kVersion = "1";
// 'SRPF' in the file header, so `file` and hex dumps tell what the file is.
constexpr int kApplicationId = 0x53525046;

#ifdef __EMSCRIPTEN__
// In the browser the file lives in memory mirrored to IndexedDB; the page's Module.srSyncPrefs
// copies it out (one copy at a time, again if asked meanwhile). Called only after a commit, so
// a closed tab keeps the last whole set.
void Persisted() {
  EM_ASM({
    if (Module.srSyncPrefs) Module.srSyncPrefs();
  });
}
// WAL needs shared memory, which the browser's file system lacks: a rollback journal.
constexpr const char* kJournalMode = "delete";
#else
void Persisted() {}
constexpr const char* kJournalMode = "wal";
#endif

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  Statement& operator=(Statement&& o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }
  ~Statement() { sqlite3_finalize(s_); }
  sqlite3_stmt* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  sqlite3_stmt* s_ = nullptr;
};

bool Exec(sqlite3* db, const char* sql, std::string& why) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
  why = err ? err : sqlite3_errmsg(db);
  sqlite3_free(err);
  return false;
}

// First column of the first row, as text; empty on error or no row.
bool QueryText(sqlite3* db, const char* sql, std::string& out, std::string& why) {
  Statement st(db, sql);
  if (!st) {
    why = sqlite3_errmsg(db);
    return false;
  }
  int rc = sqlite3_step(st.get());
  if (rc == SQLITE_ROW) {
    auto* t = sqlite3_column_text(st.get(), 0);
    out = t ? reinterpret_cast<const char*>(t) : "";
    return true;
  }
  if (rc == SQLITE_DONE) {
    out.clear();
    return true;
  }
  why = sqlite3_errmsg(db);
  return false;
}

// Why a store could not be used: the file is not ours (moved aside), or it is ours but
// cannot be written right now (kept, and tried again later).
enum class Fault { None, Foreign, Unavailable };

Fault Classify(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Fault::Foreign : Fault::Unavailable;
}

class SqlitePrefs : public Prefs {
 public:
  using Value = std::variant<int, float, std::string>;

  explicit SqlitePrefs(std::string path) : path_(std::move(path)) {}
  ~SqlitePrefs() override { Close(); }

  // Opens the file for writing and reads every value (the held ones win). On a fault the
  // store stays closed and `why` says what went wrong.
  Fault Connect(std::string& why) {
    Fault f = Init(why);
    if (f != Fault::None) Close();
    return f;
  }

  // Best effort for a store that cannot be written: read what is in it.
  void ReadOnly() {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db_, 200);
      std::string ignored;
      LoadAll(ignored);
    }
    Close();
  }

  int GetInt(const std::string& key, int def) override { return Get<int>(key, def); }
  float GetFloat(const std::string& key, float def) override { return Get<float>(key, def); }
  std::string GetString(const std::string& key, const std::string& def) override { return Get<std::string>(key, def); }
  void SetInt(const std::string& key, int v) override { Set(key, v); }
  void SetFloat(const std::string& key, float v) override { Set(key, v); }
  void SetString(const std::string& key, const std::string& v) override { Set(key, v); }
  bool HasKey(const std::string& key) override { return cache_.count(key) != 0; }
  void DeleteKey(const std::string& key) override {
    cache_.erase(key);
    pending_[key] = std::nullopt;
    Retry();
  }
  void DeleteAll() override {
    cache_.clear();
    pending_.clear();
    pendingClear_ = true;
    Retry();
  }
  bool Commit(const PrefsBatch& batch) override {
    if (batch.empty()) return true;
    // Held values go first: a batch must not land on top of older sets still missing.
    if (!SavePending()) {
      Log::Error("preference store " + path_ + ": batch not saved: the store cannot be written");
      return false;
    }
    std::string why;
    if (batch.durable() && !Exec(db_, "PRAGMA synchronous = FULL", why)) return Failed("batch not saved", why);
    bool ok = Exec(db_, "BEGIN IMMEDIATE", why);
    for (const auto& op : batch.ops()) {
      if (!ok) break;
      ok = op.erase ? Erase(op.key, why) : Write(op.key, op.value, why);
    }
    if (ok) ok = Exec(db_, "COMMIT", why);
    if (!ok) {
      std::string ignored;
      Exec(db_, "ROLLBACK", ignored);
    }
    if (batch.durable()) {
      std::string ignored;
      Exec(db_, "PRAGMA synchronous = NORMAL", ignored);
    }
    if (!ok) return Failed("batch not saved", why);
    Persisted();
    // The cache follows only once the whole batch is in the file.
    for (const auto& op : batch.ops()) {
      if (op.erase)
        cache_.erase(op.key);
      else
        cache_[op.key] = op.value;
    }
    Saved();
    return true;
  }
  void Checkpoint() override {
    if (!db_ || !saving_) return;
    // With synchronous = NORMAL a commit reaches the log but not the disk; a checkpoint syncs
    // the log, copies it into the file and syncs that.
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
      Log::Warn("preference store " + path_ + ": checkpoint failed: " + sqlite3_errmsg(db_));
  }
  bool saving() const override { return saving_; }
  bool SavePending() override {
    std::string why;
    if (!db_) {
      Fault f = Connect(why);
      if (f != Fault::None) return Failed("cannot open the store", why);
    }
    if (pending_.empty() && !pendingClear_) return true;
    bool ok = Exec(db_, "BEGIN IMMEDIATE", why);
    if (ok && pendingClear_) ok = Exec(db_, "DELETE FROM prefs", why);
    for (const auto& [key, value] : pending_) {
      if (!ok) break;
      ok = value ? Write(key, *value, why) : Erase(key, why);
    }
    if (ok) ok = Exec(db_, "COMMIT", why);
    if (!ok) {
      std::string ignored;
      Exec(db_, "ROLLBACK", ignored);
      return Failed("cannot save " + std::to_string(pending_.size()) + " values", why);
    }
    pending_.clear();
    pendingClear_ = false;
    Persisted();
    Saved();
    return true;
  }

  // Opened, or held in memory since `why`.
  void Hold(const std::string& why) {
    saving_ = false;
    Log::Error("preference store " + path_ + " cannot be written (" + why +
               "); it is kept as it is, and the values set now wait in memory until it can be");
  }

 private:
  template <class T>
  T Get(const std::string& key, const T& def) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return def;
    // A key stored with another type reads as the default, as in the memory store.
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return def;
  }

  void Set(const std::string& key, const Value& v) {
    cache_[key] = v;
    pending_[key] = v;
    Retry();
  }

  // A set goes through at once while the store takes writes. Once it has failed, sets only
  // join the held ones: a lock would otherwise cost the busy timeout on every set, and
  // SavePending (every few seconds, and before each batch) tries again.
  void Retry() {
    if (saving_) SavePending();
  }

  bool Failed(const std::string& what, const std::string& why) {
    if (saving_)
      Log::Error("preference store " + path_ + ": " + what + " (" + why +
                 "); the values stay in memory and are written when the store can take them");
    saving_ = false;
    return false;
  }
  void Saved() {
    if (!saving_) Log::Info("preference store " + path_ + ": saving again; the held values are written");
    saving_ = true;
  }

  void Close() {
    upsert_ = Statement();
    delete_ = Statement();
    sqlite3_close(db_);
    db_ = nullptr;
  }

  bool Erase(const std::string& key, std::string& why) {
    sqlite3_stmt* s = delete_.get();
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    bool ok = sqlite3_step(s) == SQLITE_DONE;
    if (!ok) why = sqlite3_errmsg(db_);
    sqlite3_reset(s);
    return ok;
  }

  bool Write(const std::string& key, const Value& v, std::string& why) {
    sqlite3_stmt* s = upsert_.get();
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (auto* i = std::get_if<int>(&v)) {
      sqlite3_bind_text(s, 2, "int", -1, SQLITE_STATIC);
      sqlite3_bind_int64(s, 3, *i);
    } else if (auto* f = std::get_if<float>(&v)) {
      sqlite3_bind_text(s, 2, "float", -1, SQLITE_STATIC);
      sqlite3_bind_double(s, 3, static_cast<double>(*f));
    } else {
      const auto& str = std::get<std::string>(v);
      sqlite3_bind_text(s, 2, "string", -1, SQLITE_STATIC);
      sqlite3_bind_text(s, 3, str.data(), static_cast<int>(str.size()), SQLITE_TRANSIENT);
    }
    bool ok = sqlite3_step(s) == SQLITE_DONE;
    if (!ok) why = sqlite3_errmsg(db_);
    sqlite3_reset(s);
    return ok;
  }

  // The fault of the last call on the connection.
  Fault Here(std::string& why) {
    why = sqlite3_errmsg(db_);
    return Classify(sqlite3_extended_errcode(db_));
  }
  Fault Unavailable(std::string& why, const std::string& what) {
    why = what;
    return Fault::Unavailable;
  }

  Fault Init(std::string& why) {
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      return Classify(rc);
    }
    sqlite3_busy_timeout(db_, 2000);
    if (sqlite3_db_readonly(db_, "main") == 1) return Unavailable(why, "the file is read-only");
    // Reading the table list is the first touch of the file: garbage fails here.
    std::string tables;
    {
      Statement st(db_, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
      if (!st) return Here(why);
      int r;
      while ((r = sqlite3_step(st.get())) == SQLITE_ROW)
        tables += std::string(tables.empty() ? "" : ", ") + reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
      if (r != SQLITE_DONE) return Here(why);
    }
    // Nothing is written before the file is known to be ours (or empty).
    if (tables.empty()) {
      std::string appId;
      if (!QueryText(db_, "PRAGMA application_id", appId, why)) return Here(why);
      if (appId != "0" && appId != std::to_string(kApplicationId)) {
        why = "an empty database of another program (application id " + appId + ")";
        return Fault::Foreign;
      }
    } else {
      std::string format, version;
      bool hasMeta = tables.find("shardrun_meta") != std::string::npos;
      if (hasMeta && !QueryText(db_, "SELECT value FROM shardrun_meta WHERE key = 'format'", format, why)) {
        Fault f = Here(why);
        why = (f == Fault::Foreign ? "damaged: " : "") + why;
        return f;
      }
      if (format != kFormat) {
        why = "not a shardrun preference store (tables: " + tables + ")";
        return Fault::Foreign;
      }
      if (!QueryText(db_, "SELECT value FROM shardrun_meta WHERE key = 'version'", version, why)) return Here(why);
      if (version != kVersion) {
        why = "preference store of unknown version \"" + version + "\"";
        return Fault::Foreign;
      }
      std::string check;
      if (!QueryText(db_, "PRAGMA quick_check", check, why)) return Here(why);
      if (check != "ok") {
        why = "damaged: " + check;
        return Fault::Foreign;
      }
    }
    // A store made just now holds nothing to lose: it is laid out without waiting on the disk
    // (a dozen syncs of a first start). Should the machine stop before it reaches the disk, the
    // next start finds an empty store, or one that is not readable and is moved aside.
    if (tables.empty() && !Exec(db_, "PRAGMA synchronous = OFF", why)) return Here(why);
    std::string mode;
    if (!QueryText(db_, (std::string("PRAGMA journal_mode = ") + kJournalMode).c_str(), mode, why)) return Here(why);
    if (mode != kJournalMode)
      Log::Warn("preference store " + path_ + ": journal mode is " + mode + ", not " + kJournalMode);
    if (tables.empty() && !CreateSchema(why)) return Classify(sqlite3_extended_errcode(db_)) == Fault::Foreign ? Fault::Foreign : Fault::Unavailable;
    if (!Exec(db_, "PRAGMA synchronous = NORMAL", why)) return Here(why);
    if (!LoadAll(why)) return Here(why);
    upsert_ = Statement(db_,
                        "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
    delete_ = Statement(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!upsert_ || !delete_) return Here(why);
    return Fault::None;
  }

  bool CreateSchema(std::string& why) {
    std::string sql =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS shardrun_meta(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL,"
        "  type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')), value);"
        "INSERT OR IGNORE INTO shardrun_meta(key, value) VALUES ('format', '" + std::string(kFormat) + "'), ('version', '" +
        kVersion + "');"
        "PRAGMA application_id = " + std::to_string(kApplicationId) + ";"
        "COMMIT;";
    if (!Exec(db_, sql.c_str(), why)) {
      std::string ignored;
      Exec(db_, "ROLLBACK", ignored);
      return false;
    }
    return true;
  }

  // Every value of the file, with the held ones laid over them.
  bool LoadAll(std::string& why) {
    Statement st(db_, "SELECT key, type, value FROM prefs");
    if (!st) {
      why = sqlite3_errmsg(db_);
      return false;
    }
    std::map<std::string, Value> values;
    int r;
    while ((r = sqlite3_step(st.get())) == SQLITE_ROW) {
      sqlite3_stmt* s = st.get();
      std::string key(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_bytes(s, 0));
      std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      if (type == "int") {
        values[key] = static_cast<int>(sqlite3_column_int64(s, 2));
      } else if (type == "float") {
        values[key] = static_cast<float>(sqlite3_column_double(s, 2));
      } else {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
        values[key] = std::string(t ? t : "", sqlite3_column_bytes(s, 2));
      }
    }
    if (r != SQLITE_DONE) {
      why = sqlite3_errmsg(db_);
      return false;
    }
    if (pendingClear_) values.clear();
    for (const auto& [key, value] : pending_) {
      if (value)
        values[key] = *value;
      else
        values.erase(key);
    }
    cache_ = std::move(values);
    return true;
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  Statement upsert_, delete_;
  // Every value is also kept here: reads never touch the disk.
  std::map<std::string, Value> cache_;
  // Sets (a value) and deletions (none) not yet in the file, and a DeleteAll before them.
  std::map<std::string, std::optional<Value>> pending_;
  bool pendingClear_ = false;
  bool saving_ = true;
};

// path -> path.broken-N (N the first free number), with the files SQLite keeps beside it,
// so that a stale write-ahead log never replays into the fresh store. Empty on failure.
std::string MoveAside(const std::string& path, std::string& why) {
  for (int n = 1; n < 10000; ++n) {
    std::string to = path + ".broken-" + std::to_string(n);
    std::error_code ec;
    if (fs::exists(to, ec) || fs::exists(to + "-wal", ec)) continue;
    fs::rename(path, to, ec);
    if (ec) {
      why = ec.message();
      return {};
    }
    for (const char* side : {"-wal", "-shm", "-journal"}) {
      std::error_code e2;
      if (fs::exists(path + side, e2)) fs::rename(path + side, to + side, e2);
    }
    return to;
  }
  why = "too many broken stores beside it";
  return {};
}

}  // namespace

std::unique_ptr<Prefs> OpenSqlitePrefs(const std::string& path) {
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string why;
    auto p = std::make_unique<SqlitePrefs>(path);
    Fault f = p->Connect(why);
    if (f == Fault::None) return p;
    std::error_code e2;
    if (f == Fault::Unavailable || !fs::exists(path, e2)) {
      // Ours, or nothing there yet: a full disk, a lock or a read-only file takes no
      // progress away. Read what can be read and keep trying to write.
      p->ReadOnly();
      p->Hold(why);
      return p;
    }
    std::string moveWhy;
    std::string aside = MoveAside(path, moveWhy);
    if (aside.empty()) {
      Log::Error("preference store " + path + " is unusable (" + why + ") and cannot be moved aside (" + moveWhy +
                 "); it is left untouched and preferences last only until the game quits");
      return std::make_unique<MemoryPrefs>();
    }
    Log::Warn("preference store " + path + " is unusable (" + why + "); moved it to " + aside + " and started a fresh store");
  }
  Log::Error("preference store " + path + " cannot be started; preferences last only until the game quits");
  return std::make_unique<MemoryPrefs>();
}

std::string DefaultDataDir() {
#ifdef __EMSCRIPTEN__
  return "/prefs";  // the page mounts IndexedDB there before the game starts
#else
  // XDG says a relative value is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/shardrun";
  const char* home = std::getenv("HOME");
  std::string h = home && home[0] ? home : "";
  if (h.empty())
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  if (h.empty()) return "shardrun-data";
  return h + "/.local/share/shardrun";
#endif
}

}  // namespace sr
