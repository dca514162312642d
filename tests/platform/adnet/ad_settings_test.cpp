// The local networks' settings file: the shipped file reads, and bad files are refused with
// the file, the network and the field, leaving the settings as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/adnet/ad_settings.h"

namespace sr::adnet {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own under the system's temporary directory, named after the
// process and the test, so that runs side by side do not overwrite each other's networks.json.
class AdSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Parameterised names hold a '/': one flat folder per test, removed whole.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A name such as "NamesTheFileTheNetworkAndTheField/UnknownField" would otherwise make two
    // nested folders, and removing dir would leave the outer one behind.
    std::replace(name.begin(), name.end(), '/', '_');
    std::string folder = "sr_adsettings_";
    folder += std::to_string(::getpid());
    folder += "_" + name;
    dir = fs::temp_directory_path() / folder;
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& text) {
    std::string path = (dir / "networks.json").string();
    // The stream is a temporary that ends with this statement, so the text is flushed and the file
    // closed before the path is handed back. A second call in the same test overwrites the first
    // file.
    std::ofstream(path) << text;
    return path;
  }
  fs::path dir;
};

TEST_F(AdSettingsFile, TheShippedFileReads) {
  AdSettings s;
  std::string error;
  ASSERT_TRUE(ReadAdSettings(std::string(SR_ASSET_DIR) + "/ads/networks.json", s, error)) << error;
  ASSERT_EQ(s.networks.size(), 5u);
  EXPECT_TRUE(s.For("Vistro").refill);
  EXPECT_EQ(s.For("Vistro").placements.at("rewardedVideo"), AdFormat::Rewarded);
  EXPECT_EQ(s.For("Chartboost").rewardAmount, 10);
  // Goes through every network in the file and names the one that lacks pictures.
  for (const auto& [name, n] : s.networks) EXPECT_FALSE(n.pictures.empty()) << name;
}

TEST_F(AdSettingsFile, FieldsLeftOutKeepTheNetworksDefaults) {
  AdSettings s;
  std::string error;
  // The file sets one field of one network. The checks below cover three kinds of gap: another
  // field of Admob, a network the file does not mention, and Vistro's two placements; each must
  // come from the defaults.
  ASSERT_TRUE(ReadAdSettings(Write(R"({"Admob": {"fillRate": 0.25}})"), s, error)) << error;
  EXPECT_FLOAT_EQ(s.For("Admob").fillRate, 0.25f);
  auto defaults = DefaultAdSettings();
  EXPECT_FLOAT_EQ(s.For("Admob").adLength, defaults.For("Admob").adLength);
  EXPECT_EQ(s.For("Facebook").noFillError.code, defaults.For("Facebook").noFillError.code);
  EXPECT_EQ(s.For("Vistro").placements.size(), 2u);
}

// One file that must be refused, with the text its error has to contain.
struct BadFile {
  const char* name;
  const char* json;
  const char* expected;  // the part of the error after the file name
};

class RefusedFile : public AdSettingsFile, public ::testing::WithParamInterface<BadFile> {};

// Starts from filled settings instead of empty ones, so a reader that changed them before finding
// the fault would be caught.
TEST_P(RefusedFile, NamesTheFileTheNetworkAndTheField) {
  AdSettings s = DefaultAdSettings();
  s.networks["Admob"].fillRate = 0.5f;  // something already set that must survive
  std::string path = Write(GetParam().json), error;
  EXPECT_FALSE(ReadAdSettings(path, s, error));
  // rfind with position 0 can only match at the very start, so this asks whether the error begins
  // with the path, a colon and a space.
  EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
  EXPECT_FLOAT_EQ(s.For("Admob").fillRate, 0.5f);
  // Still five: a refused entry such as "AdMob" must not leave a sixth network behind.
  EXPECT_EQ(s.networks.size(), 5u);
}

// Names are matched with their case, so "fillrate" and "AdMob" are unknown although "fillRate" and
// "Admob" exist. Types are not converted either: 1 does not pass for true, nor 2.5 for an integer.
// Nested faults carry their path, as in failures[0].weight. The refillMax row breaks a rule
// between two fields, each acceptable alone: a cap of 4 lies below a start of 8.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedFile,
    ::testing::Values(
        BadFile{"UnknownField", R"({"Admob": {"fillrate": 0.5}})", R"(network "Admob": fillrate: unknown field)"},
        BadFile{"WrongType", R"({"Facebook": {"latency": "2"}})",
                R"(network "Facebook": latency: expected a number, got a string)"},
        BadFile{"ShareOutOfRange", R"({"Chartboost": {"fillRate": 1.5}})",
                R"(network "Chartboost": fillRate: must be between 0 and 1, got 1.5)"},
        BadFile{"NegativeSeconds", R"({"AdColony": {"closeDelay": -1}})",
                R"(network "AdColony": closeDelay: must be at least 0, got -1)"},
        BadFile{"ZeroTimeout", R"({"Admob": {"timeout": 0}})", R"(network "Admob": timeout: must be at least)"},
        BadFile{"BackOffCapBelowStart", R"({"Vistro": {"refillStart": 8, "refillMax": 4}})",
                R"(network "Vistro": refillMax: must be at least refillStart)"},
        BadFile{"FailureWeight", R"({"Admob": {"failures": [{"code": 3, "text": "x", "weight": -2}]}})",
                R"(network "Admob": failures[0].weight: must be at least 0)"},
        BadFile{"FailureWithoutText", R"({"Admob": {"failures": [{"code": 3}]}})",
                R"(network "Admob": failures[0].text: missing)"},
        BadFile{"FailureCodeNotAnInteger", R"({"Admob": {"offlineError": {"code": 2.5, "text": "x"}}})",
                R"(network "Admob": offlineError.code: expected an integer, got a number)"},
        BadFile{"RefillNotABoolean", R"({"Vistro": {"refill": 1}})",
                R"(network "Vistro": refill: expected true or false, got an integer)"},
        BadFile{"PlacementsOnAnotherNetwork", R"({"Admob": {"placements": {"video": "interstitial"}}})",
                R"(network "Admob": placements: unknown field)"},
        BadFile{"PlacementOfNoKnownFormat", R"({"Vistro": {"placements": {"video": "banner"}}})",
                R"(network "Vistro": placements.video: expected "interstitial" or "rewarded")"},
        BadFile{"PictureOutsideTheAssets", R"({"Facebook": {"pictures": ["../secret.png"]}})",
                R"(network "Facebook": pictures[0]: "../secret.png" is not a relative asset path)"},
        BadFile{"UnknownNetwork", R"({"AdMob": {}})", R"(network "AdMob": unknown network)"},
        BadFile{"NetworkNotAnObject", R"({"Admob": 3})", R"(network "Admob": expected an object of settings)"},
        BadFile{"NotAnObject", R"([1, 2])", "expected an object with one entry per network"},
        BadFile{"MalformedJson", R"({"Admob": {"fillRate": 0.5,}})", "malformed JSON"}),
    [](const auto& p) { return std::string(p.param.name); });

// The fixture makes the folder but nothing is written into it, so the path is well formed and only
// the file is absent. Only the end of the path is compared, as the folder differs from run to run.
TEST_F(AdSettingsFile, AMissingFileIsRefused) {
  AdSettings s;
  std::string error;
  EXPECT_FALSE(ReadAdSettings((dir / "absent.json").string(), s, error));
  EXPECT_NE(error.find("absent.json: cannot read the file"), std::string::npos) << error;
}

}  // namespace
}  // namespace sr::adnet
