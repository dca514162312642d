// The settings toggle, the graphics button's quality cycle, the sound button and the
// distance label.
#include <gtest/gtest.h>

#include <climits>

#include "menu/DownInterface.h"
#include "menu/Settings.h"
#include "menu_fixture.h"
#include "platform/audio/audio.h"
#include "platform/fx/fx.h"

namespace sr::test {
namespace {

// Builds the settings toggle, the graphics button and the sound button in code, presses them by
// calling OnDown or Tap, and steps frames of 0.02 s to follow their timing. Results are read from
// the components' state numbers, the stored prefs, and the quality level and listener pause. Those
// last two are reached through static calls and outlive each test's world, so TearDown puts them
// back. A stored value must be set before its button is built, since the button picks it up on
// activation or in its first frame.
class SettingsWorld : public MenuWorld {
 protected:
  void TearDown() override {
    Quality::SetLevel(2);
    AudioListener::SetPause(false);
  }
  // Adds its two bars to the fixture's list without clearing it, so a second call in one test
  // would leave the first toggle's bars at indexes 0 and 1.
  Settings& Toggle() {
    GameObject& o = world.CreateObject("SettingsButton");
    o.AddComponent<Animation>();
    Settings& s = o.AddComponent<Settings>();
    s.ThisRuleSetting = true;
    for (int i = 0; i < 2; ++i) {
      GameObject& bar = world.CreateObject("Bar" + std::to_string(i));
      bar.AddComponent<Animation>();
      bars.push_back(&bar);
      s.BarsArray.push_back(&bar);
    }
    s.SettAnim = {Clip("sett_open", 0.4f), Clip("sett_close", 0.4f)};
    // The lengths differ on purpose for the timing checks: the toggle stays busy for the longer
    // 0.5 s, not for the 0.3 s of the other bar clip or the 0.4 s of the button's own.
    s.BarAnim = {Clip("bar_open", 0.5f), Clip("bar_close", 0.3f)};
    return s;
  }
  Settings& Graphics() {
    GameObject& face = world.CreateObject("Face");
    face.AddComponent<Image>();
    GameObject& o = world.CreateObject("GraphicsButton");
    o.SetActive(false);  // fields first, then Awake, as a scene load does
    o.AddComponent<Image>();
    Settings& s = o.AddComponent<Settings>();
    s.ThisSettingGraphics = true;
    // Level n shows picture n - 1, so level 3 uses index 2.
    s.SpriteArray = {Pic(1), Pic(2), Pic(3)};
    s.Face = face.GetComponent<Image>();
    // Activation reads GraphicsSave and applies a valid level at once: the cycle test finds level
    // 1 set before it steps a frame.
    o.SetActive(true);
    return s;
  }
  // Presses and waits well past the fade out and in.
  void PressAndSettle(Settings& s) {
    s.OnDown();
    // 30 frames are 0.6 s. The fade out ends on frame 11 and the fade in gains 0.1 a frame, so
    // both are over by then.
    Frames(30);
  }
  std::vector<GameObject*> bars;
};

// The state runs 2 while opening, -1 when open, -2 while closing and 1 when closed. Neighbouring
// bars play opposite clips, and closing swaps them.
TEST_F(SettingsWorld, ToggleIsBusyForTheBarClipsLengthThenClosesWithReversedClips) {
  Settings& s = Toggle();
  s.OnDown();
  EXPECT_EQ(s.nonTapTap(), 2);
  EXPECT_TRUE(s.gameObject().GetComponent<Animation>()->IsPlaying("sett_open"));
  EXPECT_TRUE(bars[0]->GetComponent<Animation>()->IsPlaying("bar_open"));
  EXPECT_TRUE(bars[1]->GetComponent<Animation>()->IsPlaying("bar_close"));
  Frames(20);  // 0.4 s of the 0.5 s clip
  s.OnDown();
  EXPECT_EQ(s.nonTapTap(), 2) << "a press while opening is refused";
  // Six more frames bring the time to 0.52 s, just past the 0.5 s clip.
  Frames(6);
  EXPECT_EQ(s.nonTapTap(), -1);
  s.OnDown();
  EXPECT_EQ(s.nonTapTap(), -2);
  EXPECT_TRUE(s.gameObject().GetComponent<Animation>()->IsPlaying("sett_close"));
  EXPECT_TRUE(bars[0]->GetComponent<Animation>()->IsPlaying("bar_close"));
  EXPECT_TRUE(bars[1]->GetComponent<Animation>()->IsPlaying("bar_open"));
  // Closing takes the 0.5 s clip's time as well, since the second bar now plays bar_open; 26
  // frames are 0.52 s.
  Frames(26);
  EXPECT_EQ(s.nonTapTap(), 1);
}

TEST_F(SettingsWorld, FirstLaunchStoresTwoWithoutTouchingTheQuality) {
  // Differs from the 2 that is about to be stored, so applying the stored value by mistake would
  // show.
  Quality::SetLevel(3);
  Settings& s = Graphics();
  EXPECT_EQ(world.prefs().GetInt("GraphicsSave"), 2);
  EXPECT_EQ(s.graphicsSave(), 2);
  EXPECT_EQ(Quality::level(), 3);
}

TEST_F(SettingsWorld, QualityCyclesOneTwoThreeOneAndADoublePressStartsOneSwitch) {
  world.prefs().SetInt("GraphicsSave", 1);
  Settings& s = Graphics();
  Image& own = *s.gameObject().GetComponent<Image>();
  EXPECT_EQ(Quality::level(), 1);
  EXPECT_EQ(own.sprite, s.SpriteArray[0]);
  // Starting from 1, each round moves one level and the third wraps from 3 back to 1. Each round
  // presses twice, so a second press that counted would skip a level.
  const int expected[] = {2, 3, 1};
  for (int level : expected) {
    s.OnDown();
    s.OnDown();  // ignored: a switch is under way
    Frames(30);
    EXPECT_EQ(s.miniBat(), 0);
    EXPECT_EQ(Quality::level(), level);
    EXPECT_EQ(world.prefs().GetInt("GraphicsSave"), level);
    EXPECT_EQ(own.sprite, s.SpriteArray[size_t(level - 1)]);
    EXPECT_GE(s.Face->color.a, 1.f);
  }
}

TEST_F(SettingsWorld, SwitchHappensWhenTheFaceIsOutAndFadesInTheSameFrame) {
  world.prefs().SetInt("GraphicsSave", 2);
  Settings& s = Graphics();
  s.OnDown();
  Frames(10);
  EXPECT_EQ(Quality::level(), 2) << "still fading out";
  // Frame 11 ends the fade out, applies level 3 and adds the first 0.1 of alpha, with no frame
  // spent at zero between them.
  Frames(1);
  EXPECT_EQ(Quality::level(), 3);
  EXPECT_EQ(s.miniBat(), 22);
  EXPECT_NEAR(s.Face->color.a, 0.1f, 1e-4f) << "first fade-in step in the switch's frame";
}

TEST_F(SettingsWorld, StoredLevelOutsideOneToThreeMakesTheButtonInert) {
  Quality::SetLevel(2);
  // An unknown level is left in the store as it is, neither clamped nor replaced by a default, and
  // a press starts no switch.
  world.prefs().SetInt("GraphicsSave", 9);
  Settings& s = Graphics();
  PressAndSettle(s);
  EXPECT_EQ(s.miniBat(), 0);
  EXPECT_EQ(Quality::level(), 2);
  EXPECT_EQ(world.prefs().GetInt("GraphicsSave"), 9);
}

// The object stays inactive until its fields are set. The stored state is checked only after a
// further frame, so callers step one before they look at the listener.
DownInterface& SoundButton(World& w) {
  GameObject& o = w.CreateObject("Sound");
  o.SetActive(false);
  o.AddComponent<Image>();
  DownInterface& d = o.AddComponent<DownInterface>();
  d.ThisSound = true;
  d.RectSound = o.GetComponent<Image>();
  d.SpriteSyes = Pic(1);
  d.SpriteSno = Pic(0);
  o.SetActive(true);
  return d;
}

std::shared_ptr<AudioClip> Blip() {
  auto c = std::make_shared<AudioClip>();
  // The blip outlasts the single frame after a press, so isPlaying still sees it, yet ends within
  // the 40 frames (0.8 s) waited before the next toggle press.
  c->samples.assign(22050, 1000);  // half a second
  return c;
}

// Each switch sounds its own clip on its own player: the toggle opening and closing, a quality
// switch, and the sound button coming back on (switching off pauses every sound, the blip too).
TEST_F(SettingsWorld, SwitchesPlayTheirClicks) {
  {
    Settings& s = Toggle();
    AudioSource& player = s.gameObject().AddComponent<AudioSource>();
    // One clip set at a time: opening must sound Sound, closing SoundClose, never the other.
    auto press = [&] {
      // Lets the previous move and its blip finish, so no press is refused and the four presses
      // alternate between opening and closing.
      Frames(40);
      s.OnDown();
      Frames(1);
      return player.isPlaying();
    };
    s.Sound = Blip();
    EXPECT_TRUE(press()) << "opening plays Sound";
    EXPECT_FALSE(press()) << "closing plays SoundClose, not Sound";
    s.Sound = nullptr;
    s.SoundClose = Blip();
    EXPECT_FALSE(press()) << "opening plays Sound, not SoundClose";
    EXPECT_TRUE(press()) << "closing plays SoundClose";
  }
  {
    Settings& g = Graphics();
    AudioSource& player = g.gameObject().AddComponent<AudioSource>();
    g.Sound = Blip();
    Frames(1);
    ASSERT_FALSE(player.isPlaying());
    g.OnDown();
    Frames(1);
    EXPECT_TRUE(player.isPlaying()) << "a quality switch";
  }
  {
    DownInterface& d = SoundButton(world);
    AudioSource& player = d.gameObject().AddComponent<AudioSource>();
    d.Sound = Blip();
    Frames(1);
    // Nothing was stored before, so the button started switched on and this first tap turns it
    // off.
    d.Tap();
    EXPECT_TRUE(AudioListener::paused());
    EXPECT_FALSE(player.isPlaying()) << "switching off is silent";
    d.Tap();
    Frames(1);
    EXPECT_FALSE(AudioListener::paused());
    EXPECT_TRUE(player.isPlaying()) << "switching back on";
  }
}

TEST_F(SettingsWorld, SoundButtonStoresOneAtFirstStartAndTogglesTheListener) {
  DownInterface& d = SoundButton(world);
  Frames(1);
  // The default of -1 tells a key that was never written from a stored 0.
  EXPECT_EQ(world.prefs().GetInt("SoundActive", -1), 1);
  EXPECT_FALSE(AudioListener::paused());
  EXPECT_EQ(d.RectSound->sprite, d.SpriteSyes);
  d.Tap();
  EXPECT_EQ(world.prefs().GetInt("SoundActive"), 0);
  EXPECT_TRUE(AudioListener::paused());
  EXPECT_EQ(d.RectSound->sprite, d.SpriteSno);
  d.Tap();
  EXPECT_EQ(world.prefs().GetInt("SoundActive"), 1);
  EXPECT_FALSE(AudioListener::paused());
}

TEST_F(SettingsWorld, StoredOffIsReappliedAtTheNextStart) {
  // A stored 0 has to survive the start: the 1 of a first launch is written only when the key is
  // missing.
  world.prefs().SetInt("SoundActive", 0);
  SoundButton(world);
  Frames(1);
  EXPECT_TRUE(AudioListener::paused());
}

// "d0", "d1", ...; built without operator+, which g++ 12 warns about wrongly (-Wrestrict).
std::string Key(size_t i) {
  std::string k = std::to_string(i);
  k.insert(k.begin(), 'd');
  return k;
}

struct SumCase {
  const char* name;
  std::vector<int> stored;  // values of the keys d0, d1, ...
  int keys;                 // entries of ArrayDist
  int score;                // ScoreArray
  int total;
};
class DistanceSum : public MenuWorld, public ::testing::WithParamInterface<SumCase> {};

TEST_P(DistanceSum, ShowsAndStoresTheTotal) {
  const SumCase& c = GetParam();
  // Stored values may be fewer than the listed keys; a key without a value adds 0 to the total.
  for (size_t i = 0; i < c.stored.size(); ++i) world.prefs().SetInt(Key(size_t(i)), c.stored[i]);
  GameObject& label = world.CreateObject("Label");
  label.AddComponent<Text>();
  DownInterface& d = world.CreateObject("Distance").AddComponent<DownInterface>();
  d.ThisDistance = true;
  // Limits how many of the listed keys are added, from the front: with 120 and 45 stored, a score
  // of 1 gives 120 and 2 gives 165.
  d.ScoreArray = c.score;
  for (int i = 0; i < c.keys; ++i) d.ArrayDist.push_back(Key(size_t(i)));
  d.Distance = label.GetComponent<Text>();
  // The object was active when the component was added, so the fields came later and the total has
  // to be worked out in this first frame.
  Frames(1);
  EXPECT_EQ(label.GetComponent<Text>()->text, std::to_string(c.total));
  // No case expects -1, so a total that was never stored fails even where the expected sum is 0.
  EXPECT_EQ(world.prefs().GetInt("AllDistance", -1), c.total);
}

// In the last case the true sum does not fit an int, so the total has to stop at INT_MAX.
const SumCase kSums[] = {
    {"TwoCourses", {120, 45}, 2, 2, 165},
    {"NoneCounted", {120, 45}, 2, 0, 0},
    {"OnlyTheFirstCounted", {120, 45}, 2, 1, 120},
    {"MissingKeysCountZero", {}, 3, 3, 0},
    {"HugeBestsClampInsteadOfWrapping", {INT_MAX, INT_MAX}, 2, 2, INT_MAX},
};
INSTANTIATE_TEST_SUITE_P(Menu, DistanceSum, ::testing::ValuesIn(kSums),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sr::test
