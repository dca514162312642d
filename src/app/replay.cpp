// Tap recordings and their replay. A tap is kept as the number of physics steps that had run
// when it landed and its normalised screen point; the replay hands it to the world right
// before the next step, so it meets the same game state at any frame rate. Taps made while
// the game is frozen (time scale 0: no steps run) are handed over at the next frame instead.
//
// File: a header line "shardrun-replay 1", then one "STEP X Y" line per tap.
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <deque>
#include <memory>
#include <sstream>
#include <string>

#include "app/app.h"
#include "platform/services/quote.h"
#include "platform/services/regular_file.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr {

namespace {

constexpr const char* kHeader = "shardrun-replay 1";
// Far more taps than any session makes (a line is about 25 bytes); a larger file is refused
// before a byte of it is read.
constexpr std::uint64_t kMaxReplayBytes = 64u << 20;

struct RecordedTap {
  uint64_t step;
  Vec2 point;
};

}  // namespace

bool CanRecordTo(const std::string& path, std::string& error) {
  // Looked at, not started: a run that fails to start leaves an earlier recording as it was.
  struct stat st;
  bool existed = ::stat(path.c_str(), &st) == 0;
  if (!RegularFile::OpenToWrite(path, error, /*empty=*/false).ok()) return false;
  if (!existed) ::unlink(path.c_str());
  return true;
}

void InstallRecorder(World& world, const std::string& path) {
  std::string error;
  auto out = std::make_shared<RegularFile>(RegularFile::OpenToWrite(path, error));
  std::string header = std::string(kHeader) + "\n";
  if (!out->ok() || !out->WriteAll(header.data(), header.size())) {
    Log::Error("replay: " + (error.empty() ? BareName(path) + ": cannot write the file" : error) +
               "; this session is not recorded");
    return;
  }
  auto previous = world.onTapPoint;
  auto failed = std::make_shared<bool>(false);
  world.onTapPoint = [out, previous, path, failed](World& w, Vec2 p) {
    if (previous) previous(w, p);
    char line[96];
    // %.9g reads back as the same float.
    int n = std::snprintf(line, sizeof line, "%llu %.9g %.9g\n",
                          static_cast<unsigned long long>(w.time().fixedStepCount), double(p.x), double(p.y));
    // Written straight through per tap, so a session that ends abruptly still replays up to
    // its last tap.
    if (!out->WriteAll(line, size_t(n)) && !*failed) {
      *failed = true;
      Log::Error("replay: writing " + QuoteName(path) + " failed");
    }
  };
}

bool InstallReplay(World& world, const std::string& path, std::string& error) {
  const std::string where = "replay file " + QuoteName(path);
  std::string text, why;
  RegularFile file = RegularFile::OpenToRead(path, why);
  if (!file.ok() || !file.ReadAll(path, kMaxReplayBytes, text, why)) {
    error = "replay: " + why;
    return false;
  }
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) {
    error = where + ": line 1: expected " + QuoteName(kHeader);
    return false;
  }
  auto taps = std::make_shared<std::deque<RecordedTap>>();
  int lineNo = 1;
  uint64_t lastStep = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string stepText;
    float x = 0.f, y = 0.f;
    std::string rest;
    if (!(fields >> stepText >> x >> y) || (fields >> rest)) {
      error = where + ": line " + std::to_string(lineNo) + ": expected STEP X Y";
      return false;
    }
    // Read by hand: a stream takes "-5" for an unsigned number and wraps it.
    uint64_t step = 0;
    auto [end, ec] = std::from_chars(stepText.data(), stepText.data() + stepText.size(), step);
    if (ec != std::errc() || end != stepText.data() + stepText.size()) {
      error = where + ": line " + std::to_string(lineNo) + ": step " + QuoteName(stepText) +
              " is not a step count (a whole number from 0 to 18446744073709551615)";
      return false;
    }
    if (!(x >= 0.f && x <= 1.f && y >= 0.f && y <= 1.f)) {
      error = where + ": line " + std::to_string(lineNo) + ": point outside the screen (0..1)";
      return false;
    }
    if (step < lastStep) {
      error = where + ": line " + std::to_string(lineNo) + ": steps must not go back";
      return false;
    }
    lastStep = step;
    taps->push_back({step, Vec2(x, y)});
  }

  auto previousBefore = world.onBeforeFixedStep;
  world.onBeforeFixedStep = [taps, previousBefore](World& w) {
    if (previousBefore) previousBefore(w);
    while (!taps->empty() && taps->front().step <= w.time().fixedStepCount) {
      w.input().taps.push_back(taps->front().point);
      taps->pop_front();
    }
  };
  auto previousInput = world.onInput;
  world.onInput = [taps, previousInput](World& w) {
    if (previousInput) previousInput(w);
    // Frozen: no step will come to carry the tap (the continue button itself, say).
    if (w.time().timeScale > 0.f) return;
    while (!taps->empty() && taps->front().step <= w.time().fixedStepCount) {
      w.input().taps.push_back(taps->front().point);
      taps->pop_front();
    }
  };
  return true;
}

}  // namespace sr
