// Values of the game's own components that the loader refuses before anything runs, each
// named by file, object, component and field: whole numbers outside what the game can use
// (a hit budget of -2^31 gave no star for a clean run; a reserve pickup of -2^31 ended the
// run at once), and a button bound to an operation its target does not have (each press
// only warned).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "platform/scenefile/scenefile.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  std::string components;               // of the object "rig"
  std::vector<std::string> refused;     // lines expected, after "FILE: object \"rig\": "
  std::vector<std::string> notNamed{};  // fields no line may name
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"HitBudgetBelowZero",
       R"([{"type": "Stars", "Hits": -2147483648}])",
       {"Stars: Hits: expected int from 0 to 1000000, got int -2147483648"}},
      {"HitBudgetsWithinTheRange",
       R"([{"type": "Stars", "Hits": 0}, {"type": "Stars", "Hits": 1000000}])",
       {},
       {"Hits"}},
      {"ReserveTaken",
       R"([{"type": "AddReserved", "ThisAdd": -2147483648, "Cam_Object": "@target"}])",
       {"AddReserved: ThisAdd: expected int from 0 to 100, got int -2147483648"}},
      {"ReservePastFull",
       R"([{"type": "AddReserved", "ThisAdd": 101, "Cam_Object": "@target"}])",
       {"AddReserved: ThisAdd: expected int from 0 to 100, got int 101"}},
      {"RewardsAndPrices",
       R"([{"type": "StoreScriptHandler", "rewardPerLevels": [100, -1], "costOfProduct": [0, 2000000]}])",
       {"StoreScriptHandler: rewardPerLevels: 1: expected int from 0 to 1000000, got int -1",
        "StoreScriptHandler: costOfProduct: 1: expected int from 0 to 1000000, got int 2000000"}},
      {"ButtonOperationTheTargetLacks",
       R"([{"type": "Button", "target": "@target", "operation": "Fly"}])",
       {"Button: operation: object \"Target\" has no component with operation \"Fly\""}},
      {"ButtonOperationOfAnotherKind",
       R"([{"type": "Button", "target": "@target", "component": "Text", "operation": "Fly"}])",
       {"Button: operation: object \"Target\" has no Text with operation \"Fly\""}},
      {"ButtonComponentOfNoKind",
       R"([{"type": "Button", "target": "@target", "component": "Txet", "operation": "Fly"}])",
       {"Button: component: unknown component kind \"Txet\""}},
  };
  return cases;
}

class SceneValue : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { RegisterAllComponents(); }
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sr_scene_values_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(SceneValue, IsRefusedAtLoadWithFileObjectComponentAndField) {
  const Case& c = GetParam();
  std::string path = (dir_ / (std::string(c.name) + ".json")).string();
  std::ofstream(path) << R"({"objects": [{"id": "target", "name": "Target", "components": [{"type": "Text"}]},
                                         {"id": "rig", "components": )"
                      << c.components << "}]}";
  std::vector<std::string> found = ValidateSceneFile(path);
  for (const std::string& line : c.refused) {
    std::string expected = path + ": object \"rig\": " + line;
    EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end()) << expected << "\nnot among:\n"
                                                                            << ::testing::PrintToString(found);
  }
  for (const std::string& field : c.notNamed)
    for (const std::string& line : found) EXPECT_EQ(line.find(": " + field + ":"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneValue, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sr
