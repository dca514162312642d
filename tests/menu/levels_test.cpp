// The level list painter, the level buttons' fade into a level, and the record marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "menu/BaseOpen.h"
#include "menu/RecordUse.h"
#include "menu_fixture.h"
#include "platform/audio/audio.h"
#include "platform/scenefile/scenefile.h"
#include "platform/services/log.h"
#include "run/Finish.h"

namespace sr::test {
namespace {

class Levels : public MenuWorld {
 protected:
  void SetUp() override {
    MenuWorld::SetUp();
    // As in the game: a scene that fails its checks never clears the playing one.
    world.scenes().SetChecker([this](const std::string& name, std::string& error) {
      asked.push_back(name);
      if (name != "broken") return true;
      error = "scenes/broken.json: object \"x\": bad";
      return false;
    });
    world.scenes().SetLoader([this](World&, const std::string& name, std::string&) {
      loads.push_back(name);
      return true;
    });
    music = &world.CreateObject("Music");
    music->AddComponent<AudioSource>().volume = 0.8f;
    cover = &world.CreateObject("Cover");
    cover->AddComponent<Image>().color.a = 0.f;
    cover->SetActive(false);
    loading = &world.CreateObject("Loading");
    loading->SetActive(false);
  }
  BaseOpen& Button(int level,
                   std::vector<std::string> names = {"course_tutorial", "course_01", "course_02", "course_03"}) {
    GameObject& o = world.CreateObject("Level" + std::to_string(level));
    BaseOpen& b = o.AddComponent<BaseOpen>();
    b.LevelsList = level;
    b.LevelsListName = std::move(names);
    b.MusicPlay = music;
    b.Fon2 = cover->GetComponent<Image>();
    b.Fon2GO = cover;
    b.Loading = loading;
    return b;
  }
  std::vector<std::string> loads, asked;
  GameObject *music, *cover, *loading;
};

// With progress 3, tiles 0 to 3 get their open picture and tiles 4 and 5 the locked one: the level
// equal to the progress is open too.
TEST_F(Levels, PainterPaintsOneLevelPerFrameOpenUpToTheProgress) {
  world.prefs().SetInt("AssembleL", 3);
  GameObject& o = world.CreateObject("LevelList");
  BaseOpen& painter = o.AddComponent<BaseOpen>();
  painter.ThisBase = true;
  std::vector<Image*> images;
  for (int i = 0; i < 6; ++i) {
    GameObject& img = world.CreateObject("Tile" + std::to_string(i));
    images.push_back(&img.AddComponent<Image>());
    painter.Levels.push_back(images.back());
    painter.OpenLevels.push_back(Pic(i));
    // Numbered from 10 so that no locked picture shares a number with an open one.
    painter.BlokLevels.push_back(Pic(10 + i));
  }
  Frames(1);
  EXPECT_EQ(images[0]->sprite, painter.OpenLevels[0]);
  EXPECT_EQ(images[1]->sprite, nullptr) << "one image per frame";
  // One frame for each of the five tiles left, after which the painter must also report that it
  // has stopped.
  Frames(5);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(images[size_t(i)]->sprite, i <= 3 ? painter.OpenLevels[size_t(i)] : painter.BlokLevels[size_t(i)]) << i;
  EXPECT_FALSE(painter.painting());
}

TEST_F(Levels, PainterCreatesTheProgressKeyOnAFreshStore) {
  GameObject& o = world.CreateObject("LevelList");
  o.AddComponent<BaseOpen>().ThisBase = true;
  Frames(1);
  // HasKey tells a stored 0 from a key that was never written.
  ASSERT_TRUE(world.prefs().HasKey("AssembleL"));
  EXPECT_EQ(world.prefs().GetInt("AssembleL"), 0);
}

// A locked level opens nothing, but the player sees the tap was heard: the button shakes about
// its own place and comes back to it, and the line says which level to finish first.
TEST_F(Levels, LockedLevelShakesSaysWhichLevelOpensItAndOpensNothing) {
  world.prefs().SetInt("AssembleL", 3);
  BaseOpen& b = Button(4, {"a", "b", "c", "d", "e"});
  GameObject& lineObj = world.CreateObject("Line");
  Text& line = lineObj.AddComponent<Text>();
  b.LockedLine = &line;
  b.transform().SetLocalPosition(Vec3(5.f, 0.f, 0.f));
  world.Tap(b.gameObject());
  float furthest = 0.f;
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    furthest = std::max(furthest, std::abs(b.transform().localPosition().x - 5.f));
  }
  EXPECT_GT(furthest, 3.f) << "it shakes";
  EXPECT_EQ(line.text, "Finish level 3 to open it");
  Frames(70);
  EXPECT_FALSE(b.shaking());
  EXPECT_FLOAT_EQ(b.transform().localPosition().x, 5.f) << "back where it was";
  EXPECT_FALSE(b.timeDown());
  EXPECT_FALSE(cover->activeSelf());
  EXPECT_TRUE(loads.empty());
  // A second tap mid-shake starts it again from the button's own place, not from an offset.
  world.Tap(b.gameObject());
  Frames(3);
  world.Tap(b.gameObject());
  Frames(40);
  EXPECT_FLOAT_EQ(b.transform().localPosition().x, 5.f);
}

TEST_F(Levels, OpenLevelFadesTheCoverInAndTheMusicDownThenLoadsItsScene) {
  world.prefs().SetInt("AssembleL", 3);
  BaseOpen& b = Button(3);
  world.Tap(b.gameObject());
  Frames(1);
  EXPECT_TRUE(cover->activeSelf());
  EXPECT_TRUE(loading->activeSelf());
  Frames(48);
  EXPECT_TRUE(loads.empty()) << "still fading";
  // The source's volume is not held at 0: after 49 frames it has dropped by more than 0.9, to
  // below -0.1.
  EXPECT_LT(music->GetComponent<AudioSource>()->volume, 0.8f - 0.9f);
  // The load has to come between frame 50 and frame 54, and once only.
  Frames(5);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0], "course_03");
}

