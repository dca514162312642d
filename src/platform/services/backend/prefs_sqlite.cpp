// The preference store on SQLite: WAL (a rollback journal in the browser), one upsert per set,
// values kept with their type.
// A file we did not write (another program's database, garbage, a damaged store) is never
// written over: it is moved aside next to itself and a fresh store starts.
#include <sqlite3.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/services/quote.h"
#include "platform/services/backend/sqlite_memory.h"
#include "platform/services/backend/store_file.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFormat = "shardrun-prefs";
constexpr const char* kVersion = "1";
// 'SRPF' in the file header, so `file` and hex dumps tell what the file is.
constexpr int kApplicationId = 0x53525046;
// The prefs table exactly as this game makes it (SQLite keeps the text it was made with); a
// store of ours whose table reads otherwise was changed by hand and is rebuilt.
constexpr const char* kPrefsColumns =
    "key TEXT PRIMARY KEY NOT NULL,  type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')), value";
// Rows a typed getter cannot read: deleted by the next write (they are skipped, with a
// warning, when read).
constexpr const char* kDeleteBrokenRows =
    "DELETE FROM prefs WHERE typeof(key) <> 'text' OR type IS NULL OR NOT ("
    "(type = 'int' AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647) OR "
    "(type = 'float' AND typeof(value) IN ('real', 'integer')) OR (type = 'string' AND typeof(value) = 'text'))";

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

// Why a store could not be used: the file is not ours (moved aside), ours but with its table
// changed (rebuilt from its rows), or ours but not writable right now (kept, tried again).
enum class Fault { None, Foreign, Broken, Unavailable };

// A path as an SQLite URI (for the immutable open): every byte but the plain ones escaped.
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += char(c);
    } else {
      const char* hex = "0123456789ABCDEF";
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri + "?immutable=1";
}

// Printable form of a key from the file for a warning: it may hold anything.
std::string Shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
      const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
  }
  return "\"" + out + "\"";
}

Fault Classify(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Fault::Foreign : Fault::Unavailable;
}

class SqlitePrefs : public Prefs {
 public:
  using Value = std::variant<int, float, std::string>;

  explicit SqlitePrefs(std::string path) : path_(std::move(path)) {
    // A first finish sets keys the file has never held: their entries are made now.
    std::map<std::string, Value> made;
    for (size_t i = 0; i < kSpareEntries; ++i) made.try_emplace(std::to_string(i));
    cacheSpares_.reserve(kSpareEntries);
    pendingSpares_.reserve(kSpareEntries);
    while (!made.empty()) cacheSpares_.push_back(made.extract(made.begin()));
  }
  ~SqlitePrefs() override { Close(); }

  // Opens the file for writing and reads every value (the held ones win). On a fault the
  // store stays closed and `why` says what went wrong.
  Fault Connect(std::string& why) {
    Fault f = Init(why);
    if (f != Fault::None) Close();
    return f;
  }

