// The string tables against the scenes: every text a shipped scene or the code shows has an
// English entry, every language translates every entry, and no text is wider or taller than
// its rect in any language at any text size, on a landscape screen and a phone held upright,
// as the renderer's own layout (DejaVu Sans, wrapped at spaces) measures it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "app/app.h"
#include "menu/BaseOpen.h"
#include "menu/ComfortSetting.h"
#include "menu/DownInterface.h"
#include "menu/PageRecord.h"
#include "menu/RunBest.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/asset.h"
#include "platform/core/backend/json_text.h"
#include "platform/core/dialog.h"
#include "platform/core/overlay.h"
#include "platform/core/texts.h"
#include "platform/core/world.h"
#include "platform/services/log.h"
#include "platform/render/backend/ui_atlas.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"
#include "run/SystemKilling.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// A failed read marks the test but doesn't stop it; a null document then adds no texts in
// SceneTexts.
nlohmann::json Read(const std::string& path) {
  nlohmann::json doc;
  std::string error;
  EXPECT_TRUE(ReadJsonFile(path, doc, error)) << error;
  return doc;
}

// Looks the table up through the asset store, so a test that changes the store's root reads its
// own tables. The copy into an ordered map makes failures come out in key order.
std::map<std::string, std::string> TableOf(const std::string& code) {
  StringTable t;
  std::string error;
  EXPECT_TRUE(ReadStringTable(AssetStore::Get().Resolve("lang/" + code + ".json"), t, error)) << error;
  return {t.texts.begin(), t.texts.end()};
}

// Tells texts that need a translation from numbers and symbols. Bytes from 0x80 up count as
// letters because Cyrillic is made of them in UTF-8, but so are the stars and the dot; a text
// built solely of those and spaces is therefore turned down. "75%" gives false, "Ok" gives true.
// The unsigned char matters, as isalpha is undefined for negative values.
bool HasLetters(const std::string& s) {
  for (unsigned char c : s)
    if (std::isalpha(c) || c >= 0x80) return s.find_first_not_of("\u2605\u2606\u25cf ") != std::string::npos;
  return false;
}

// The texts the code writes into labels, with the numbers the widest real values have.
const char* const kCodeTexts[] = {
    "Best 99999 m",
    "Not played yet",
    "Finish level 12 to open it",
    "-40 RESERVE",
    "+100 RESERVE",
    "Out of reserve at 99999 m",
    "Recorded Logs: 999",
    "Rewarded = 999",
    "Time Left: 00:59",
    // dialogs, the rate box and notices
    "Ok",
    "Terms and Conditions",
    "shardrun is a free to play game. This product is subject to our terms of services and privacy policy. "
    "Press ok to accept the terms and conditions and priavcy policy",
    "No connection",
    "No connection: try again when online",
    "Ad not available",
    "Sorry rewarded ad not available, please try again later.",
    "Exit Game",
    "Do you really want to exit this game?",
    "Yes",
    "No",
    "Progress not saved",
    "Your progress cannot be saved right now: the disk is full or the save file is in use. Play on; it is saved as "
    "soon as it can be.",
    "Enjoying shardrun?",
    "Rate now",
    "Later",
    "Opened in your browser",
    "Could not open the link",
    "Watch to the end to earn the reward",
};

// Every text a scene file or a piece writes: Text.text (on objects and in instances'
// overrides), a ComfortSetting's Names and a level model's objective.
void SceneTexts(const nlohmann::json& x, std::set<std::string>& out) {
  // Walks the document depth first and gathers into a set, so a text shared by many scenes is
  // checked once. Numbers, booleans and null end the recursion.
  if (x.is_object()) {
    // The kind is checked before the value is read, since get<std::string>() throws on anything
    // but a string.
    const std::string type = x.contains("type") && x["type"].is_string() ? x["type"].get<std::string>() : "";
    if (type == "Text" && x.contains("text") && x["text"].is_string()) out.insert(x["text"].get<std::string>());
    if (type == "ComfortSetting" && x.contains("Names"))
      for (const auto& n : x["Names"]) out.insert(n.get<std::string>());
    // An instance's override is keyed by the component's name and needs no "type", as in {"Text":
    // {"text": "PLAY"}}, so the check above would miss it.
    if (x.contains("Text") && x["Text"].is_object() && x["Text"].contains("text"))
      out.insert(x["Text"]["text"].get<std::string>());
    if (x.contains("primaryObjective") && x["primaryObjective"].is_string())
      out.insert(x["primaryObjective"].get<std::string>());
    // Goes into the members read above as well; the set makes meeting a text twice harmless.
    for (const auto& [k, v] : x.items()) SceneTexts(v, out);
  } else if (x.is_array()) {
    for (const auto& v : x) SceneTexts(v, out);
  }
}

