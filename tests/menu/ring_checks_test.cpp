// The page ring's roles come from the scene's fields and are checked when the scene loads: an
// arrow must step an object marked as the page controller, whatever the objects are called.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "menu_fixture.h"
#include "platform/scenefile/scenefile.h"

namespace sr::test {
namespace {

// Writes a one-page menu scene as JSON into a temporary folder, loads it with LoadSceneFile and
// judges the list of problems that comes back. SetUp first puts the pictures and clips the JSON
// names into the shared asset store, and Load then splices a test's extra fields into the
// controller. No frame is stepped after a load, so the tests see what loading itself reports and
// not how the ring behaves when tapped.
class RingChecks : public MenuWorld {
 protected:
  void SetUp() override {
    MenuWorld::SetUp();
    // These keys must match the paths in Load's JSON, because the fixture writes no picture or
    // clip files to disk.
    for (int i = 0; i < 4; ++i) AssetStore::Get().Put("picture", "test/medal_" + std::to_string(i) + ".png", Pic(i));
    AssetStore::Get().Put("animclip", "test/in.json", Clip("in", 0.333f));
    AssetStore::Get().Put("animclip", "test/out.json", Clip("out", 0.333f));
    // The process id keeps test processes running side by side from overwriting or removing each
    // other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("menu_ring_checks_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed cleanup here instead of throwing out of the
    // teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A ring of one page: the controller on an object named `name`, and a forward arrow.
  std::vector<std::string> Load(const std::string& name, const std::string& controllerExtra,
                                const std::string& arrowExtra = "") {
    // Both the controller and the arrow get these fields. The text ends without a comma, so an
    // extra must be empty or begin with one.
    std::string ring = R"("Rooms": ["@page"], "StarsRe": ["s0"], "Med": "@medal",
        "MedSprites": ["test/medal_0.png", "test/medal_1.png", "test/medal_2.png", "test/medal_3.png"])";
    std::string file = (dir_ / "menu_check.json").string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // LoadSceneFile opens the file.
    std::ofstream(file) << R"({ "name": "menu_check", "objects": [
      { "id": "ctrl", "name": ")"
                        << name << R"(", "components": [ { "type": "Base", )" << ring << controllerExtra << R"( } ] },
      { "id": "page", "components": [ { "type": "Animation" } ] },
      { "id": "medal", "components": [ { "type": "Image" } ] },
      { "id": "way", "components": [ { "type": "Image" }, { "type": "BasisWay", "SpritesBase": "@way", "PointPosition": [0] } ] },
      { "id": "arrow", "components": [ { "type": "Base", "TapUp": true, "ObjectAssemble": "@ctrl", "PontWay": "@way",
          "WayObject": "@way", "aRight1": "test/in.json", "aRight2": "test/out.json", )"
                        << ring << arrowExtra << R"( } ] } ] })";
    std::vector<std::string> problems;
    LoadSceneFile(world, file, problems);
    return problems;
  }
  std::filesystem::path dir_;
};

TEST_F(RingChecks, TheControllerIsTheObjectMarkedSoUnderAnyName) {
  for (const char* name : {"Canvas Menu", "Pages Root"}) {
    auto problems = Load(name, R"(, "PageController": true)");
    EXPECT_TRUE(problems.empty()) << name << ": " << (problems.empty() ? "" : problems[0]);
  }
}

TEST_F(RingChecks, AnUnmarkedOrArrowShapedControllerIsRefusedWithItsField) {
  struct Case {
    const char* label;
    const char* controllerExtra;
    const char* expected;
  } cases[] = {
      // The old name alone no longer makes the controller.
      {"unmarked", "",
       R"(object "arrow": Base: ObjectAssemble: the Base on object "Canvas Menu" is not the page controller)"},
      {"marked and an arrow", R"(, "PageController": true, "TapDown": true)",
       R"(object "ctrl": Base: PageController: set together with TapDown)"},
  };
  for (const Case& c : cases) {
    auto problems = Load("Canvas Menu", c.controllerExtra);
    bool found = false;
    // One matching problem is enough, wherever it stands in the list, so further problems from the
    // same scene do not fail the case.
    for (auto& p : problems) found = found || p.find(c.expected) != std::string::npos;
    EXPECT_TRUE(found) << c.label << ": wanted \"" << c.expected << "\", got "
                       << (problems.empty() ? "no problem" : problems[0]);
  }
}

}  // namespace
}  // namespace sr::test
