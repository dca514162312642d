// Which asset folders the game picks from where its executable sits: an installed prefix,
// a carried assets/ folder (as a build folder is), or the roots a build-tree program had.
#include "app/asset_roots.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class AssetRoots : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("sr_asset_roots_" + std::to_string(getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_);
  }
  void TearDown() override { fs::remove_all(base_); }
  // A folder with a scenes/ folder in it, as every asset root has.
  std::string Root(const std::string& rel) {
    fs::create_directories(base_ / rel / "scenes");
    return (base_ / rel).string();
  }
  std::string Dir(const std::string& rel) {
    fs::create_directories(base_ / rel);
    return (base_ / rel).string();
  }
  fs::path base_;
};

TEST_F(AssetRoots, AnInstalledPrefixWinsOverTheBuildTree) {
  std::vector<std::string> builtIn = {Root("src/assets"), Dir("build/generated-assets")};
  std::string installed = Root("prefix/share/shardrun");
  EXPECT_EQ(sr::FindAssetRoots(base_ / "prefix" / "bin", builtIn), std::vector<std::string>{installed})
      << "the installed copy holds the generated files too: nothing from the build tree joins it";
}

TEST_F(AssetRoots, AnInstalledPrefixIsFoundWhenTheBuildTreeIsGone) {
  std::vector<std::string> builtIn = {(base_ / "moved/assets").string(), (base_ / "moved/generated").string()};
  std::string installed = Root("prefix/share/shardrun");
  EXPECT_EQ(sr::FindAssetRoots(base_ / "prefix" / "bin", builtIn), std::vector<std::string>{installed});
}

TEST_F(AssetRoots, AssetsCarriedBesideTheExecutableBringTheirGeneratedFiles) {
  std::vector<std::string> builtIn = {Root("src/assets")};
  std::string carried = Root("game/assets");
  EXPECT_EQ(sr::FindAssetRoots(base_ / "game", builtIn), std::vector<std::string>{carried});
  std::string generated = Dir("game/generated-assets");
  EXPECT_EQ(sr::FindAssetRoots(base_ / "game", builtIn), (std::vector<std::string>{carried, generated}));
}

TEST_F(AssetRoots, TheBuildTreeServesABinaryBuiltInIt) {
  std::vector<std::string> builtIn = {Root("src/assets"), Dir("build/generated-assets")};
  EXPECT_EQ(sr::FindAssetRoots(base_ / "build", builtIn), builtIn);
  // A share/shardrun without scenes (a half-removed install) is not an asset folder.
  Dir("share/shardrun/sounds");
  EXPECT_EQ(sr::FindAssetRoots(base_ / "build", builtIn), builtIn);
}

TEST(InstalledAssetDir, IsTheSharedFolderBesideTheGamesFolder) {
  EXPECT_EQ(sr::InstalledAssetDir("/usr/games"), fs::path("/usr/share/shardrun"));
  EXPECT_EQ(sr::InstalledAssetDir("/opt/x/games/"), fs::path("/opt/x/share/shardrun"));
}

TEST_F(AssetRoots, NothingFoundLeavesTheChoiceToTheCaller) {
  std::vector<std::string> builtIn = {(base_ / "gone/assets").string()};
  EXPECT_TRUE(sr::FindAssetRoots(base_ / "bin", builtIn).empty());
}

}  // namespace
