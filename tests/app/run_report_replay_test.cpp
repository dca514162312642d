// A whole headless run of course_01: its report line against a golden value, and tap
// replays that give the same line, hash included, at any frame rate.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "course_world.h"
#include "platform/core/world.h"
#include "platform/render/render.h"
#include "run/SystemKilling.h"
#include "tappables/Crash.h"
#include "tappables/CrashBox.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<World> Course(const std::string& scene = "course_01") { return HeadlessCourse(scene); }

// Frames of 1/fps until the run is over or `seconds` of frames have passed.
std::string Play(World& world, float fps, float seconds = 90.f) {
  int frames = int(seconds * fps);
  for (int i = 0; i < frames && !RunIsOver(world); ++i) world.Frame(1.f / fps);
  return RunReportJson(world);
}

// Replays the recorded taps in a fresh course at each frame rate: the line must be `live`.
void ExpectReplayGives(const std::string& path, const std::string& live, std::initializer_list<float> rates) {
  for (float fps : rates) {
    auto world = Course();
    ASSERT_TRUE(world);
    std::string error;
    ASSERT_TRUE(InstallReplay(*world, path, error)) << error;
    EXPECT_EQ(Play(*world, fps), live) << fps << " frames per second";
  }
}

std::string TempFile(const std::string& stem) {
  static int n = 0;
  return (fs::temp_directory_path() / (stem + std::to_string(getpid()) + "_" + std::to_string(n++))).string();
}

