// Configuration errors of the tappable objects are refused when the scene loads, with the
// file, the object, the component and the field.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/scenefile/scenefile.h"
#include "tap_fixture.h"

namespace sr::test {
namespace {

// One scene that must be refused. The text in objects goes unchanged between the brackets of the
// scene's objects array, so it may hold several comma-separated objects. The pointers lead into
// strings that live for the whole run.
struct BadScene {
  const char* name;
  const char* objects;   // JSON of the scene's objects
  const char* expected;  // the problem line must hold this
};

// One valid object of each checked kind; each case below spoils one of them.
constexpr const char* kSound = "\"test/beep.wav\"";

// Both lists are pasted in as raw JSON: "[]" makes an empty list, and a sound name needs its own
// quotes, as kSound has.
std::string PaneObject(const std::string& sounds, const std::string& noGravity, const std::string& extra = "") {
  return R"({ "id": "pane", "components": [
      { "type": "AudioSource" }, { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider" },
      { "type": "MeshRenderer", "shape": "pane" },
      { "type": "Crash", "PrefabShards": "#pane_broken", "AudioSound": )" +
         sounds + R"(, "AudioSoundNoGravity": )" + noGravity + extra + " } ] }";
}

// Deriving from both bases lets TEST_F and TEST_P share this fixture. GetParam() belongs in the
// TEST_P body only, since a TEST_F has no parameter.
class SceneChecks : public TapWorld, public ::testing::WithParamInterface<BadScene> {
 protected:
  void SetUp() override {
    TapWorld::SetUp();
    AssetStore::Get().Put("sound", "test/beep.wav", DcClip(0.1f, 0.1f));
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("tap_scene_checks_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // With an error_code, remove_all reports a failure instead of throwing, so the base TearDown
    // below still runs.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    TapWorld::TearDown();
  }
  // Writes the scene, loads it into the fixture's world and returns the problems. The path goes
  // out through file because the caller checks that a problem line starts with it. The pane_broken
  // template is part of every scene, as PaneObject refers to it.
  std::vector<std::string> Load(const std::string& objects, std::string& file) {
    file = (dir_ / "course_check.json").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadSceneFile reads it.
    std::ofstream(file) << R"({ "name": "course_check", "objects": [ )" << objects << R"( ],
      "templates": [ { "id": "pane_broken", "objects": [ { "id": "root", "components": [ { "type": "ShardSet" } ] } ] } ] })";
    std::vector<std::string> problems;
    LoadSceneFile(world, file, problems);
    return problems;
  }
  std::filesystem::path dir_;
};

// The counterpart of the refusals: a valid pane, tutorial and tap box give no problem at all, so a
// check that refuses everything fails here.
TEST_F(SceneChecks, ValidObjectsLoad) {
  std::string file;
  std::string s = "[" + std::string(kSound) + "]";
  auto problems = Load(PaneObject(s, s) + R"(,
    { "id": "tutorial", "components": [ { "type": "Lessons", "LinePGO": "@line", "TextPGO": "@t1", "TextTGO": "@t2", "TextGGO": "@t3" } ] },
    { "id": "line", "components": [ { "type": "Image" } ] },
    { "id": "t1", "components": [ { "type": "Text" } ] },
    { "id": "t2", "components": [ { "type": "Text" } ] },
    { "id": "t3", "components": [ { "type": "Text" } ] },
    { "id": "box", "components": [ { "type": "Lessons", "TapBox": true, "SendCall": "@tutorial" } ] })",
                       file);
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0]);
}

TEST_P(SceneChecks, RefusedWithWhereItIs) {
  std::string file;
  auto problems = Load(GetParam().objects, file);
  // ASSERT ends the test on an empty list, because the failure message below reads problems[0].
  ASSERT_FALSE(problems.empty());
  bool found = false;
  // One line must satisfy both conditions: it begins with the file's path and holds the expected
  // text. Further problems in the list do no harm.
  for (auto& p : problems) found = found || (p.find(file) == 0 && p.find(GetParam().expected) != std::string::npos);
  EXPECT_TRUE(found) << "wanted \"" << GetParam().expected << "\", first problem: " << problems[0];
}

// The second list is valid, so the empty AudioSound is what the load has to object to.
const std::string kEmptyBand = PaneObject("[]", std::string("[") + kSound + "]");
const std::string kRope = R"({ "id": "rope", "components": [ { "type": "AudioSource" }, { "type": "Rigidbody" },
    { "type": "RopeSett", "Rope": "@rope_vis", "LineRope": "@rope_vis", "Sound": "test/beep.wav",
      "ArrayPoint": ["@p", "@p", "@p", "@p", "@p"] } ] },
  { "id": "rope_vis", "components": [ { "type": "LineRenderer" } ] }, { "id": "p" })";
const std::string kForce = R"({ "id": "push", "components": [ { "type": "AudioSource" }, { "type": "Rigidbody" },
    { "type": "Force", "ConParent": null } ] })";
// SendCall names an object that exists but has no components, so the reference itself resolves and
// the problem is what its target lacks.
const std::string kTapBox =
    R"({ "id": "tap_box", "components": [ { "type": "Lessons", "TapBox": true, "SendCall": "@plain" } ] },
  { "id": "plain" })";
const std::string kNoBody = R"({ "id": "bomb", "components": [ { "type": "AudioSource" },
    { "type": "ForceExplosion", "Explosion": "@fx", "Effector": "@fx", "AudioList": "test/beep.wav" } ] }, { "id": "fx" })";

// The strings above come first because they are initialised in order of definition and their
// c_str() pointers are taken here. Each name becomes part of a test name, where GoogleTest takes
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Tappables, SceneChecks,
    ::testing::Values(BadScene{"emptySoundList", kEmptyBand.c_str(), "object \"pane\": Crash: AudioSound:"},
                      BadScene{"shortRope", kRope.c_str(), "object \"rope\": RopeSett: ArrayPoint:"},
                      BadScene{"noConParent", kForce.c_str(), "object \"push\": Force: ConParent"},
                      BadScene{"tapBoxWithoutController", kTapBox.c_str(), "object \"tap_box\": Lessons: SendCall:"},
                      BadScene{"explosionWithoutBody", kNoBody.c_str(),
                               "object \"bomb\": ForceExplosion: needs a Rigidbody"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sr::test