TEST_F(Levels, ProgressIsReadAfreshAtEachTap) {
  // Nothing is stored yet, so level 1 is still locked at the first tap. The second tap uses the
  // same button, which must not have kept the old progress.
  BaseOpen& b = Button(1);
  world.Tap(b.gameObject());
  Frames(1);
  EXPECT_FALSE(b.timeDown());
  world.prefs().SetInt("AssembleL", 1);
  world.Tap(b.gameObject());
  Frames(1);
  EXPECT_TRUE(b.timeDown());
}

TEST_F(Levels, RefusedLevelLiftsTheCoverAndBringsTheMusicBack) {
  // Level 0 is open even on a fresh store, so the tap gets through to the checker, which refuses
  // this name.
  BaseOpen& b = Button(0, {"broken"});
  LogCapture log;
  world.Tap(b.gameObject());
  Frames(60);
  // Asked once and never loaded: the refusal comes from the check, before the loader is reached.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(loads.empty());
  EXPECT_FALSE(cover->activeSelf());
  EXPECT_FALSE(loading->activeSelf());
  EXPECT_FLOAT_EQ(music->GetComponent<AudioSource>()->volume, 0.8f);
  EXPECT_TRUE(log.Contains("would not load"));
  // The menu is usable again: the same button can be tried once more.
  world.Tap(b.gameObject());
  Frames(1);
  EXPECT_TRUE(b.timeDown());
}

