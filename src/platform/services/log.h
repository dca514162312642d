// The engine's debug log (spdlog behind it). Tests capture lines through a LogCapture.
#pragma once
#include <string>
#include <vector>

namespace sr {

enum class LogLevel { Debug, Info, Warn, Error };

namespace Log {
void Write(LogLevel level, const std::string& line);
inline void Debug(const std::string& l) { Write(LogLevel::Debug, l); }
inline void Info(const std::string& l) { Write(LogLevel::Info, l); }
inline void Warn(const std::string& l) { Write(LogLevel::Warn, l); }
inline void Error(const std::string& l) { Write(LogLevel::Error, l); }
void SetLevel(LogLevel min);
// Quiet: only warnings and errors reach the console (headless runs print one JSON line).
void SetConsoleLevel(LogLevel min);
// Also writes every line, all levels, to this file (replaced). False with `error` when the
// file cannot be opened.
bool ToFile(const std::string& path, std::string& error);
}  // namespace Log

// While alive, every line written is also kept here (all levels).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::vector<std::string>& lines() const { return lines_; }
  bool Contains(const std::string& fragment) const;
  void Clear() { lines_.clear(); }

 private:
  friend void Log::Write(LogLevel, const std::string&);
  std::vector<std::string> lines_;
};

}  // namespace sr
