// Analytics events kept in memory and written to the debug log.
#include "platform/services/analytics.h"

#include "platform/services/log.h"

namespace sr {

void Analytics::Record(const std::string& name, const AnalyticsValues& values) {
  std::string line = "analytics: " + name;
  for (const auto& [k, v] : values) line += " [" + k + "=" + std::to_string(v) + "]";
  Log::Debug(line);
  recorded_.push_back({name, values});
}

}  // namespace sr
