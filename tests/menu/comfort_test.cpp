// Comfort settings: each choice is stored, the master volume reaches the listener, and a hit
// in a course skips the flash or the shake the player switched off, grace period unchanged.
#include <gtest/gtest.h>

#include "menu/ComfortSetting.h"
#include "menu_fixture.h"
#include "platform/audio/audio.h"
#include "run/run_fixture.h"

namespace sr::test {
namespace {

// Runs the setting inside a menu world; the last test also puts the course rig into that world.
class Comfort : public MenuWorld {
 protected:
  // The listener's volume is static and outlives the world, so full volume is put back for the
  // tests that follow.
  void TearDown() override { AudioListener::SetVolume(1.f); }
  ComfortSetting& Setting(const char* key, bool isFloat, std::vector<float> values) {
    GameObject& label = world.CreateObject("Label");
    label.AddComponent<Text>();
    ComfortSetting& c = world.CreateObject(key).AddComponent<ComfortSetting>();
    c.Key = key;
    c.Float = isFloat;
    c.Values = values;
    // Names run parallel to the values, which lets a test work out the expected label from the
    // number alone: 0.5 shows as "0.500000".
    for (float v : values) c.Names.push_back(std::to_string(v));
    c.Label = label.GetComponent<Text>();
    return c;
  }
};

TEST_F(Comfort, VolumeStepsThroughItsChoicesStoresThemAndReachesTheListener) {
  ComfortSetting& c = Setting("Vol", true, {1.f, 0.5f, 0.f});
  Frames(1);
  EXPECT_EQ(c.choice(), 0);
  c.Tap();
  EXPECT_FLOAT_EQ(world.prefs().GetFloat("Vol"), 0.5f);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);
  EXPECT_EQ(c.Label->text, std::to_string(0.5f));
  c.Tap();
  // The second tap of this test goes from 0.5 to 0 and the third from 0 back to 1.
  c.Tap();
  EXPECT_FLOAT_EQ(world.prefs().GetFloat("Vol"), 1.f) << "wraps to the first choice";
}

TEST_F(Comfort, StoredValueShowsAsTheNearestChoice) {
  world.prefs().SetInt("RedFlash", 0);
  ComfortSetting& c = Setting("RedFlash", false, {1.f, 0.f});
  Frames(1);
  EXPECT_EQ(c.choice(), 1);
  c.Tap();
  // The tap wraps from index 1 to index 0, whose value 1 is stored as an int. The fallback of -1
  // keeps a missing entry from passing as a stored one.
  EXPECT_EQ(world.prefs().GetInt("RedFlash", -1), 1);
}

TEST_F(Comfort, HitWithoutFlashOrShakeKeepsTheGracePeriod) {
  // Both switches are stored before the rig is made and before its first frame.
  world.prefs().SetInt("RedFlash", 0);
  world.prefs().SetInt("CameraShake", 0);
  Rig r = MakeRig(world);
  GameObject& obstacle = world.CreateObject("Obstacle");
  obstacle.SetTag("Badly");
  Frames(1);
  Quat before = r.rig->transform().rotation();
  EnterTrigger(world, *r.badly, obstacle);
  EXPECT_EQ(r.badly->BadlyNaw, 1) << "the hit counts";
  EXPECT_FALSE(r.red->activeSelf()) << "no flash on screen";
  Frames(20);
  EXPECT_EQ(r.rig->transform().rotation(), before) << "no shake";
  // With the 20 frames above this makes 49, and the last 5 make 54, so the grace period must end
  // between those two counts. EnterTrigger has already run one physics step of its own before
  // them.
  Frames(29);
  EXPECT_EQ(r.badly->BadlyNaw, 1) << "still in grace after 49 steps";
  Frames(5);
  EXPECT_EQ(r.badly->BadlyNaw, 0) << "grace over once the flash has faded, shown or not";
}

}  // namespace
}  // namespace sr::test
