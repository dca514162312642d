// The command line: the game in a window, a headless run, a screenshot, or scene checks.
#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "app/app.h"
#include "app/asset_roots.h"
#include "app/frame_loop.h"
#include "platform/core/texts.h"
#include "platform/services/quote.h"
#include "platform/services/log.h"

namespace {
// Long enough for any run, short enough that the frame count stays exact.
constexpr double kMaxSeconds = 1e6;

// Finite, above 0 and at most kMaxSeconds; CLI11's PositiveNumber lets NaN through.
struct SecondsValidator : public CLI::Validator {
  SecondsValidator() {
    name_ = "SECONDS";
    func_ = [](std::string& text) -> std::string {
      char* end = nullptr;
      double v = std::strtod(text.c_str(), &end);
      if (text.empty() || !end || *end != '\0' || !std::isfinite(v) || v <= 0.0 || v > kMaxSeconds)
        return sr::QuoteName(text) + " is not a number of seconds above 0 and at most 1e6";
      return {};
    };
  }
};

// A whole number from 0 to 2^64-1 as written: CLI11 would wrap "-1" and numbers past 2^64.
struct SeedValidator : public CLI::Validator {
  SeedValidator() {
    name_ = "SEED";
    func_ = [](std::string& text) -> std::string {
      uint64_t v = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return sr::QuoteName(text) + " is not a seed (a whole number from 0 to 18446744073709551615)";
      return {};
    };
  }
};

// A number written whole and lying in [lo, hi]; CLI11's Range lets NaN through (every
// comparison with it is false). `what` names it in the refusal: "a frame rate from 1 to 1000".
std::function<std::string(const std::string&)> NumberIn(double lo, double hi, std::string what) {
  return [lo, hi, what](const std::string& text) -> std::string {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= lo && v <= hi)) return sr::QuoteName(text) + " is not " + what;
    return {};
  };
}

// "WxH", each side a whole number from 1 to 16384.
struct SizeValidator : public CLI::Validator {
  SizeValidator() {
    name_ = "WxH";
    func_ = [](std::string& text) -> std::string {
      int w = 0, h = 0;
      if (!sr::ParseSize(text, w, h)) return sr::QuoteName(text) + " is not a size WxH (whole numbers from 1 to 16384)";
      return {};
    };
  }
};

// A file the game reads: a regular one. CLI11's ExistingFile takes a FIFO or a device, whose
// read would wait for a writer or never end; stat looks without opening.
struct RegularFileValidator : public CLI::Validator {
  RegularFileValidator() {
    name_ = "FILE";
    func_ = [](std::string& path) -> std::string {
      struct stat st;
      if (::stat(path.c_str(), &st) != 0) return sr::QuoteName(path) + ": no such file";
      if (!S_ISREG(st.st_mode)) return sr::QuoteName(path) + ": not a regular file";
      return {};
    };
  }
};

// CLI11's own messages carry the words of the command line as they were typed.
std::string FailureMessage(const CLI::App*, const CLI::Error& e) {
  return sr::EscapeText(e.what()) + "\nRun with --help for more information.\n";
}
}  // namespace

