// The command line as a player or a script meets it: the built executable, its exit codes
// and what it prints.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Starts the built executable through the shell and checks its exit code, its standard output and
// its standard error apart from each other. Shardrun builds the quoted command, waits for it to
// end and fills a Result. The Cli fixture gives the runs a data folder of their own, and Headless
// and Course put the common flags before those of a test. Several tests run the program twice and
// compare the output, so what the first run leaves in the data folder matters: some clear it in
// between, others keep it.
struct Result {
  int code = -1;
  std::string out, err;
};

std::string Fixtures() { return std::string(SR_TEST_DIR) + "/app/fixtures"; }

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  q += '\'';
  return q;
}

// `env`: VAR=value words put before the command.
Result ShardrunVia(const std::string& exe, const std::vector<std::string>& args, const std::string& env = "");
Result Shardrun(const std::vector<std::string>& args, const std::string& env = "") {
  return ShardrunVia(SR_SHARDRUN_EXE, args, env);
}
Result ShardrunVia(const std::string& exe, const std::vector<std::string>& args, const std::string& env) {
  static int n = 0;
  std::string errFile =
      (fs::temp_directory_path() / ("sr_cli_err_" + std::to_string(getpid()) + "_" + std::to_string(n++))).string();
  std::string cmd = env.empty() ? std::string() : "env " + env + " ";
  cmd += Quote(exe);
  // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "literal" + temporary.
  for (auto& a : args) {
    cmd += ' ';
    cmd += Quote(a);
  }
  cmd += " 2>";
  cmd += Quote(errFile);
  cmd += " </dev/null";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t got;
  while ((got = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), got);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(errFile);
  std::stringstream ss;
  ss << e.rdbuf();
  r.err = ss.str();
  fs::remove(errFile);
  return r;
}

// A closing newline adds no empty line at the end: "a\nb\n" gives two lines, and empty text gives
// none.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  for (std::string l; std::getline(ss, l);) out.push_back(l);
  return out;
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only removed here, not created: a test that writes into the folder itself has to make it
    // first.
    data_ = fs::temp_directory_path() / ("sr_cli_data_" + std::to_string(getpid()));
    fs::remove_all(data_);
  }
  void TearDown() override { fs::remove_all(data_); }
  std::vector<std::string> Headless(std::vector<std::string> extra) {
    std::vector<std::string> a = {"--headless", "--asset-dir", Fixtures(), "--data-dir", data_.string()};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  fs::path data_;
};