  // A store that cannot be written is still read, so that the player's progress shows (and
  // no "create when missing" default is taken for a missing key). Empty when nothing could
  // be read; else how it was read.
  std::string ReadOnly() {
    // A FIFO in place of the file or its log would hold a read-only open for good.
    for (const char* side : {"", "-wal", "-shm"})
      if (!NotARegularFile(path_ + side).empty()) return {};
    std::error_code ec;
    if (!fs::exists(path_, ec)) return {};
    if (ReadFrom(path_, SQLITE_OPEN_READONLY)) return "read as it is";
    if (ReadCopy()) return "read from a copy";
    if (ReadFrom(FileUri(path_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI))
      return "read without its log: the values of its last checkpoint";
    return {};
  }

  int GetInt(const std::string& key, int def) override { return Get<int>(key, def); }
  float GetFloat(const std::string& key, float def) override { return Get<float>(key, def); }
  std::string GetString(const std::string& key, const std::string& def) override { return Get<std::string>(key, def); }
  void SetInt(const std::string& key, int v) override { Set(key, v); }
  void SetFloat(const std::string& key, float v) override { Set(key, v); }
  void SetString(const std::string& key, const std::string& v) override { Set(key, v); }
  bool HasKey(const std::string& key) override { return cache_.count(key) != 0; }
  int GetOrCreateInt(const std::string& key, int def) override {
    if (HasKey(key)) return GetInt(key, def);
    if (known_) {
      Set(key, def);
    } else {
      // Nothing of the file could be read: the key may be there. The default shows, and
      // the file's value takes its place once the store opens.
      cache_[key] = def;
    }
    return def;
  }
  void DeleteKey(const std::string& key) override {
    if (known_ && !cache_.count(key) && !pending_.count(key)) return;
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
      Log::Error("preference store " + BareName(path_) + ": batch not saved: the store cannot be written");
      return false;
    }
    std::string why;
    if (batch.durable() && !Exec(db_, "PRAGMA synchronous = FULL", why)) return Failed("batch not saved", why);
    bool ok = Exec(db_, "BEGIN IMMEDIATE", why);
    if (ok) ok = Repair(why);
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
    repair_ = false;
    Persisted();
    // The cache follows only once the whole batch is in the file.
    for (const auto& op : batch.ops()) {
      if (op.erase) cache_.erase(op.key);
      else cache_[op.key] = op.value;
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
      Log::Warn("preference store " + BareName(path_) + ": checkpoint failed: " + sqlite3_errmsg(db_));
  }
  bool saving() const override { return saving_; }
  bool SavePending() override {
    std::string why;
    if (!db_) {
      Fault f = Connect(why);
      if (f != Fault::None) return Failed("cannot open the store", why);
    }
    if (pending_.empty() && !pendingClear_) {
      Saved();  // opened again with nothing held: saving, and the player no longer told
      return true;
    }
    bool ok = Run(begin_, why);
    if (ok) ok = Repair(why);
    if (ok && pendingClear_) ok = Exec(db_, "DELETE FROM prefs", why);
    for (const auto& [key, value] : pending_) {
      if (!ok) break;
      ok = value ? Write(key, *value, why) : Erase(key, why);
    }
    if (ok) ok = Run(commit_, why);
    if (!ok) {
      std::string ignored;
      Exec(db_, "ROLLBACK", ignored);
      return Failed("cannot save " + std::to_string(pending_.size()) + " values", why);
    }
    // The written sets' entries are kept for the next ones, as many as there is room for.
    while (!pending_.empty()) {
      auto node = pending_.extract(pending_.begin());
      if (pendingSpares_.size() < pendingSpares_.capacity()) pendingSpares_.push_back(std::move(node));
    }
    pendingClear_ = false;
    repair_ = false;
    Persisted();
    Saved();
    return true;
  }

  // Opened, or held in memory since `why`; `read` says how the file's values were read.
  void Hold(const std::string& why, const std::string& read) {
    saving_ = false;
    Log::Error(
        "preference store " + BareName(path_) + " cannot be written (" + why + "); it is kept as it is (" +
        (read.empty() ? "nothing in it could be read: defaults stay in memory and are not written over it" : read) +
        "), and the values set now wait in memory until it can be written");
  }

  // The values read (for a rebuild).
  const std::map<std::string, Value>& values() const { return cache_; }
  size_t brokenRows() const { return warned_.size(); }

 private:
  template <class T>
  T Get(const std::string& key, const T& def) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return def;
    // A key stored with another type reads as the default, as in the memory store.
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return def;
  }

  // The map's entry for key, made from a kept spare when there is one.
  template <class Map>
  static typename Map::mapped_type& Entry(Map& map, std::vector<typename Map::node_type>& spares,
                                          const std::string& key) {
    auto it = map.find(key);
    if (it != map.end()) return it->second;
    if (spares.empty()) return map[key];
    auto node = std::move(spares.back());
    spares.pop_back();
    node.key() = key;
    node.mapped() = {};
    return map.insert(std::move(node)).position->second;
  }

  void Set(const std::string& key, const Value& v) {
    // A set that leaves the value as the game sees it writes nothing: the file holds it
    // already, it is held already, or it is a default shown while the file could not be read
    // (which must not reach the file).
    auto it = cache_.find(key);
    if (it != cache_.end() && it->second == v) return;
    Entry(cache_, cacheSpares_, key) = v;
    Entry(pending_, pendingSpares_, key) = v;
    Retry();
  }

  // A set goes through at once while the store takes writes. Once it has failed, sets only
  // join the held ones; SavePending (every few seconds, and before each batch) tries again.
  void Retry() {
    if (saving_) SavePending();
  }

