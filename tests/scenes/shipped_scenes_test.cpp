// Every scene the game ships passes the loader's checks, is in the build list's reach, and
// runs a few seconds headless without trouble: a broken scene fails here, not in a player's hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/app.h"
#include "app/course_world.h"
#include "platform/core/world.h"
#include "platform/scenefile/scenefile.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

fs::path ScenesDir() { return fs::path(SR_ASSET_DIR) / "scenes"; }

// Called while GoogleTest registers the parameterized tests, before any test body runs. With the
// error code, a scenes folder that can't be opened gives an empty list instead of an exception.
std::vector<std::string> ShippedScenes() {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(ScenesDir(), ec))
    if (e.path().extension() == ".json" && e.path().filename() != "build.json" && LooksLikeSceneFile(e.path().string()))
      names.push_back(e.path().stem().string());
  // Directory order is unspecified; sorting keeps the order of the tests the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

class ShippedScene : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() { RegisterAllComponents(); }
};

TEST_P(ShippedScene, PassesTheLoadersChecks) {
  auto problems = ValidateSceneFile((ScenesDir() / (GetParam() + ".json")).string());
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST_P(ShippedScene, RunsHeadless) {
  auto world = HeadlessCourse(GetParam());
  ASSERT_TRUE(world);
  world->Advance(3.f);
  EXPECT_FALSE(RunReportJson(*world).empty());
}

// The file's stem becomes the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Assets, ShippedScene, ::testing::ValuesIn(ShippedScenes()),
                         [](const auto& p) { return p.param; });
// Without this, GoogleTest reports a failure when the list of scenes is empty.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ShippedScene);

// Checks one direction: a listed name without a scene file fails, while a scene that is absent
// from the list does not.
TEST(BuildList, NamesOnlyShippedScenes) {
  fs::path list = ScenesDir() / "build.json";
  if (!fs::exists(list)) GTEST_SKIP() << "no build list yet";
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(ReadBuildList(list.string(), names, error)) << error;
  EXPECT_FALSE(names.empty());
  for (auto& n : names) EXPECT_TRUE(fs::exists(ScenesDir() / (n + ".json"))) << n;
}

}  // namespace
}  // namespace sr