TEST_F(Cli, HelpNamesTheCommandsAndExitsZero) {
  Result r = Shardrun({"--help"});
  EXPECT_EQ(r.code, 0);
  for (const char* word :
       {"--scene", "--headless", "--autopilot", "--seconds", "--seed", "--offline", "--data-dir", "--screenshot",
        "--record", "--replay", "validate", "--fps", "--log", "--press", "--answer", "--ads", "--version", "unscaled"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST_F(Cli, WrongFlagsGetAMessageAndExitTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--seconds", "-1"},
      {"--seconds", "soon"},
      {"--seed", "abc"},
      {"--replay", "/no/such/replay"},
      {"validate", "--strict"},
      {"--scene"},
      {"--seconds", "nan"},
      {"--seconds", "inf"},
      {"--seconds", "1e20"},
      {"--fps", "0"},
      {"--fps", "many"},
      {"--press", "pause"},
      {"--press", "pause@soon"},
      {"--press", "pause@-1"},
      {"--headless", "--seconds", "1", "--log", "/dev/null/log.txt"},
      {"--ads", "/no/such/ads.json"},
      // Wrapped or truncated silently before: a negative seed, one past 2^64, a NaN frame rate.
      {"--seed", "-1"},
      {"--seed", "18446744073709551616"},
      {"--seed", "1.5"},
      {"--fps", "nan"},
      {"--size", "1280"},
      {"--size", "0x720"},
      {"--size", "1280x"},
      {"--size", "-4x4"},
      {"--size", "12.5x9"},
      {"--pixel-ratio", "0"},
      {"--pixel-ratio", "nan"},
      {"--pixel-ratio", "9"},
      {"--size", "8000x8000", "--pixel-ratio", "4"},
      {"--max-fps", "0"},
      {"--max-fps", "nan"},
      {"--max-fps", "fast"}};
  for (auto& args : cases) {
    Result r = Shardrun(args);
    EXPECT_EQ(r.code, 2) << args[0];
    EXPECT_FALSE(r.err.empty()) << args[0] << ": CLI11 says what is wrong";
  }
}

// Started with nowhere to show a window, the game says so in one line (pointing at the run
// that needs none) and stops, instead of playing unseen.
TEST_F(Cli, AWindowRunWithNoDisplayExitsOneWithOneLine) {
  Result r = Shardrun({"--asset-dir", Fixtures(), "--data-dir", data_.string(), "--seconds", "5"},
                      "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  EXPECT_EQ(r.code, 1) << r.err;
  auto lines = Lines(r.err);
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_NE(lines[0].find("no display"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
  EXPECT_TRUE(r.out.empty()) << r.out;
}

TEST_F(Cli, VersionPrintsTheVersion) {
  Result r = Shardrun({"--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "shardrun 0.1.0\n");
}

// The window, text and sound libraries, and all under them, are opened only by what needs
// them: a headless run starts without them, a screenshot opens the first two.
TEST_F(Cli, OnlyAWindowLoadsTheWindowAndTextLibraries) {
  auto loaded = [](const Result& r, const char* lib) {
    return r.err.find(std::string("file=") + lib) != std::string::npos;
  };
  Result headless = Shardrun(Headless({"--seconds", "0.1"}), "LD_DEBUG=files");
  ASSERT_EQ(headless.code, 0) << headless.err;
  for (const char* lib : {"libSDL2-2.0.so", "libSDL2_ttf-2.0.so", "libopenal.so"})
    EXPECT_FALSE(loaded(headless, lib)) << lib << " loaded by a headless run";

  fs::create_directories(data_);
  Result shot = Shardrun({"--screenshot", (data_ / "shot.png").string(), "--seconds", "0.1", "--asset-dir", Fixtures(),
                          "--data-dir", data_.string()},
                         "LD_DEBUG=files SDL_VIDEODRIVER=offscreen");
  ASSERT_EQ(shot.code, 0) << shot.err;
  EXPECT_TRUE(loaded(shot, "libSDL2-2.0.so")) << "the check would not see the library load";
  EXPECT_TRUE(fs::exists(data_ / "shot.png"));
}

// The shipped course, as a player meets it.
std::vector<std::string> Course(const fs::path& data, std::vector<std::string> extra) {
  std::vector<std::string> a = {"--headless", "--scene", "course_01", "--data-dir", data.string()};
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

TEST_F(Cli, TheSameCourseLineAtAnyFrameRateUntouchedAndWithTheAutopilot) {
  for (std::vector<std::string> how : {std::vector<std::string>{}, std::vector<std::string>{"--autopilot"}}) {
    // Declared inside the outer loop, so the untouched runs and the autopilot runs are each
    // compared among themselves, with the 30 fps run as the measure.
    std::string first;
    for (const char* fps : {"30", "60", "144"}) {
      // Each run starts without the data of the one before, so the frame rate is the only
      // difference.
      fs::remove_all(data_);
      auto args = how;
      args.insert(args.end(), {"--fps", fps});
      Result r = Shardrun(Course(data_, args));
      ASSERT_EQ(r.code, 0) << r.err;
      if (first.empty()) first = r.out;
      EXPECT_EQ(r.out, first) << "at " << fps << " fps" << (how.empty() ? "" : " with the autopilot");
    }
  }
}

TEST_F(Cli, APressIsATapOnTheButtonAndTheLogKeepsIt) {
  fs::path log = data_.string() + "_log.txt", taps = data_.string() + "_taps.txt";
  Result pressed = Shardrun(
      Course(data_, {"--press", "hud_pause@2", "--seconds", "6", "--log", log.string(), "--record", taps.string()}));
  ASSERT_EQ(pressed.code, 0) << pressed.err;
  auto j = nlohmann::json::parse(pressed.out);
  EXPECT_EQ(j["outcome"], "running") << "paused before the first obstacle";
  EXPECT_LT(j["steps"].get<int>(), 6 * 50) << "the run froze when the pause opened";

  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("--press hud_pause at 2"), std::string::npos) << text.str();

  fs::remove_all(data_);
  Result replayed = Shardrun(Course(data_, {"--replay", taps.string(), "--seconds", "6"}));
  EXPECT_EQ(replayed.out, pressed.out) << "the press was recorded as an ordinary tap, and replays the same";
  fs::remove(log);
  fs::remove(taps);
}

TEST_F(Cli, ValidateExitsOneWithOneLinePerProblem) {
  Result good = Shardrun({"validate", Fixtures() + "/scenes"});
  EXPECT_EQ(good.code, 0) << good.out;
  EXPECT_EQ(good.out, "");

  std::string bad = Fixtures() + "/bad/broken.json";
  Result r = Shardrun({"validate", Fixtures() + "/bad"});
  EXPECT_EQ(r.code, 1);
  std::string list = Fixtures() + "/bad/build.json";
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              bad + ": object \"box\": duplicate object id",
                              bad + ": object \"box\": Rigidbody: mass: expected float, got string \"heavy\"",
                              bad + ": object \"box\": NoSuchKind: unknown component kind",
                              list + ": scenes: \"missing_scene\" has no file missing_scene.json beside the list"}))
      << "the animation clip beside it is not a scene and is skipped; the build list is checked";

  Result both = Shardrun({"validate", Fixtures() + "/scenes/tiny.json", bad, "/no/such/path"});
  EXPECT_EQ(both.code, 1);
  auto lines = Lines(both.out);
  // Three problems from broken.json and one for the missing path; tiny.json adds no line. A bad
  // path does not keep the other arguments from being checked.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.back(), "/no/such/path: no such file or folder");
}

// A screenshot run writes its picture whole before it exits (it is compressed while the
// window closes), and a path it cannot write exits 1 naming the path.
TEST_F(Cli, AScreenshotIsWrittenWholeAndAnUnwritablePathExitsOne) {
  fs::path shot = data_.string() + "_shot.png";
  Result r = Shardrun({"--screenshot", shot.string(), "--seconds", "0.1", "--scene", "demo", "--offline", "--data-dir",
                       data_.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  std::ifstream f(shot, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  f.close();
  fs::remove(shot);
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  EXPECT_EQ(be32(16), 1280u);
  EXPECT_EQ(be32(20), 720u);
  EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND") << "the file ends with its last chunk";

  // --size is in points; the picture has the drawable's pixels.
  r = Shardrun({"--screenshot", shot.string(), "--seconds", "0.1", "--scene", "demo", "--offline", "--data-dir",
                data_.string(), "--size", "200x120", "--pixel-ratio", "1.5"});
  EXPECT_EQ(r.code, 0) << r.err;
  f.open(shot, std::ios::binary);
  bytes.assign((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  f.close();
  fs::remove(shot);
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(be32(16), 300u);
  EXPECT_EQ(be32(20), 180u);

  const std::string bad = "/nonexistent-folder/shot.png";
  r = Shardrun({"--screenshot", bad, "--seconds", "0.1", "--scene", "demo", "--offline", "--data-dir", data_.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
}

TEST_F(Cli, HeadlessPrintsOneJsonLine) {
  Result r = Shardrun(Headless({"--scene", "tiny", "--seconds", "1", "--seed", "7"}));
  ASSERT_EQ(r.code, 0) << r.err;
  auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  auto j = nlohmann::json::parse(lines[0]);
  for (const char* key : {"scene", "outcome", "distance", "stars", "hits", "reserve", "steps"})
    EXPECT_TRUE(j.contains(key)) << key;
  EXPECT_EQ(j["scene"], "tiny");
  EXPECT_EQ(j["outcome"], "running");
  // One second of 50 Hz steps on the 60 fps headless clock.
  EXPECT_EQ(j["steps"], 50);
  EXPECT_TRUE(fs::exists(data_ / "prefs.db")) << "the preference store lives in --data-dir";

  // The data folder is kept this time, so the line must also come out the same with the preference
  // store of the first run in place.
  Result again = Shardrun(Headless({"--scene", "tiny", "--seconds", "1", "--seed", "7"}));
  EXPECT_EQ(again.out, r.out) << "same scene and seed, same run";
}

TEST_F(Cli, HeadlessStartsFromTheBuildListAndRefusesUnknownScenes) {
  // No --scene here, so the scene has to come from the list among the fixtures.
  Result first = Shardrun(Headless({"--seconds", "0.1"}));
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find("\"scene\":\"tiny\""), std::string::npos) << first.out;

  Result r = Shardrun(Headless({"--scene", "no_such_scene", "--seconds", "1"}));
  EXPECT_EQ(r.code, 1);
  // A script reading standard output gets no report at all from a failed start; the message goes
  // to standard error.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no_such_scene"), std::string::npos) << r.err;
}

// Text that the command line, a file name or a scene made reaches messages and the log with
// its control characters, DEL and stray bytes escaped: it can neither forge a line nor drive
// the terminal. Every kind of message that carries such text, once.
TEST_F(Cli, HostileTextIsEscapedInEveryKindOfMessage) {
  fs::path log = data_.string() + "_hostile_log.txt";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;  // in what the run printed (stdout, stderr and the log)
  };
  const std::vector<Case> cases = {
      {Headless({"--scene", "\x1b[2J", "--seconds", "1"}), 1, "no scene \"\\u001b[2J\""},
      {{"--seconds", "\x1b[2J"}, 2, "--seconds: \"\\u001b[2J\" is not a number of seconds"},
      {{"--fps", "6\x7f"}, 2, "--fps: \"6\\u007f\" is not a frame rate"},
      {{"--seed", "1\xff"}, 2, "--seed: \"1\\xff\" is not a seed"},
      {{"--press", "a\nshardrun: forged"}, 2, "--press \"a\\nshardrun: forged\": expected NAME@SECONDS"},
      {{"--press", "go@\x1b"}, 2, "\"\\u001b\" is not a number of seconds"},
      {{"--replay", "/no/\x1b]0;x\x07"}, 2, "--replay: \"/no/\\u001b]0;x\\u0007\": no such file"},
      {{"--\x1b[2Jbogus"}, 2, "--\\u001b[2Jbogus"},
      {{"validate", "/no/\xc3\x28\r"}, 1, "\"/no/\\xc3(\\r\": no such file or folder"},
      // A log line: the press names nothing, which the log says.
      {Headless({"--seconds", "0.5", "--press", "\x1b[2J\xe2\x82@0", "--log", log.string()}), 0,
       "--press \"\\u001b[2J\\xe2\\x82\": no active button"},
  };
  for (const Case& c : cases) {
    fs::remove(log);
    Result r = Shardrun(c.args);
    std::string printed = r.out + r.err;
    std::ifstream in(log);
    printed += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(r.code, c.code) << c.says << "\n" << r.err;
    EXPECT_NE(printed.find(c.says), std::string::npos) << printed;
    for (unsigned char ch : printed)
      EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << "byte " << int(ch) << " in: " << printed;
  }
  fs::remove(log);
}

// A FIFO would hold the game at its open (nobody writes to it), /dev/zero never ends and a
// folder is no file: each is refused by name, at once, as a scene, a replay, a settings file,
// a recording and a log.
TEST_F(Cli, OnlyRegularFilesAreOpenedAndNothingWaitsOnAFifo) {
  fs::create_directories(data_);
  std::string fifo = (data_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  std::vector<Case> cases;
  for (const std::string& path : {fifo, std::string("/dev/zero"), data_.string()}) {
    // A folder given to validate is walked for its scenes.
    if (path != data_.string()) cases.push_back({{"validate", path}, 1, path + ": not a regular file"});
    cases.push_back({Headless({"--seconds", "1", "--replay", path}), 2, path + "\": not a regular file"});
    cases.push_back({Headless({"--seconds", "1", "--ads", path}), 2, path + "\": not a regular file"});
    cases.push_back({Headless({"--seconds", "1", "--record", path}), 2, path + ": not a regular file"});
    cases.push_back({Headless({"--seconds", "1", "--log", path}), 2, path + ": not a regular file"});
  }
  for (const Case& c : cases) {
    // The timeout turns a hang into a failure rather than a stuck suite.
    std::vector<std::string> args = {"5", SR_SHARDRUN_EXE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = ShardrunVia("timeout", args);
    EXPECT_EQ(r.code, c.code) << ::testing::PrintToString(c.args) << "\n" << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
  }
  EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO is still a FIFO: nothing was made in its place";
}

TEST_F(Cli, ARecordingThatCannotBeWrittenAndARunShorterThanAFrameAreRefusedBeforeTheRun) {
  Result r = Shardrun(Headless({"--seconds", "1", "--record", "/nonexistent-folder/taps.txt"}));
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "") << "no run";
  EXPECT_NE(r.err.find("--record: /nonexistent-folder/taps.txt: cannot write the file"), std::string::npos) << r.err;

  // A run that cannot start leaves an earlier recording alone.
  fs::create_directories(data_);
  std::ofstream(data_ / "taps.txt") << "shardrun-replay 1\n5 0.5 0.5\n";
  Result typo = Shardrun(Headless({"--seconds", "1", "--scene", "no_such", "--record", (data_ / "taps.txt").string()}));
  EXPECT_EQ(typo.code, 1);
  std::ifstream kept(data_ / "taps.txt");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()),
            "shardrun-replay 1\n5 0.5 0.5\n");
  Result fresh = Shardrun(Headless({"--seconds", "1", "--scene", "no_such", "--record", (data_ / "new.txt").string()}));
  EXPECT_EQ(fresh.code, 1);
  EXPECT_FALSE(fs::exists(data_ / "new.txt")) << "nothing made by a run that did not start";

  for (std::vector<std::string> args :
       {std::vector<std::string>{"--seconds", "1e-300"}, std::vector<std::string>{"--seconds", "0.01"},
        std::vector<std::string>{"--seconds", "0.1", "--fps", "5"}}) {
    Result s = Shardrun(Headless(args));
    EXPECT_EQ(s.code, 2) << args[1];
    EXPECT_EQ(s.out, "") << args[1];
    EXPECT_NE(s.err.find("is less than one frame"), std::string::npos) << s.err;
  }
  Result oneFrame = Shardrun(Headless({"--seconds", "0.2", "--fps", "5", "--scene", "tiny"}));
  EXPECT_EQ(oneFrame.code, 0) << oneFrame.err;
}

// validate takes its pieces and assets from --asset-dir, as the game run with it does: a
// broken piece there is found even where the game's own folders hold a good one by that name.
TEST_F(Cli, ValidateLooksInTheAssetFolderItIsGiven) {
  fs::create_directories(data_ / "scenes");
  fs::create_directories(data_ / "prefabs");
  std::ofstream(data_ / "scenes" / "uses_hud.json") << R"({"uses": ["prefabs/hud.json"], "objects": []})";
  std::ofstream(data_ / "prefabs" / "hud.json") << R"({"templates": [{"id": "hud"}]})";
  std::string scene = (data_ / "scenes" / "uses_hud.json").string();
  std::string piece = (data_ / "prefabs" / "hud.json").string();

  for (std::vector<std::string> args : {std::vector<std::string>{"validate", "--asset-dir", data_.string(), scene},
                                        std::vector<std::string>{"--asset-dir", data_.string(), "validate", scene},
                                        std::vector<std::string>{"--asset-dir", data_.string(), "validate"}}) {
    Result r = Shardrun(args);
    EXPECT_EQ(r.code, 1) << ::testing::PrintToString(args) << r.err;
    EXPECT_NE(r.out.find(piece + ": template \"hud\": a template needs a non-empty"), std::string::npos) << r.out;
  }
  Result run = Shardrun({"--headless", "--asset-dir", data_.string(), "--data-dir", (data_ / "d").string(), "--scene",
                         "uses_hud", "--seconds", "0.1"});
  EXPECT_EQ(run.code, 1) << "the game refuses the scene too";
  // Once, by the run that gives up; not by the log as well.
  size_t times = 0;
  for (const auto& line : Lines(run.err)) times += line.find(piece + ": template \"hud\"") != std::string::npos;
  EXPECT_EQ(times, 1u) << run.err;
}

}  // namespace
