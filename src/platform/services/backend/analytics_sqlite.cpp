// Analytics events kept in a SQLite file of their own (analytics.db beside prefs.db): one row
// per event, written as it is recorded, with bound parameters only.
//
// A file apart from the preference store: the store moves aside any file it does not fully
// recognise, so a shared file would tie the two openers' order and checks together, and a
// damaged store would carry the analytics away with it (or the reverse).
#include <sqlite3.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/services/analytics.h"
#include "platform/services/backend/sqlite_memory.h"
#include "platform/services/backend/store_file.h"
#include "platform/services/quote.h"
#include "platform/services/log.h"

namespace sr {
namespace {

// 'SRAN' in the file header.
constexpr int kApplicationId = 0x5352414E;

class SqliteAnalytics : public Analytics {
 public:
  static std::unique_ptr<SqliteAnalytics> Open(const std::string& path, std::string& why) {
    std::unique_ptr<SqliteAnalytics> a(new SqliteAnalytics(path));
    if (!a->Init(why)) return nullptr;
    return a;
  }
  ~SqliteAnalytics() override {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
  }

  void Record(const std::string& name, const AnalyticsValues& values) override {
    Analytics::Record(name, values);
    // Insertion order kept; a repeated key keeps its last value, as a dictionary does.
    nlohmann::ordered_json obj = nlohmann::ordered_json::object();
    for (const auto& [k, v] : values) obj[k] = v;
    // Bytes that are not UTF-8 become U+FFFD instead of failing the whole event.
    std::string json = obj.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    sqlite3_reset(insert_);
    sqlite3_bind_text(insert_, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert_, 2, json.data(), int(json.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert_) != SQLITE_DONE)
      Log::Error("analytics " + BareName(path_) + ": event " + QuoteName(name) + " not saved: " + sqlite3_errmsg(db_));
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
  }

 private:
  explicit SqliteAnalytics(std::string path) : path_(std::move(path)) {}

  bool Exec(const char* sql, std::string& why) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    why = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    return false;
  }

  // First column of the first row as an integer; false on error.
  bool QueryInt(const char* sql, long long& out, std::string& why) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
      why = sqlite3_errmsg(db_);
      return false;
    }
    int rc = sqlite3_step(s);
    out = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) why = sqlite3_errmsg(db_);
    sqlite3_finalize(s);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  }

  bool Init(std::string& why) {
    KeepSqliteMemory();
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    if (sqlite3_db_readonly(db_, "main") == 1) {
      why = "the file is read-only";
      return false;
    }
    // Nothing is written into a file that is neither empty nor ours: it is left as it is.
    long long tables = 0, appId = 0;
    if (!QueryInt("SELECT count(*) FROM sqlite_master", tables, why)) return false;
    if (!QueryInt("PRAGMA application_id", appId, why)) return false;
    if (tables > 0 && appId != kApplicationId) {
      why = "not a shardrun analytics file (application id " + std::to_string(appId) + ")";
      return false;
    }
    if (tables == 0 && appId != 0) {
      why = "an empty database of another program (application id " + std::to_string(appId) + ")";
      return false;
    }
    // A file made just now holds nothing to lose: it is laid out without waiting on the disk, as
    // the preference store is.
    if (!Exec(tables == 0 ? "PRAGMA synchronous = OFF" : "PRAGMA synchronous = NORMAL", why) ||
        !Exec("PRAGMA journal_mode = WAL", why))
      return false;
    // "values" is an SQL keyword: the column is always written quoted.
    std::string schema =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS analytics(id INTEGER PRIMARY KEY,"
        "  time TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),"
        "  name TEXT NOT NULL, \"values\" TEXT NOT NULL);"
        "PRAGMA application_id = " +
        std::to_string(kApplicationId) +
        ";"
        "COMMIT;";
    if (!Exec(schema.c_str(), why)) {
      std::string ignored;
      Exec("ROLLBACK", ignored);
      return false;
    }
    if (tables == 0 && !Exec("PRAGMA synchronous = NORMAL", why)) return false;
    if (sqlite3_prepare_v2(db_, "INSERT INTO analytics(name, \"values\") VALUES(?1, ?2)", -1, &insert_, nullptr) !=
        SQLITE_OK) {
      why = sqlite3_errmsg(db_);
      return false;
    }
    return true;
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

// Opens the file at the first event; every event goes through that store (which logs it) and is
// kept here too, so recorded() answers as before.
class AnalyticsOnFirstEvent : public Analytics {
 public:
  explicit AnalyticsOnFirstEvent(std::string path) : path_(std::move(path)) {}
  void Record(const std::string& name, const AnalyticsValues& values) override {
    if (!store_) store_ = OpenSqliteAnalytics(path_);
    store_->Record(name, values);
    recorded_.push_back({name, values});
  }

 private:
  std::string path_;
  std::unique_ptr<Analytics> store_;
};

}  // namespace

std::unique_ptr<Analytics> OpenSqliteAnalyticsOnFirstEvent(const std::string& path) {
  return std::make_unique<AnalyticsOnFirstEvent>(path);
}

std::unique_ptr<Analytics> OpenSqliteAnalytics(const std::string& path) {
  std::string why;
  // As private as the preference store beside it, and never a FIFO's blocking open.
  if (!MakePrivateFolder(std::filesystem::path(path).parent_path().string(), why) || !PrepareStoreFile(path, why)) {
    Log::Error("analytics " + BareName(path) + " cannot be used (" + why + "); events are kept in memory only");
    return std::make_unique<Analytics>();
  }
  if (auto a = SqliteAnalytics::Open(path, why)) return a;
  Log::Error("analytics " + BareName(path) + " cannot be used (" + why + "); events are kept in memory only");
  return std::make_unique<Analytics>();
}

}  // namespace sr
