// Analytics: custom events with named integer values. Every event goes to the debug log; the
// game's own store keeps them in a table of the data folder's SQLite file.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sr {

using AnalyticsValues = std::vector<std::pair<std::string, int>>;

struct AnalyticsEvent {
  std::string name;
  AnalyticsValues values;
};

class Analytics {
 public:
  virtual ~Analytics() = default;
  // Logs the event (one debug line) and keeps it.
  virtual void Record(const std::string& name, const AnalyticsValues& values);
  // What was recorded through this object, oldest first (tests, the debug overlay).
  const std::vector<AnalyticsEvent>& recorded() const { return recorded_; }

 protected:
  std::vector<AnalyticsEvent> recorded_;
};

// Events also written to the table "analytics" (time, name, values as JSON text) of the SQLite
// file at `path`. A file that cannot be opened leaves a log line and an in-memory recorder.
std::unique_ptr<Analytics> OpenSqliteAnalytics(const std::string& path);
// The same, with the file opened (or made) at the first event instead of now: most runs record
// none, and a start need not wait on the file. A file that cannot be used is logged then.
std::unique_ptr<Analytics> OpenSqliteAnalyticsOnFirstEvent(const std::string& path);

}  // namespace sr