TEST(RunReport, HasEveryFieldOfTheLine) {
  auto world = Course();
  ASSERT_TRUE(world);
  std::string line = Play(*world, 60.f, 2.f);
  std::regex shape(
      R"(\{"scene":"course_01","outcome":"running","distance":[0-9]+,"stars":null,"hits":[0-9]+,"reserve":[-0-9.e]+,)"
      R"("steps":[0-9]+,"hash":"[0-9a-f]{16}"\})");
  EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

// The golden line of an untouched run of course_01 with seed 1. It changes whenever the
// course or anything that moves it changes: check the new run, then replace the value. The
// hash last moved alone when the course grew from 7 to 21 rooms: the new rooms stream in past
// where this run ends, so distance, hits, reserve and steps stayed as they were. It moved
// alone again when rooms 2-20 became instances of shared room pieces: the state hash follows
// the objects' creation order, and an instance makes its room's objects one after another.
// And again when the pause piece got its continue count, the end screens their back keys
// and the game-over screen its reason and tip, and the HUD its plates.
TEST(RunReport, UntouchedCourseGivesTheGoldenLine) {
  const std::string kGolden =
      R"({"scene":"course_01","outcome":"game_over","distance":50,"stars":null,"hits":2,"reserve":-1.1081308,"steps":489,"hash":"751caee81f5ee41a"})";
  auto world = Course();
  ASSERT_TRUE(world);
  std::string line = Play(*world, 60.f);
  EXPECT_TRUE(RunIsOver(*world)) << line;
  EXPECT_EQ(line, kGolden) << "the new line, if the change is meant:\n" << line;
  // The reported distance is the score that was shown and stored, not where the slowing
  // rig came to rest.
  EXPECT_NE(line.find("\"distance\":" + std::to_string(world->prefs().GetInt("course_01_best")) + ","),
            std::string::npos)
      << line;
}

// The untouched run hits obstacles and shakes the camera on its way to the game over: the
// shake's timed waits end on physics steps, so the line is the same at any frame rate.
TEST(RunReport, UntouchedRunIsTheSameAtAnyFrameRate) {
  std::string first;
  for (float fps : {60.f, 25.f, 144.f}) {
    auto world = Course();
    ASSERT_TRUE(world);
    std::string line = Play(*world, fps);
    EXPECT_TRUE(RunIsOver(*world)) << line;
    if (first.empty()) first = line;
    EXPECT_EQ(line, first) << fps << " frames per second";
  }
}

// A player who taps the nearest pane or crate ahead, through its screen point, a few times
// a second until it breaks.
void TapWhatIsAhead(World& world, bool bonus) {
  Camera* cam = Camera::Main(world);
  auto* run = world.FindComponent<SystemKilling>();
  if (!cam || !run) return;
  float rigZ = run->transform().position().z;
  Vec2 screen = world.input().screenSize;
  const GameObject* best = nullptr;
  auto consider = [&](Component& c, bool whole) {
    GameObject& o = c.gameObject();
    if (!whole || !o.activeInHierarchy()) return;
    Vec3 p = o.transform().position();
    if (!bonus && std::abs(p.x) > 1.f) return;
    if (p.z - rigZ < 3.f || p.z - rigZ > 22.f) return;
    if (!best || p.z < best->transform().position().z) best = &o;
  };
  for (Crash* c : world.FindComponents<Crash>()) consider(*c, c->loopNon());
  for (CrashBox* c : world.FindComponents<CrashBox>()) consider(*c, c->loopNon());
  if (!best) return;
  Vec3 s = cam->WorldToScreen(best->transform().position(), screen.x / screen.y);
  if (s.z >= 0.f) world.TapScreen(Vec2(s.x, s.y));
}

float PlayToTheEnd(World& world, bool bonus, std::string& line) {
  for (int i = 0; i < 60 * 90 && !RunIsOver(world); ++i) {
    if (i % 8 == 0) TapWhatIsAhead(world, bonus);
    world.Frame(1.f / 60.f);
  }
  line = RunReportJson(world);
  auto* run = world.FindComponent<SystemKilling>();
  return run ? run->reserveFloat() : -1.f;
}

// Fair: a player who clears the path finishes without a hit; the green panes to the side
// are worth the extra taps.
TEST(CoursePlayer, ClearingThePathFinishesWithThreeStarsAndGreenPanesPayOff) {
  std::string pathLine, bonusLine;
  auto pathOnly = Course();
  auto withBonus = Course();
  ASSERT_TRUE(pathOnly && withBonus);
  float pathReserve = PlayToTheEnd(*pathOnly, false, pathLine);
  float bonusReserve = PlayToTheEnd(*withBonus, true, bonusLine);
  for (auto* w : {pathOnly.get(), withBonus.get()}) EXPECT_EQ(RunOutcome(*w), "finished");
  for (const std::string& line : {pathLine, bonusLine}) {
    EXPECT_NE(line.find("\"stars\":3,\"hits\":0"), std::string::npos) << line;
  }
  EXPECT_GT(bonusReserve, pathReserve + 10.f) << pathLine << "\n" << bonusLine;
}

// A whole finished run by the tapping player at 75 frames per second, recorded, then
// replayed at other frame rates: the same line each time, hash included.
TEST(Replay, RecordedRunReplaysToTheSameLineAtAnyFrameRate) {
  std::string path = TempFile("sr_record_");
  std::string live;
  {
    auto world = Course();
    ASSERT_TRUE(world);
    InstallRecorder(*world, path);
    for (int i = 0; i < 75 * 90 && !RunIsOver(*world); ++i) {
      if (i % 9 == 0) TapWhatIsAhead(*world, true);
      world->Frame(1.f / 75.f);
    }
    live = RunReportJson(*world);
    ASSERT_EQ(RunOutcome(*world), "finished") << live;
  }
  ExpectReplayGives(path, live, {60.f, 30.f, 144.f, 47.f});
  fs::remove(path);
}

TEST(Replay, TapsWhileFrozenAreHandedOverAtTheNextFrame) {
  // The player pauses, waits, continues, and plays on to the finish.
  std::string path = TempFile("sr_pause_");
  std::string live;
  {
    auto world = Course();
    ASSERT_TRUE(world);
    InstallRecorder(*world, path);
    Vec2 size = world->input().screenSize;
    const Vec2 pauseButton((size.x - 60.f) / size.x, 56.f / size.y);
    const Vec2 continueButton(0.5f - 90.f / 1280.f, 0.5f + 30.f / 720.f);
    uint64_t frozenAt = 0;
    for (int i = 0; i < 60 * 90 && !RunIsOver(*world); ++i) {
      if (i == 30) world->TapScreen(pauseButton);
      if (i == 90) {
        EXPECT_EQ(world->time().timeScale, 0.f) << "paused";
        frozenAt = world->time().fixedStepCount;
        world->TapScreen(continueButton);
      }
      if (i == 90 + 60 * 3 - 1) {
        EXPECT_EQ(world->time().fixedStepCount, frozenAt) << "still counting down to continue";
      }
      if (i == 90 + 60 * 3 + 10) {
        EXPECT_GT(world->time().fixedStepCount, frozenAt) << "running again";
      }
      if (i % 9 == 0 && world->time().timeScale > 0.f) TapWhatIsAhead(*world, false);
      world->Frame(1.f / 60.f);
    }
    live = RunReportJson(*world);
    ASSERT_EQ(RunOutcome(*world), "finished") << live;
  }
  ExpectReplayGives(path, live, {60.f, 25.f});
  fs::remove(path);
}

// The controls of the course as a player meets them: pause, reload from the pause table, and
// retry from the game-over screen, each through its screen point.
TEST(CourseControls, ReloadFromThePauseTableAndRetryAfterTheGameOverStartAFreshRun) {
  auto world = Course();
  ASSERT_TRUE(world);
  Vec2 size = world->input().screenSize;
  const Vec2 pauseButton((size.x - 60.f) / size.x, 56.f / size.y);
  const Vec2 reloadButton(0.5f + 90.f / 1280.f, 0.5f + 30.f / 720.f);
  const Vec2 retryButton(0.5f, 0.5f + 110.f / 720.f);
  int loads = world->scenes().loadCount();

  Play(*world, 60.f, 1.f);
  world->TapScreen(pauseButton);
  Play(*world, 60.f, 1.f);
  ASSERT_EQ(world->time().timeScale, 0.f);
  world->TapScreen(reloadButton);
  Play(*world, 60.f, 1.f);
  EXPECT_EQ(world->scenes().loadCount(), loads + 1);
  EXPECT_EQ(world->time().timeScale, 1.f);
  auto* run = world->FindComponent<SystemKilling>();
  ASSERT_TRUE(run);
  EXPECT_LT(run->CourseDistance(), 12.f) << "a fresh run from the start";

  // Untouched, the run ends at the panes; the retry prompt loads the course again.
  Play(*world, 60.f, 30.f);
  ASSERT_TRUE(RunIsOver(*world));
  EXPECT_EQ(RunOutcome(*world), "game_over");
  world->TapScreen(retryButton);
  for (int i = 0; i < 60; ++i) world->Frame(1.f / 60.f);  // the curtains close, then the load
  EXPECT_EQ(world->scenes().loadCount(), loads + 2);
  EXPECT_FALSE(RunIsOver(*world)) << "the new run is not the old one's end";
  run = world->FindComponent<SystemKilling>();
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->endReserve());
}