  bool Failed(const std::string& what, const std::string& why) {
    if (saving_)
      Log::Error("preference store " + BareName(path_) + ": " + what + " (" + why +
                 "); the values stay in memory and are written when the store can take them");
    saving_ = false;
    return false;
  }
  void Saved() {
    if (!saving_) Log::Info("preference store " + BareName(path_) + ": saving again; the held values are written");
    saving_ = true;
  }

  void Close() {
    upsert_ = Statement();
    delete_ = Statement();
    begin_ = Statement();
    commit_ = Statement();
    sqlite3_close(db_);
    db_ = nullptr;
  }

  // Inside a write: the rows that could not be read go.
  bool Repair(std::string& why) { return !repair_ || Exec(db_, kDeleteBrokenRows, why); }

  // One of the kept statements without arguments (the transaction's start and end).
  bool Run(const Statement& st, std::string& why) {
    sqlite3_stmt* s = st.get();
    sqlite3_reset(s);
    bool ok = sqlite3_step(s) == SQLITE_DONE;
    if (!ok) why = sqlite3_errmsg(db_);
    sqlite3_reset(s);
    return ok;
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

  // Reads every value of the file at `name` through a connection of its own; false when it
  // cannot be read or is not a store of ours.
  bool ReadFrom(const std::string& name, int flags) {
    KeepSqliteMemory();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close(db);
      return false;
    }
    std::swap(db, db_);
    std::string format, why;
    bool ok = QueryText(db_, "SELECT value FROM shardrun_meta WHERE key = 'format'", format, why) &&
              format == kFormat && LoadAll(why);
    Close();
    db_ = db;
    return ok;
  }

