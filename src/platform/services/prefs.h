// The preference store: typed int, float and string keys. A missing key reads as the caller's
// default. Every set is written through before it returns.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace sr {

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
};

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
  const std::map<std::string, Value>& values() const { return values_; }

 private:
  std::map<std::string, Value> values_;
};

// SQLite-backed store at `path` (WAL, one upsert per set). A file that cannot be opened or is
// not ours is moved aside to `path.broken-N`, logged, and a fresh store starts.
std::unique_ptr<Prefs> OpenSqlitePrefs(const std::string& path);
// $XDG_DATA_HOME/shardrun, else ~/.local/share/shardrun.
std::string DefaultDataDir();

}  // namespace sr
