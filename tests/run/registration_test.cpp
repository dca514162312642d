// The run's kinds as scene files see them: names, field lists in order, bound operations, and
// the load-time checks that refuse a scene naming the wrong objects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/boot.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/scenefile/scenefile.h"
#include "run/register.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// Each test that needs the kinds calls this itself, so it also works when run alone through a
// filter. In a full run it is called many times in one process, so registering again has to leave
// the same kinds and field lists.
void RegisterAll() {
  RegisterPlatformComponents();
  RegisterRunComponents();
}

// The names are compared as a whole vector, so a field that is added, renamed, removed or moved
// fails the test until its list here follows.
struct KindCase {
  const char* kind;
  std::vector<std::string> fields;
};

TEST(RunKinds, AreRegisteredWithTheirFieldsInDeclarationOrder) {
  RegisterAll();
  const std::vector<KindCase> cases = {
      {"SystemKilling",
       {"WayPercent",    "MaxDistance",    "LineReserve", "ReserveAdd",   "Convertation", "CircleStats",
        "BadlyPointGO",  "BadlyFonGO",     "PauseGO",     "TapResetGO",   "TextResetGO",  "FonScorGO",
        "TextScorGO",    "Sound_GameOver", "NoCollision", "AssembleName", "Music",        "Lessons",
        "ResetFloatAdd", "ReasonText",     "TipText",     "TipMaxHits",   "ChangeText"}},
      {"CamAnim", {"speed", "DoubleSpeed", "OtherDistance", "AnimSpeed", "Go", "ReservRotate", "RotateSpeed"}},
      {"Badly", {"RedFonGO", "SoundBadly", "BadlyNaw"}},
      {"Stars", {"Med", "Stars0", "Stars1", "Stars2", "Stars3", "Hits", "ReitStars", "SoundStar"}},
      {"ResetFloat", {"ObjectCam", "ObjectRooms", "DeleteFloat", "FinishSend"}},
      {"DestroyRoom", {"ThisRoom", "NextRoom", "Last"}},
      {"DestroyAll", {"Cam_Object", "Distance"}},
      {"TriggerOther", {"ThisRotation", "Cam", "Angle", "AngleSpeed", "Sound"}},
      {"AddReserved", {"ThisAdd", "Cam_Object"}},
      {"OpenWorld", {"Music", "Fon"}},
      {"ControlAll",
       {"GravityTrue", "GravityFalse", "GravityAnti", "GravityDefault", "GravityDefaultX", "GravityDefaultY",
        "GravityDefaultZ"}},
      {"Finish",
       {"CamObject", "EndFon", "PauseButton", "Fon1", "Fon2", "ReserveDist", "Table", "TableAll", "Salut", "Music",
        "NewAssembleL", "AssembleName", "ResetFloatAdd", "SoundFinish"}},
      {"StartPanel", {"Table", "TableRT", "Continie", "ContinieRT", "New", "NewRT", "Menu", "MenuRT", "Cam"}},
      {"PauseGame",
       {"FonRend", "Pause", "Continie", "DefaultGo", "Cam", "TableRT", "TableAll", "PauseRT", "ReloadFon1GO",
        "ReloadFon2GO", "NameLevel", "PauseLoad", "ColliderNoTap", "Music", "Vol", "ContinueCountdown",
        "CountdownText"}},
      {"TimePause", {"TimeActive", "ObjectActive"}},
  };
  for (const KindCase& c : cases) {
    const ComponentKind* kind = Registry::Get().Find(c.kind);
    // A missing kind ends the whole test here, before its null pointer is read below. The lookups
    // after the loop rely on this too, as PauseGame and ControlAll are both in the list.
    ASSERT_TRUE(kind) << c.kind;
    std::vector<std::string> names;
    for (const FieldInfo& f : kind->fields) names.push_back(f.name);
    EXPECT_EQ(names, c.fields) << c.kind;
  }
  EXPECT_TRUE(Registry::Get().Find("PauseGame")->operations.count("Tap"));
  EXPECT_TRUE(Registry::Get().Find("ControlAll")->operations.count("RateUs"));
}