// The two loops over each language compare the key sets both ways: the first finds a missing
// translation, the second a leftover whose English text was reworded or removed.
TEST(StringTables, EveryLanguageTranslatesEveryEnglishTextAndNothingElse) {
  const auto english = TableOf("en");
  ASSERT_FALSE(english.empty());
  for (const auto& [key, text] : english) EXPECT_EQ(key, text) << "lang/en.json: an English text is its own key";
  for (const std::string& code : LanguageCodes()) {
    const auto table = TableOf(code);
    for (const auto& [key, text] : english) EXPECT_TRUE(table.count(key)) << "lang/" << code << ".json lacks " << key;
    for (const auto& [key, text] : table)
      EXPECT_TRUE(english.count(key)) << "lang/" << code << ".json: " << key << " is no English text of the game";
  }
}

TEST(StringTables, EveryTextTheScenesAndTheCodeShowHasAnEntry) {
  const auto english = TableOf("en");
  std::set<std::string> texts(std::begin(kCodeTexts), std::end(kCodeTexts));
  for (const char* folder : {"scenes", "prefabs"})
    for (const auto& f : fs::directory_iterator(fs::path(SR_ASSET_DIR) / folder))
      if (f.path().extension() == ".json") SceneTexts(Read(f.path().string()), texts);
  // Keeps the test from passing on nothing: the code's own list holds 28 texts, so the scenes and
  // prefabs must bring at least 23 more.
  ASSERT_GT(texts.size(), 50u);
  for (const std::string& t : texts) {
    if (!HasLetters(t)) continue;
    // A text with numbers is looked up by its pattern: "Best 99999 m" is covered by the entry
    // "Best {} m".
    EXPECT_TRUE(english.count(t) || english.count(StringTable::Pattern(t)))
        << "no entry for " << t << " (nor " << StringTable::Pattern(t) << ") in lang/en.json";
  }
}

TEST(StringTables, TheTextSettingsFallBackToEnglishAndPutNumbersBack) {
  World world;
  UiTexts& texts = TextsOf(world);
  std::string scratch, error;
  EXPECT_EQ(texts.Show("MENU", scratch), "MENU");
  ASSERT_TRUE(texts.SetLanguage("de", error)) << error;
  EXPECT_EQ(texts.Show("MENU", scratch), "MENÜ");
  // The number is carried over: the entry "Best {} m" is translated and 1234 goes back into its
  // place.
  EXPECT_EQ(texts.Show("Best 1234 m", scratch), "Bestwert 1234 m");
  EXPECT_EQ(texts.Show("Level 7  \u2014  Upside", scratch), "Level 7  \u2014  Kopfüber");
  EXPECT_EQ(texts.Show("a text no table knows", scratch), "a text no table knows");
  // A refused language must leave the previous one in force, so "de" is still expected on the next
  // line.
  EXPECT_FALSE(texts.SetLanguage("xx", error));
  EXPECT_EQ(texts.language(), "de");
  ASSERT_TRUE(texts.SetLanguage("ru", error)) << error;
  EXPECT_EQ(texts.Show("Volume 75%", scratch), "Громкость 75%");
  // The encoding and the region are ignored when a table for the language exists, so "pt_PT" lands
  // on "pt-BR". The "C" locale and a language without a table give an empty code.
  for (const auto& [tag, code] : std::vector<std::pair<std::string, std::string>>{
           {"de_DE.UTF-8", "de"}, {"pt_PT", "pt-BR"}, {"pt-BR", "pt-BR"}, {"fr-CA", "fr"}, {"C", ""}, {"ja_JP", ""}})
    EXPECT_EQ(LanguageOfTag(tag), code) << tag;
}

