// The command line: the game in a window, a headless run, a screenshot, or scene checks.
#include <CLI/CLI.hpp>

#include "app/app.h"

int main(int argc, char** argv) {
  sr::Options opt;
  CLI::App app{"shardrun: fly through rooms of glass, tap to shatter what stands in the way."};
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.add_option("--scene", opt.scene, "Start from the named scene (default: the first of the build list)");
  app.add_flag("--headless", opt.headless, "No window, no sound; print one JSON line with the run's result at the end");
  app.add_flag("--autopilot", opt.autopilot, "The game plays itself by tapping screen points");
  float seconds = 0.f;
  auto* secondsOpt = app.add_option("--seconds", seconds, "Stop after this many seconds of game time")
                         ->check(CLI::PositiveNumber);
  app.add_option("--seed", opt.seed, "Seed of the game's random generator");
  app.add_flag("--offline", opt.offline, "Report no network to the game");
  app.add_option("--data-dir", opt.dataDir, "Folder of the preference store (default: $XDG_DATA_HOME/shardrun)");
  app.add_option("--screenshot", opt.screenshot, "Render, save a PNG picture to this file and exit");
  app.add_option("--record", opt.record, "Record every tap to this file");
  app.add_option("--replay", opt.replay, "Replay the taps recorded in this file")->check(CLI::ExistingFile);
  app.add_option("--asset-dir", opt.assetDir, "Folder holding the game's assets (default: found by itself)")
      ->check(CLI::ExistingDirectory);

  auto* validate = app.add_subcommand("validate", "Check scene files and folders; one line per problem, exit 1 if any");
  std::vector<std::string> paths;
  validate->add_option("PATH", paths, "Scene files or folders (default: the game's own scenes)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help is a "parse error" too, with exit code 0.
    int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  }
  if (secondsOpt->count() > 0) opt.seconds = seconds;

  if (validate->parsed()) return sr::RunValidate(paths);
  if (!opt.screenshot.empty()) return sr::RunScreenshot(opt);
  if (opt.headless) return sr::RunHeadless(opt);
  return sr::RunWindow(opt);
}
