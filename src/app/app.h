// The executable's pieces, shared by main() and the whole-game tests.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sr {

class World;

struct Options {
  std::string scene;             // start scene; empty: the first of the build list
  bool headless = false;         // no window, no sound; prints one JSON line
  bool autopilot = false;        // the game plays itself by tapping screen points
  std::optional<float> seconds;  // stop after this much unscaled time
  uint64_t seed = 1;
  bool offline = false;              // reachability reports no network
  std::string dataDir;               // preference store folder; empty: the platform default
  std::string screenshot;            // --screenshot FILE.png
  std::string record;                // --record FILE: taps as (step, point)
  std::string replay;                // --replay FILE
  std::string assetDir;              // where assets/ lives; empty: next to the binary or the source tree
  bool memoryPrefs = false;          // tests: keep preferences in memory
  float fps = 60.f;                  // frames per second of headless and screenshot runs
  std::string logFile;               // --log FILE: every log line, all levels
  std::vector<std::string> presses;  // --press NAME@S
  std::string answer;                // --answer LABEL|dismiss
  std::string adsFile;               // --ads FILE: settings of the local ad networks
  bool watch = false;                // --watch: a window reloads the scene when its files are saved
  // --size WxH: the screen in points (a window's size, a browser's viewport); 0: the run's
  // own default. The drawable is that times --pixel-ratio.
  int width = 0, height = 0;
  float pixelRatio = 1.f;
  float maxFps = 0.f;            // --max-fps: a window run's frame cap; 0: vsync, else the display's rate
  std::string gamepadScript;     // --gamepad-script FILE: stick and buttons by time
  std::optional<int> aimAssist;  // --aim-assist 0|1: over the player's "AimAssist" setting
  std::string language;          // --lang CODE: this run's language; empty: the stored or the system's
  int textSize = 0;              // --text-size N: 100, 125 or 150 per cent for this run; 0: the stored one
};

// The drawable pixels of a headless or screenshot run: --size times --pixel-ratio, 1280x720
// without --size.
void DrawableSize(const Options& opt, int& width, int& height);
// "WxH" with whole sides from 1 to 16384; false leaves the numbers alone.
bool ParseSize(const std::string& text, int& width, int& height);

// The game's version, as --version prints it.
const char* GameVersion();

// Registers every component kind (platform and game) once.
void RegisterAllComponents();
// A world with physics, UI, prefs, app services, assets and the scene loader installed,
// and the start scene loaded. Null with `error` when the scene cannot be loaded.
std::unique_ptr<World> MakeGameWorld(const Options& opt, std::string& error);

// How a run stands: "finished", "game_over" or "running".
std::string RunOutcome(World& world);
// True once the game-over screen or the finish table is complete.
bool RunIsOver(World& world);
// A course is being played (its run going, not paused, no panel up): the gamepad and the
// arrow keys aim a reticle there. InCourse also holds over the course's pause table and start
// panel, where Start is the back key (it pauses and continues).
bool CoursePlaying(World& world);
bool InCourse(World& world);
// {"scene","outcome","distance","stars","hits","reserve","steps","hash"}
std::string RunReportJson(World& world);

// Taps as a player would, through screen points only (tappables/autopilot).
void InstallAutopilot(World& world);

// Records every tap (physics step, normalised point) to a file; replays them. A replay file
// is a regular file of at most 64 MB.
// CanRecordTo says why a recording cannot be written to `path`, before the run.
bool CanRecordTo(const std::string& path, std::string& error);
void InstallRecorder(World& world, const std::string& path);
bool InstallReplay(World& world, const std::string& path, std::string& error);

// What every kind of run adds to a fresh game world: the autopilot, replay and recorder,
// the scripted presses and answers, and the sound output following the world's pause.
bool PrepareRun(World& world, const Options& opt, std::string& error);

int RunHeadless(const Options& opt);
int RunWindow(const Options& opt);
int RunScreenshot(const Options& opt);
// Checks scene files and folders, with assets and pieces from `assetDir` as a run with
// --asset-dir takes them (empty: the game's own folders); prints one line per problem;
// returns 0 or 1.
int RunValidate(const std::vector<std::string>& paths, const std::string& assetDir = "");

}  // namespace sr