TEST(StringTables, ADialogShowsInThePlayersLanguageAndIsStillAnsweredByItsEnglishLabel) {
  World world;
  std::string error;
  ASSERT_TRUE(TextsOf(world).SetLanguage("de", error)) << error;
  TextsOf(world).SetTextSize(150);
  bool yes = false;
  world.dialogs().Show(world, DialogContent{"Exit Game",
                                            "Do you really want to exit this game?",
                                            {DialogButton{"Yes", [&] { yes = true; }}, DialogButton{"No", nullptr}},
                                            nullptr});
  // Draws the dialog into a list instead of onto a screen and maps each text shown to its pixel
  // size.
  auto labels = [&](std::map<std::string, int>& out) {
    OverlayDraw draw;
    world.dialogs().Draw(draw, Vec2(1280.f, 720.f));
    for (const auto& it : draw.items)
      if (it.kind == OverlayItem::Kind::Text) out[it.text] = it.pixelSize;
  };
  std::map<std::string, int> large, small;
  labels(large);
  EXPECT_TRUE(large.count("Spiel beenden"));
  EXPECT_TRUE(large.count("Ja"));
  EXPECT_TRUE(large.count("Nein"));
  // The same dialog stays open between the two draws, so the smaller size shows that the setting
  // is read when drawing, not when the dialog opens.
  TextsOf(world).SetTextSize(100);
  labels(small);
  EXPECT_LT(small["Spiel beenden"], large["Spiel beenden"]);
  // The button is drawn as "Ja", yet it is pressed by the label it was created with, so an answer
  // given by label works in whatever language is set.
  EXPECT_TRUE(world.dialogs().Press(world, "Yes"));
  EXPECT_TRUE(yes);
}