// A small scene: a rig, a HUD of plain objects, and one component under test appended.
std::string SceneWith(const std::string& extraObjects) {
  // An "@" value refers to another object by its id. The extra text lands inside the objects array
  // right after the last entry, so it must start with a comma; an empty string leaves a valid
  // scene. Many fields can share "@img" because it carries the Image they need, while "@plain" has
  // no components and serves as the wrong target.
  return R"({"name": "fixture", "objects": [
    {"id": "rig", "name": "CameraRig", "tag": "Camera", "components": [
      {"type": "SystemKilling", "WayPercent": "@label", "LineReserve": "@bar", "CircleStats": "@ring",
       "BadlyPointGO": "@img", "BadlyFonGO": "@img", "PauseGO": "@img", "TapResetGO": "@img",
       "TextResetGO": "@label", "FonScorGO": "@img", "TextScorGO": "@label", "NoCollision": "@img",
       "AssembleName": "fixture_best", "Music": "@music"},
      {"type": "CamAnim"}]},
    {"id": "label", "name": "Label", "components": [{"type": "Text"}]},
    {"id": "bar", "name": "Bar", "components": [{"type": "Image"}]},
    {"id": "ring", "name": "Ring", "components": [{"type": "RectTransform"}]},
    {"id": "img", "name": "Img", "components": [{"type": "Image"}]},
    {"id": "music", "name": "Music", "components": [{"type": "AudioSource"}]},
    {"id": "plain", "name": "Plain"})" +
         extraObjects + "]}";
}

// Loads the text as a scene into a fresh World and returns what the loader reported; an empty list
// means the scene was accepted. The loader takes a path, so the text goes through a temporary file
// that is removed again before returning.
std::vector<std::string> Problems(const std::string& text) {
  // The process id keeps test processes that run side by side apart, and the counter does the same
  // for calls within one process: the first file ends in _0.json, the next in _1.json.
  static int n = 0;
  fs::path path =
      fs::temp_directory_path() / ("sr_run_fixture_" + std::to_string(getpid()) + "_" + std::to_string(n++) + ".json");
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file before the loader opens it.
  std::ofstream(path) << text;
  World world;
  std::vector<std::string> problems;
  LoadSceneFile(world, path.string(), problems);
  fs::remove(path);
  return problems;
}

// A part of a message is enough, so a case need not repeat the full wording of the loader.
bool Mentions(const std::vector<std::string>& problems, const std::string& what) {
  for (const std::string& p : problems)
    if (p.find(what) != std::string::npos) return true;
  return false;
}

// This is the control for the refused scenes below: since the base scene reports nothing, whatever
// they report comes from the object they append.
TEST(RunKinds, AGoodFixtureLoads) {
  RegisterAll();
  EXPECT_EQ(Problems(SceneWith("")), std::vector<std::string>{});
}

struct BadCase {
  // The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  // The text is inserted by SceneWith as it stands, so it begins with the comma that separates it
  // from the object before.
  const char* objects;
  const char* says;
};
class BadScene : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScene, IsRefusedNamingTheField) {
  RegisterAll();
  auto problems = Problems(SceneWith(GetParam().objects));
  EXPECT_TRUE(Mentions(problems, GetParam().says)) << ::testing::PrintToString(problems);
}
// Each case breaks one rule: a reference to an object without the needed component, a required
// reference left out, or a field that another one makes necessary. The last kind is DestroyRoom
// without NextRoom while Last is unset, and PauseGame with DefaultGo but no NameLevel.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScene,
    ::testing::Values(BadCase{"roomSwitchWithoutNext",
                              R"(,{"id": "sw", "components": [{"type": "DestroyRoom", "ThisRoom": "@plain"}]})",
                              "NextRoom: empty, and Last is not set"},
                      BadCase{"badlyFlashWithoutImage",
                              R"(,{"id": "b", "components": [{"type": "Badly", "RedFonGO": "@plain"}]})",
                              "RedFonGO: object \"Plain\" has no Image"},
                      BadCase{"rollTriggerOnSomethingElse",
                              R"(,{"id": "t", "components": [{"type": "TriggerOther", "Cam": "@plain"}]})",
                              "Cam: object \"Plain\" has no CamAnim"},
                      BadCase{"pickupWithoutRun",
                              R"(,{"id": "a", "components": [{"type": "AddReserved", "Cam_Object": "@plain"}]})",
                              "Cam_Object: object \"Plain\" has no SystemKilling"},
                      BadCase{"reloadWithoutScene",
                              R"(,{"id": "p", "components": [{"type": "PauseGame", "DefaultGo": true, "TableRT": "@img",
                    "TableAll": "@img", "PauseRT": "@img", "ReloadFon1GO": "@img", "ReloadFon2GO": "@img",
                    "ColliderNoTap": "@img", "Music": "@music"}]})",
                              "NameLevel: empty"},
                      BadCase{"missingRequiredReference",
                              R"(,{"id": "o", "components": [{"type": "OpenWorld", "Music": "@music"}]})", "Fon"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sr