// A level whose scene is still on its way (the page fetches the courses after the menu is up)
// passes the button's checks, and a tap on it keeps the cover and the loading sign up, the
// music down, and nothing refused, until the scene comes; then it loads.
TEST_F(Levels, ALevelOnItsWayWaitsUnderTheCoverThenLoads) {
  world.prefs().SetInt("AssembleL", 3);
  SetScenesOnTheirWay({"course_later"});
  EXPECT_TRUE(SceneIsKnown("course_later"));
  EXPECT_FALSE(SceneIsKnown("course_nowhere"));
  EXPECT_FALSE(SceneIsKnown("../course_later"));
  bool here = false;
  world.scenes().SetArrived([&](const std::string& name) { return name != "course_later" || here; });
  BaseOpen& b = Button(1, {"course_tutorial", "course_later"});
  LogCapture log;
  world.Tap(b.gameObject());
  Frames(200);
  EXPECT_TRUE(loads.empty());
  EXPECT_TRUE(world.scenes().waiting());
  EXPECT_TRUE(cover->activeSelf());
  EXPECT_TRUE(loading->activeSelf());
  EXPECT_FALSE(log.Contains("would not load"));
  here = true;
  SetScenesOnTheirWay({});
  Frames(1);
  EXPECT_EQ(loads, (std::vector<std::string>{"course_later"}));
  EXPECT_FALSE(world.scenes().waiting());
  EXPECT_FALSE(SceneIsKnown("course_later"));
}

// Scene loads set fields before Awake; an object added inactive then activated does the same.
RecordUse& Placed(World& w, GameObject& fin, GameObject& sprite, const char* name = "Marker") {
  GameObject& m = w.CreateObject(name);
  m.SetActive(false);
  // The marker keeps this x and y; only z is replaced by the best distance.
  m.transform().SetPosition(Vec3(1.f, 2.f, 3.f));
  RecordUse& r = m.AddComponent<RecordUse>();
  r.FinishObj = &fin;
  r.Sprite = &sprite;
  m.SetActive(true);
  return r;
}

TEST_F(MenuWorld, RecordMarkerStandsAtTheBestDistanceAndShowsAfterSevenSeconds) {
  world.prefs().SetInt("AssembleL", 1);
  world.prefs().SetInt("course_x_best", 57);
  GameObject& fin = world.CreateObject("Finish");
  Finish& f = fin.AddComponent<Finish>();
  // Finishing this level would raise the progress to 2. The stored 1 is below that, so the level
  // counts as unfinished and its marker may show.
  f.NewAssembleL = 2;
  f.AssembleName = "course_x_best";
  GameObject& sprite = world.CreateObject("Sprite");
  sprite.SetActive(false);
  RecordUse& r = Placed(world, fin, sprite);
  // Checked before any frame has run: activating the marker is enough to read the record and move
  // it.
  EXPECT_EQ(r.distance(), 57);
  EXPECT_EQ(r.transform().position(), Vec3(1.f, 2.f, 57.f));
  Frames(349);
  EXPECT_FALSE(sprite.activeSelf()) << "6.98 s";
  // Three more steps of 0.02 s bring the time to 7.04 s, just past the seven seconds.
  Frames(3);
  EXPECT_TRUE(sprite.activeSelf());
}

TEST_F(MenuWorld, RecordMarkerOfAFinishedLevelStaysHidden) {
  // Equal to NewAssembleL below, which already counts as finished; the marker then switches its
  // own object off as it is activated.
  world.prefs().SetInt("AssembleL", 2);
  GameObject& fin = world.CreateObject("Finish");
  Finish& f = fin.AddComponent<Finish>();
  f.NewAssembleL = 2;
  f.AssembleName = "course_x_best";
  GameObject& sprite = world.CreateObject("Sprite");
  sprite.SetActive(false);
  RecordUse& r = Placed(world, fin, sprite);
  EXPECT_FALSE(r.gameObject().activeSelf());
  // 8 s, so the sprite would have appeared by now if the wait were still running.
  Frames(400);
  EXPECT_FALSE(sprite.activeSelf());
}

}  // namespace
}  // namespace sr::test