// A table from another asset folder: English has three texts, German translates two.
class OwnTables : public ::testing::Test {
 protected:
  // The asset store is shared by the whole process, so its roots are saved before SetRoot replaces
  // them. The test's name in the path keeps these tests' folders apart when they run side by side.
  void SetUp() override {
    dir =
        fs::temp_directory_path() / ("sr_tables_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "lang");
    roots = AssetStore::Get().roots();
    AssetStore::Get().SetRoot(dir.string());
  }
  // SetRoot must come first, as it starts the list anew; AddRoot then appends the others in their
  // old order. Without this, later tests would look for assets in a deleted folder.
  void TearDown() override {
    AssetStore::Get().SetRoot(roots.front());
    for (size_t i = 1; i < roots.size(); ++i) AssetStore::Get().AddRoot(roots[i]);
    fs::remove_all(dir);
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // test loads it.
  void Write(const std::string& code, const std::string& json) {
    std::ofstream(dir / "lang" / (code + ".json")) << json;
  }
  fs::path dir;
  std::vector<std::string> roots;
};

TEST_F(OwnTables, AMissingTranslationShowsEnglishWithOneWarningAtLoad) {
  Write("en", R"({"texts": {"PLAY": "PLAY", "BACK": "BACK", "Best {} m": "Best {} m"}})");
  Write("de", R"({"texts": {"PLAY": "SPIELEN", "Best {} m": "Bestwert {} m"}})");
  World world;
  UiTexts& texts = TextsOf(world);
  // Must exist before the first SetLanguage, as that call logs the warning.
  LogCapture log;
  std::string error, scratch;
  ASSERT_TRUE(texts.SetLanguage("de", error)) << error;
  EXPECT_EQ(texts.Show("PLAY", scratch), "SPIELEN");
  EXPECT_EQ(texts.Show("BACK", scratch), "BACK") << "English, never an empty label";
  // Leaving German and coming back would show a second warning if one were logged at each switch;
  // the count below must stay at 1.
  ASSERT_TRUE(texts.SetLanguage("en", error));
  ASSERT_TRUE(texts.SetLanguage("de", error));
  int warnings = 0;
  for (const std::string& line : log.lines()) warnings += line.find("not translated") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(log.Contains("lang/de.json: 1 texts not translated, shown in English: \"BACK\""));
}

TEST_F(OwnTables, ABrokenTableIsRefusedByFileAndTextAndTheLanguageStays) {
  Write("en", R"({"texts": {"PLAY": "PLAY", "Best {} m": "Best {} m"}})");
  // Each case breaks one rule and names the words the error must hold. In the second, the key has
  // one {} and the translation none, hence "0 places".
  const std::pair<const char*, const char*> cases[] = {
      {R"({"texts": {"PLAY": ""}})", "\"PLAY\": the translation is empty"},
      {R"({"texts": {"Best {} m": "Bestwert m"}})", "\"Best {} m\": the translation has 0 places for numbers"},
      {R"({"texts": {"PLAY": 3}})", "\"PLAY\": the translation is not a string"},
      {R"({"PLAY": "SPIELEN"})", "\"texts\": missing"},
  };
  for (const auto& [json, why] : cases) {
    Write("it", json);
    StringTable t;
    std::string error;
    EXPECT_FALSE(ReadStringTable((dir / "lang" / "it.json").string(), t, error)) << json;
    EXPECT_NE(error.find("it.json"), std::string::npos) << error;
    EXPECT_NE(error.find(why), std::string::npos) << error;
  }
  World world;
  std::string error;
  // The file on disk is still the last case's, the one without "texts", so the switch is refused
  // and a new world keeps English.
  EXPECT_FALSE(TextsOf(world).SetLanguage("it", error));
  EXPECT_EQ(TextsOf(world).language(), "en");
}

// The texts a label may show: its own, and what the code or its setting writes into it.
std::vector<std::string> TextsOfLabel(World& world, Text& label) {
  // Finds who writes into the label by comparing pointers, so a label keeps its own text and gains
  // those of each component that refers to it. Code that writes a new text into a label needs its
  // widest value here, and in kCodeTexts if it has letters; "999999" has none.
  std::vector<std::string> out{label.text};
  for (const auto& o : world.objects()) {
    if (auto* c = o->GetComponent<ComfortSetting>(); c && c->Label.get() == &label)
      out.insert(out.end(), c->Names.begin(), c->Names.end());
    if (auto* p = o->GetComponent<PageRecord>(); p && p->DistanceText.get() == &label)
      out.insert(out.end(), {"Best 99999 m", "Not played yet"});
    if (auto* b = o->GetComponent<BaseOpen>(); b && b->LockedLine.get() == &label)
      out.push_back("Finish level 12 to open it");
    if (auto* r = o->GetComponent<RunBest>(); r && r->Label.get() == &label) out.push_back("Best 99999 m");
    if (auto* d = o->GetComponent<DownInterface>(); d && d->Distance.get() == &label) out.push_back("999999");
    if (auto* s = o->GetComponent<SystemKilling>()) {
      if (s->ChangeText.get() == &label) out.insert(out.end(), {"-40 RESERVE", "+100 RESERVE"});
      if (s->ReasonText.get() == &label) out.push_back("Out of reserve at 99999 m");
    }
  }
  return out;
}

struct Screen {
  int width, height;
  float ratio;
};

// Measures each label in each language at three text sizes on two screens. Overflows are gathered
// and reported together at the end, so one run lists them all. No frame is run and nothing is
// skipped for being inactive, so labels hidden at the start are measured too.
TEST(StringTables, NoTextOverflowsItsRectInAnyLanguageAtAnyTextSize) {
  UiAtlas atlas;
  std::string error;
  // The measurements hold for this font alone, so the test fails at once where it isn't installed.
  ASSERT_TRUE(atlas.OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", error)) << error;
  AudioSystem::Init(AudioBackend::Null);
  std::vector<std::string> problems;
  // Every shipped scene: the courses share their HUD, yet each has rooms and hints of its own.
  std::vector<std::string> scenes;
  for (const auto& f : fs::directory_iterator(fs::path(SR_ASSET_DIR) / "scenes"))
    if (f.path().extension() == ".json" && f.path().stem() != "build") scenes.push_back(f.path().stem().string());
  std::sort(scenes.begin(), scenes.end());
  for (const std::string& scene : scenes) {
    Options opt;
    opt.scene = scene;
    opt.headless = true;
    opt.memoryPrefs = true;
    opt.offline = true;
    auto world = MakeGameWorld(opt, error);
    ASSERT_TRUE(world) << error;
    for (const Screen& s : {Screen{1280, 720, 1.f}, Screen{390, 844, 3.f}}) {
      const Vec2 pixels(float(s.width) * s.ratio, float(s.height) * s.ratio);
      // Given in pixels, not points: the phone's 390 x 844 at ratio 3 becomes 1170 x 2532.
      world->input().screenSize = pixels;
      for (const auto& o : world->objects()) {
        Text* text = o->GetComponent<Text>();
        RectTransform* rt = o->GetComponent<RectTransform>();
        Canvas* canvas = UiSystem::CanvasOf(*o);
        if (!text || !rt || !canvas) continue;
        const float scale = UiSystem::Scale(*canvas, pixels);
        const Vec2 canvasSize = UiSystem::CanvasSize(*canvas, pixels);
        // Texts grow with their rects' portrait arrangement, as the UI walk scales them.
        float portraitScale = 1.f;
        // Applies when the canvas is taller than wide. The factors multiply from the text up
        // through its parents: 1.5 on the text and 1.2 on a parent give 1.8.
        if (canvasSize.y > canvasSize.x)
          for (Transform* t = &o->transform(); t; t = t->parent())
            if (auto* r = t->gameObject().GetComponent<RectTransform>(); r && r->portrait)
              portraitScale *= r->portraitScale;
        // The rect comes in canvas units and is scaled to pixels to match the font size below; z
        // is its width and w its height.
        const Vec4 rect = rt->ScreenRect(canvasSize) * scale;
        if (rect.z <= 0.f || rect.w <= 0.f) continue;
        for (const std::string& english : TextsOfLabel(*world, *text)) {
          if (english.empty()) continue;
          for (const std::string& code : LanguageCodes()) {
            UiTexts& texts = TextsOf(*world);
            // The language belongs to the world, so it has to be set before Show is asked for the
            // text.
            ASSERT_TRUE(texts.SetLanguage(code, error)) << error;
            std::string scratch;
            const std::string shown = texts.Show(english, scratch);
            for (int size : {100, 125, 150}) {
              // Rounded to whole pixels and never below 1: a font size of 30 at scale 1 and 125 %
              // is 37.5, which becomes 38.
              const int px =
                  std::max(1, int(std::lround(float(text->fontSize) * scale * portraitScale * float(size) / 100.f)));
              UiAtlas::TextExtent e = atlas.Measure(shown, px, rect);
              // Measuring can fill the atlas. It is then emptied and the text measured again, so
              // that the result doesn't come from an atlas that ran out of room.
              if (atlas.full()) {
                atlas.Reset();
                e = atlas.Measure(shown, px, rect);
              }
              if (!e.fits)
                problems.push_back(scene + " " + std::to_string(s.width) + "x" + std::to_string(s.height) + " " + code +
                                   " " + std::to_string(size) + "%: \"" + o->sceneId() + "\" " + shown + ": " +
                                   std::to_string(e.width) + "x" + std::to_string(e.height) + " in " +
                                   std::to_string(int(rect.z)) + "x" + std::to_string(int(rect.w)));
            }
          }
        }
      }
    }
    // Ends this scene's world before the next one is made.
    world->Quit();
  }
  std::string all;
  for (const auto& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << problems.size() << " texts overflow their rects:\n" << all;
}

}  // namespace
}  // namespace sr