int main(int argc, char** argv) {
  sr::Options opt;
  CLI::App app{"shardrun: fly through rooms of glass, tap to shatter what stands in the way."};
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.failure_message(FailureMessage);
  app.add_option("--scene", opt.scene, "Start from the named scene (default: the first of the build list)");
  app.add_flag("--headless", opt.headless, "No window, no sound; print one JSON line with the run's result at the end");
  app.add_flag("--autopilot", opt.autopilot, "The game plays itself by tapping screen points");
  double seconds = 0.0;
  auto* secondsOpt =
      app.add_option("--seconds", seconds,
                     "Stop after this many unscaled seconds (simulated in headless and screenshot runs, "
                     "wall-clock in a window; pauses and time scale 0 count too); one frame or more, at most 1e6")
          ->check(SecondsValidator());
  app.add_option("--seed", opt.seed, "Seed of the game's random generator, 0 to 18446744073709551615")
      ->check(SeedValidator());
  app.add_flag("--offline", opt.offline, "Report no network to the game");
  app.add_option("--data-dir", opt.dataDir, "Folder of the preference store (default: $XDG_DATA_HOME/shardrun)");
  app.add_option("--screenshot", opt.screenshot, "Render, save a PNG picture to this file and exit");
  app.add_option("--record", opt.record, "Record every tap to this file");
  app.add_option("--replay", opt.replay, "Replay the taps recorded in this file")->check(RegularFileValidator());
  app.add_option("--asset-dir", opt.assetDir, "Folder holding the game's assets (default: found by itself)")
      ->check(CLI::ExistingDirectory);
  app.add_flag("--watch", opt.watch,
               "In a window: reload the scene when its file, a piece or its course description is saved");

  app.add_option("--fps", opt.fps, "Frames per second of headless and screenshot runs (default 60)")
      ->check(NumberIn(1.0, 1000.0, "a frame rate from 1 to 1000"));
  app.add_option("--log", opt.logFile, "Write every log line, all levels, to this file");
  app.add_option("--press", opt.presses,
                 "NAME@S: press the button on the object with that id or name at S unscaled seconds, "
                 "as a tap on its centre (refused, with a warning, when that is off screen or covered); "
                 "back@S presses the back key; repeatable");
  app.add_option("--answer", opt.answer,
                 "Answer every dialog that opens by pressing the button with this label, or 'dismiss'");
  app.add_option("--ads", opt.adsFile, "Settings of the local ad networks (default: assets/ads/networks.json)")
      ->check(RegularFileValidator());
  std::string size;
  app.add_option("--size", size,
                 "WxH: the screen in points of headless and screenshot runs (default 1280x720), or the first "
                 "window's size; the drawable is that times --pixel-ratio")
      ->check(SizeValidator());
  app.add_option("--pixel-ratio", opt.pixelRatio, "Drawable pixels per point, from 0.5 to 4 (default 1)")
      ->check(NumberIn(0.5, 4.0, "a pixel ratio from 0.5 to 4"));
  app.add_option("--max-fps", opt.maxFps,
                 "Frames per second a window run draws at most, from 1 to 1000 (default: the display's rate)")
      ->check(NumberIn(1.0, 1000.0, "a frame rate from 1 to 1000"));
  app.add_option("--gamepad-script", opt.gamepadScript,
                 "FILE: a gamepad's stick and buttons by time, one event a line: 'SECONDS stick X Y' (-1..1, y "
                 "down), 'SECONDS press BUTTON', 'SECONDS hold DIRECTION', 'SECONDS release DIRECTION'; buttons a b "
                 "start up down left right next previous; '#' starts a comment")
      ->check(RegularFileValidator());
  int aimAssist = 1;
  auto* aimAssistOpt = app.add_option("--aim-assist", aimAssist,
                                      "0|1: aim assist off or on for this run, whatever the player's setting says")
                           ->check(CLI::IsMember({0, 1}));
  app.add_option("--lang", opt.language,
                 "CODE: the language of this run's texts, one of en, de, fr, es, pt-BR, it, ru (default: the "
                 "one chosen in the settings, else the system's); nothing is stored")
      ->check([](const std::string& code) -> std::string {
        if (sr::IsLanguageCode(code)) return {};
        return sr::QuoteName(code) + " is not a language of the game (en, de, fr, es, pt-BR, it, ru)";
      });
  app.add_option("--text-size", opt.textSize,
                 "N: every text of this run at N per cent, 100, 125 or 150 (default: the one chosen in the "
                 "settings); nothing is stored")
      ->check([](const std::string& text) -> std::string {
        if (text == "100" || text == "125" || text == "150") return {};
        return sr::QuoteName(text) + " is not a text size (100, 125 or 150)";
      });
  bool version = false;
  app.add_flag("--version", version, "Print the version and exit");

  auto* validate = app.add_subcommand("validate",
                                      "Check scene files and folders; one line per problem, exit 1 if any. A scene "
                                      "file holds at most 64 MB, 64 levels of nesting and 256 levels of parents; "
                                      "its numbers are finite and within -1e6..1e6");
  std::vector<std::string> paths;
  validate->add_option("PATH", paths, "Scene files or folders (default: the scenes of the asset folder)");
  // Here too, so that it may follow the word validate: the pieces and assets the scenes name
  // are looked for where the game would look for them.
  validate->add_option("--asset-dir", opt.assetDir, "Folder holding the game's assets (default: found by itself)")
      ->check(CLI::ExistingDirectory);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help is a "parse error" too, with exit code 0.
    int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  }
  if (secondsOpt->count() > 0) {
    // A run shorter than a frame would run none and report a start as a result.
    if (seconds * double(opt.fps) < 1.0 - 1e-6) {
      std::fprintf(stderr, "shardrun: --seconds: %s is less than one frame (1/%g s at --fps %g)\n",
                   sr::QuoteName(secondsOpt->as<std::string>()).c_str(), double(opt.fps), double(opt.fps));
      return 2;
    }
    opt.seconds = float(seconds);
  }
  if (aimAssistOpt->count() > 0) opt.aimAssist = aimAssist;
  if (!opt.gamepadScript.empty()) {
    // A bad line is refused before the run, naming the file and the line.
    std::vector<sr::PadEvent> events;
    std::string error;
    if (!sr::ReadGamepadScript(opt.gamepadScript, events, error)) {
      std::fprintf(stderr, "shardrun: %s\n", error.c_str());
      return 2;
    }
  }
  if (!size.empty()) sr::ParseSize(size, opt.width, opt.height);
  {
    int w = 0, h = 0;
    sr::DrawableSize(opt, w, h);
    if (w > 16384 || h > 16384) {
      std::fprintf(stderr, "shardrun: --size %dx%d at --pixel-ratio %g makes a drawable of %dx%d, past 16384 pixels\n",
                   opt.width, opt.height, double(opt.pixelRatio), w, h);
      return 2;
    }
  }
  if (version) {
    std::printf("shardrun %s\n", sr::GameVersion());
    return 0;
  }
  for (const auto& p : opt.presses) {
    sr::ScriptedPress sp;
    std::string error;
    if (!sr::ParsePress(p, sp, error)) {
      std::fprintf(stderr, "shardrun: %s\n", error.c_str());
      return 2;
    }
  }
  // Refused before the run, not found out at the first tap.
  if (!opt.record.empty()) {
    std::string error;
    if (!sr::CanRecordTo(opt.record, error)) {
      std::fprintf(stderr, "shardrun: --record: %s\n", error.c_str());
      return 2;
    }
  }
  if (!opt.logFile.empty()) {
    std::string error;
    if (!sr::Log::ToFile(opt.logFile, error)) {
      std::fprintf(stderr, "shardrun: %s\n", error.c_str());
      return 2;
    }
  }

  if (validate->parsed()) return sr::RunValidate(paths, opt.assetDir);
  if (opt.watch && (opt.headless || !opt.screenshot.empty())) {
    std::fprintf(stderr, "shardrun: --watch: needs a window (not with --headless or --screenshot)\n");
    return 2;
  }
  // Without its assets the game has nothing to show: say where it looked, before a window or
  // a sound output opens.
  if (std::string error; !sr::SetUpAssetRoots(opt.assetDir, error)) {
    std::fprintf(stderr, "shardrun: %s\n", error.c_str());
    return 1;
  }
  if (!opt.screenshot.empty()) return sr::RunScreenshot(opt);
  if (opt.headless) return sr::RunHeadless(opt);
  return sr::RunWindow(opt);
}