  // A write-ahead-log store cannot be read where its -shm cannot be made or is held in
  // exclusive mode; a private copy of the file and its log can, and the log's committed
  // sets are in it (an immutable open of the file itself would miss them).
  bool ReadCopy() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) return false;
    std::string dir = (tmp / "shardrun-prefs-XXXXXX").string();
    if (!mkdtemp(dir.data())) return false;
    bool ok = false;
    std::string copy = dir + "/prefs.db";
    if (fs::copy_file(path_, copy, ec)) {
      std::error_code e2;
      if (fs::is_regular_file(path_ + "-wal", e2)) fs::copy_file(path_ + "-wal", copy + "-wal", e2);
      ok = ReadFrom(copy, SQLITE_OPEN_READWRITE);
    }
    fs::remove_all(dir, ec);
    return ok;
  }

  Fault Init(std::string& why) {
    if (!PrepareStoreFile(path_, why)) return Fault::Unavailable;
    KeepSqliteMemory();
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      return Classify(rc);
    }
    // No waiting on a lock: the store is used on the game thread, and a held lock would cost
    // every try its whole timeout. A busy store is simply tried again later.
    sqlite3_busy_timeout(db_, 0);
    if (sqlite3_db_readonly(db_, "main") == 1) return Unavailable(why, "the file is read-only");
    // Reading the table list is the first touch of the file: garbage fails here.
    std::string tables;
    std::string prefsSql;
    bool hasPrefs = false;
    {
      Statement st(db_, "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name");
      if (!st) return Here(why);
      int r;
      while ((r = sqlite3_step(st.get())) == SQLITE_ROW) {
        auto* n = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
        std::string name = n ? n : "";
        tables += (tables.empty() ? "" : ", ") + name;
        if (name == "prefs") {
          hasPrefs = true;
          auto* q = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
          prefsSql = q ? q : "";
        }
      }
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
      if (!hasPrefs) {
        why = "its prefs table is missing";
        return Fault::Broken;
      }
      if (prefsSql != std::string("CREATE TABLE prefs(") + kPrefsColumns + ")") {
        why = "its prefs table is not as the game makes it";
        return Fault::Broken;
      }
    }
    // A store made just now holds nothing to lose: it is laid out without waiting on the disk
    // (a dozen syncs of a first start). Should the machine stop before it reaches the disk, the
    // next start finds an empty store, or one that is not readable and is moved aside.
    if (tables.empty() && !Exec(db_, "PRAGMA synchronous = OFF", why)) return Here(why);
    std::string mode;
    if (!QueryText(db_, (std::string("PRAGMA journal_mode = ") + kJournalMode).c_str(), mode, why)) return Here(why);
    if (mode != kJournalMode)
      Log::Warn("preference store " + BareName(path_) + ": journal mode is " + mode + ", not " + kJournalMode);
    if (tables.empty() && !CreateSchema(why))
      return Classify(sqlite3_extended_errcode(db_)) == Fault::Foreign ? Fault::Foreign : Fault::Unavailable;
    if (!Exec(db_, "PRAGMA synchronous = NORMAL", why)) return Here(why);
    if (!LoadAll(why)) return Here(why);
    upsert_ = Statement(db_,
                        "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
    delete_ = Statement(db_, "DELETE FROM prefs WHERE key = ?1");
    begin_ = Statement(db_, "BEGIN IMMEDIATE");
    commit_ = Statement(db_, "COMMIT");
    if (!upsert_ || !delete_ || !begin_ || !commit_) return Here(why);
    return Fault::None;
  }

  bool CreateSchema(std::string& why) {
    std::string sql =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS shardrun_meta(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS prefs(" +
        std::string(kPrefsColumns) +
        ");"
        "INSERT OR IGNORE INTO shardrun_meta(key, value) VALUES ('format', '" +
        std::string(kFormat) + "'), ('version', '" + kVersion +
        "');"
        "PRAGMA application_id = " +
        std::to_string(kApplicationId) +
        ";"
        "COMMIT;";
    if (!Exec(db_, sql.c_str(), why)) {
      std::string ignored;
      Exec(db_, "ROLLBACK", ignored);
      return false;
    }
    return true;
  }

  // One row of the file as a value; false (and `what` says why) for a row no getter can read.
  static bool RowValue(sqlite3_stmt* s, std::string& key, Value& value, std::string& what) {
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) {
      what = sqlite3_column_type(s, 0) == SQLITE_NULL ? "a row without a key" : "a row whose key is not text";
      return false;
    }
    key.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_bytes(s, 0));
    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    std::string type = t ? t : "";
    int vt = sqlite3_column_type(s, 2);
    if (type == "int" && vt == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(s, 2);
      if (v >= INT_MIN && v <= INT_MAX) {
        value = static_cast<int>(v);
        return true;
      }
    } else if (type == "float" && (vt == SQLITE_FLOAT || vt == SQLITE_INTEGER)) {
      value = static_cast<float>(sqlite3_column_double(s, 2));
      return true;
    } else if (type == "string" && vt == SQLITE_TEXT) {
      value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)), sqlite3_column_bytes(s, 2));
      return true;
    }
    static const char* kTypes[] = {"?", "an integer", "a real", "a text", "a blob", "a NULL"};
    what = "key " + Shown(key) + ": " + (t ? "type " + Shown(type) : std::string("no type")) + " with " +
           kTypes[vt >= 1 && vt <= 5 ? vt : 0] + " value";
    if (type == "int" && vt == SQLITE_INTEGER) what += " out of range";
    return false;
  }

  // Every value of the file, with the held ones laid over them. A row that cannot be read
  // is skipped with one warning, and goes at the next write.
  bool LoadAll(std::string& why) {
    Statement st(db_, "SELECT key, type, value FROM prefs");
    if (!st) {
      why = sqlite3_errmsg(db_);
      return false;
    }
    std::map<std::string, Value> values;
    int r;
    bool broken = false;
    while ((r = sqlite3_step(st.get())) == SQLITE_ROW) {
      std::string key, what;
      Value v;
      if (RowValue(st.get(), key, v, what)) {
        values[key] = std::move(v);
        continue;
      }
      broken = true;
      if (warned_.insert(what).second)
        Log::Warn("preference store " + BareName(path_) + ": " + what + " skipped; it is removed at the next write");
    }
    if (r != SQLITE_DONE) {
      why = sqlite3_errmsg(db_);
      return false;
    }
    repair_ = broken;
    if (pendingClear_) values.clear();
    for (const auto& [key, value] : pending_) {
      if (value) values[key] = *value;
      else values.erase(key);
    }
    cache_ = std::move(values);
    known_ = true;
    return true;
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  // Kept prepared with the connection: a set (a finish's stars) parses no SQL.
  Statement upsert_, delete_, begin_, commit_;
  // Every value is also kept here: reads never touch the disk.
  std::map<std::string, Value> cache_;
  // Sets (a value) and deletions (none) not yet in the file, and a DeleteAll before them.
  std::map<std::string, std::optional<Value>> pending_;
  // Entries kept for keys set during play (Entry): a set then takes no memory.
  static constexpr size_t kSpareEntries = 16;
  std::vector<std::map<std::string, Value>::node_type> cacheSpares_;
  std::vector<std::map<std::string, std::optional<Value>>::node_type> pendingSpares_;
  bool pendingClear_ = false;
  bool saving_ = true;
  // The file's values have been read (the cache is the file with the held sets over it).
  // Until then, defaults the game creates stay in memory.
  bool known_ = false;
  // Rows were skipped at the last read: the next write deletes them.
  bool repair_ = false;
  std::set<std::string> warned_;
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

// A store of ours whose table was changed: a new file is made beside it from the rows that
// can be read, and only once that is on the disk is the old one moved aside and the new one
// put in its place. A stop in between leaves the old file where it was.
bool Rebuild(const std::string& path, const std::string& why) {
  SqlitePrefs old(path);
  std::string read = old.ReadOnly();
  std::string fresh = path + ".rebuilding";
  std::error_code ec;
  for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(fresh + side, ec);
  {
    SqlitePrefs next(fresh);
    std::string nwhy;
    if (next.Connect(nwhy) != Fault::None) {
      Log::Error("preference store " + BareName(path) + " is broken (" + why + ") and cannot be rebuilt (" + nwhy +
                 ")");
      return false;
    }
    PrefsBatch rows;
    for (const auto& [key, value] : old.values()) {
      if (auto* i = std::get_if<int>(&value)) rows.SetInt(key, *i);
      else if (auto* f = std::get_if<float>(&value)) rows.SetFloat(key, *f);
      else rows.SetString(key, std::get<std::string>(value));
    }
    if (!next.Commit(rows.Durable())) {
      Log::Error("preference store " + BareName(path) + " is broken (" + why + ") and cannot be rebuilt");
      return false;
    }
    next.Checkpoint();
  }
  std::string moveWhy;
  std::string aside = MoveAside(path, moveWhy);
  if (aside.empty()) {
    Log::Error("preference store " + BareName(path) + " is broken (" + why + ") and cannot be moved aside (" + moveWhy +
               ")");
    for (const char* side : {"", "-wal", "-shm"}) fs::remove(fresh + side, ec);
    return false;
  }
  fs::rename(fresh, path, ec);
  if (ec) {
    Log::Error("preference store " + BareName(path) + ": the rebuilt store cannot take its place (" + ec.message() +
               ")");
    return false;
  }
  Log::Warn("preference store " + BareName(path) + " is broken (" + why + "); rebuilt it from its " +
            std::to_string(old.values().size()) + " readable rows" + (read.empty() ? " (none could be read)" : "") +
            ", the old file is kept as " + aside);
  return true;
}

}  // namespace

