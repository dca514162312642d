// The debug log: spdlog to stderr, plus any live LogCapture (tests read component log lines).
#include "platform/services/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>

#include "platform/services/regular_file.h"

namespace sr {
namespace {
// The game logs from its main thread; start-up may load a scene on a second thread while the
// window opens, so writes are serialised.
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> c;
  return c;
}
// The console speaks at its own level; a log file, when one is set, takes every line.
std::shared_ptr<spdlog::sinks::stderr_color_sink_mt>& Console() {
  static auto c = [] {
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    sink->set_level(spdlog::level::info);
    return sink;
  }();
  return c;
}
std::shared_ptr<spdlog::logger>& Logger() {
  static std::shared_ptr<spdlog::logger> l = [] {
    auto lg = std::make_shared<spdlog::logger>("shardrun", Console());
    lg->set_pattern("[%l] %v");
    lg->set_level(spdlog::level::debug);
    return lg;
  }();
  return l;
}
LogLevel& MinLevel() {
  static LogLevel l = LogLevel::Debug;
  return l;
}
// The log file, opened by us so that only a regular file is taken (a FIFO would hold the
// game at its first line). Each line goes to the file as it is written: a run that is
// killed keeps what it logged.
class FileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit FileSink(RegularFile file) : file_(std::move(file)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    file_.WriteAll(line.data(), line.size());
  }
  void flush_() override {}

 private:
  RegularFile file_;
};

spdlog::level::level_enum ToSpd(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warn: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}
}  // namespace

namespace Log {
void Write(LogLevel level, const std::string& line) {
  if (level < MinLevel()) return;
  std::lock_guard<std::mutex> lock(LogMutex());
  for (LogCapture* c : Captures()) c->lines_.push_back(line);
  Logger()->log(ToSpd(level), "{}", line);
}
void SetLevel(LogLevel min) { MinLevel() = min; }
void SetConsoleLevel(LogLevel min) { Console()->set_level(ToSpd(min)); }
bool ToFile(const std::string& path, std::string& error) {
  std::string why;
  RegularFile file = RegularFile::OpenToWrite(path, why);
  if (!file.ok()) {
    error = "cannot write the log file: " + why;
    return false;
  }
  std::lock_guard<std::mutex> lock(LogMutex());
  auto sink = std::make_shared<FileSink>(std::move(file));
  sink->set_level(spdlog::level::debug);
  sink->set_pattern("[%l] %v");
  Logger()->sinks().push_back(sink);
  return true;
}
}  // namespace Log

LogCapture::LogCapture() {
  std::lock_guard<std::mutex> lock(LogMutex());
  Captures().push_back(this);
}
LogCapture::~LogCapture() {
  std::lock_guard<std::mutex> lock(LogMutex());
  auto& c = Captures();
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}
bool LogCapture::Contains(const std::string& fragment) const {
  for (const auto& l : lines_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace sr
