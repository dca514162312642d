// Templates a loaded scene names get their components' load-time preparation once each, told
// how often the template is named; those named inside templates too. A dry run and templates
// nobody names get none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/scenefile/scenefile.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

std::map<std::string, int>& Prepared() {
  static std::map<std::string, int> counts;
  return counts;
}

class Readied : public Component {
 public:
  static const char* KindName() { return "Readied"; }
  static void Describe(Fields<Readied>& f) {
    f.Add("Label", &Readied::Label).Prepare([](Readied& r, int references) {
      Prepared()[r.Label] += 1000 + references;  // once, and how often the template is named
    });
  }
  std::string Label;
};

class Namer : public Component {
 public:
  static const char* KindName() { return "Namer"; }
  static void Describe(Fields<Namer>& f) {
    f.Asset("One", &Namer::One, "template").Asset("Many", &Namer::Many, "template");
  }
  std::shared_ptr<Template> One;
  std::vector<std::shared_ptr<Template>> Many;
};

class TemplatePrepare : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Registry::Get().Find("Readied")) Registry::Get().Register<Readied>();
    if (!Registry::Get().Find("Namer")) Registry::Get().Register<Namer>();
  }
  void SetUp() override {
    Prepared().clear();
    dir_ = fs::temp_directory_path() / ("sr_prepare_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "scene.json").string();
    // a: named twice by objects and once in a list; b: in the list, and names c; d: by nobody.
    std::ofstream(path_) << R"({"templates": [
      {"id": "a", "objects": [{"id": "ra", "components": [{"type": "Readied", "Label": "a"}]}]},
      {"id": "b", "objects": [{"id": "rb", "components": [{"type": "Readied", "Label": "b"},
                                                          {"type": "Namer", "One": "#c"}]}]},
      {"id": "c", "objects": [{"id": "rc"}, {"id": "kc", "parent": "rc", "components": [{"type": "Readied", "Label": "c"}]}]},
      {"id": "d", "objects": [{"id": "rd", "components": [{"type": "Readied", "Label": "d"}]}]}],
     "objects": [{"id": "x", "components": [{"type": "Namer", "One": "#a"}]},
                 {"id": "y", "active": false, "components": [{"type": "Namer", "One": "#a", "Many": ["#a", "#b"]}]}]})";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string path_;
};

TEST_F(TemplatePrepare, EachNamedTemplateIsPreparedOnceAtLoadWithItsReferences) {
  World world;
  std::vector<std::string> problems;
  ASSERT_TRUE(LoadSceneFile(world, path_, problems)) << (problems.empty() ? "" : problems[0]);
  std::map<std::string, int> expected{{"a", 1003}, {"b", 1001}, {"c", 1001}};
  EXPECT_EQ(Prepared(), expected);
}

TEST_F(TemplatePrepare, ADryRunPreparesNothing) {
  EXPECT_EQ(ValidateSceneFile(path_), std::vector<std::string>{});
  EXPECT_TRUE(Prepared().empty());
}

}  // namespace
}  // namespace sr