std::unique_ptr<Prefs> OpenSqlitePrefs(const std::string& path) {
  fs::path parent = fs::path(path).parent_path();
  std::string folderWhy;
  if (!MakePrivateFolder(parent.string(), folderWhy))
    Log::Error("preference store " + BareName(path) + ": " + folderWhy);
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string why;
    auto p = std::make_unique<SqlitePrefs>(path);
    Fault f = p->Connect(why);
    if (f == Fault::None) return p;
    std::error_code e2;
    if (f == Fault::Unavailable || !fs::exists(path, e2)) {
      // Ours, or nothing there yet: a full disk, a lock or a read-only file takes no
      // progress away. Read what can be read and keep trying to write.
      std::string read = p->ReadOnly();
      p->Hold(why, read);
      return p;
    }
    if (f == Fault::Broken) {
      if (Rebuild(path, why)) continue;
      std::string read = p->ReadOnly();
      p->Hold(why, read);
      return p;
    }
    std::string moveWhy;
    std::string aside = MoveAside(path, moveWhy);
    if (aside.empty()) {
      Log::Error("preference store " + BareName(path) + " is unusable (" + why + ") and cannot be moved aside (" +
                 moveWhy + "); it is left untouched and preferences last only until the game quits");
      return std::make_unique<MemoryPrefs>();
    }
    Log::Warn("preference store " + BareName(path) + " is unusable (" + why + "); moved it to " + BareName(aside) +
              " and started a fresh store");
  }
  Log::Error("preference store " + BareName(path) + " cannot be started; preferences last only until the game quits");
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