TEST(CourseControls, SavedFlightShowsTheStartPanelAndContinueHidesIt) {
  auto world = Course();
  ASSERT_TRUE(world);
  world->prefs().SetInt("SaveFlight", 1);
  Play(*world, 60.f, 2.f);
  GameObject* panel = world->Find("StartTable");
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->activeInHierarchy());
  EXPECT_EQ(world->time().timeScale, 0.f) << "frozen behind the panel";
  uint64_t steps = world->time().fixedStepCount;
  world->TapScreen(Vec2(0.5f, 0.5f - 90.f / 720.f));  // CONTINUE
  Play(*world, 60.f, 1.f);
  EXPECT_FALSE(panel->activeInHierarchy());
  EXPECT_EQ(world->time().timeScale, 1.f);
  EXPECT_GT(world->time().fixedStepCount, steps + 40);
}

TEST(Replay, BadFilesAreRefusedWithFileAndLine) {
  struct Case {
    const char* text;
    const char* says;
  };
  for (Case c : {Case{"", "line 1"}, Case{"other 1\n", "line 1"}, Case{"shardrun-replay 1\n12 0.5\n", "line 2"},
                 Case{"shardrun-replay 1\n12 0.5 1.5\n", "outside the screen"},
                 Case{"shardrun-replay 1\n12 0.5 0.5\n3 0.5 0.5\n", "line 3"},
                 // A stream reads "-5" into an unsigned step as 2^64 - 5.
                 Case{"shardrun-replay 1\n-5 0.5 0.5\n", "line 2: step \"-5\" is not a step count"},
                 Case{"shardrun-replay 1\n18446744073709551616 0.5 0.5\n", "line 2: step"},
                 Case{"shardrun-replay 1\n+3 0.5 0.5\n", "line 2: step"}}) {
    std::string path = TempFile("sr_badreplay_");
    std::ofstream(path) << c.text;
    World world;
    std::string error;
    EXPECT_FALSE(InstallReplay(world, path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    fs::remove(path);
  }
  World world;
  std::string error;
  EXPECT_FALSE(InstallReplay(world, "/nonexistent/replay.txt", error));
}

// Only a regular file of at most 64 MB is read as a replay, and the check comes before any
// byte is: /dev/zero would otherwise be read until memory ran out.
TEST(Replay, OnlyRegularFilesUpTo64MegabytesAreRead) {
  std::string fifo = TempFile("sr_replay_fifo_");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string huge = TempFile("sr_replay_huge_");
  std::ofstream(huge) << "shardrun-replay 1\n";
  fs::resize_file(huge, (64u << 20) + 1);  // sparse: nothing is written to the disk
  struct Case {
    std::string path, says;
  };
  for (const Case& c : {Case{fifo, fifo + ": not a regular file (a FIFO)"},
                        Case{"/dev/zero", "/dev/zero: not a regular file (a device)"},
                        Case{huge, huge + ": larger than 64 MB, the most a file of the game may hold"}}) {
    World world;
    std::string error;
    EXPECT_FALSE(InstallReplay(world, c.path, error));
    EXPECT_EQ(error, "replay: " + c.says);
  }
  fs::remove(fifo);
  fs::remove(huge);
}

}  // namespace
}  // namespace sr
