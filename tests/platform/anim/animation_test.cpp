// Animation players: clips by name moving objects and UI, stop and disable, clip files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/anim/animation.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"

namespace sr {
// Checks the Animation player and its clips from JSON text to the pose on screen. Text is parsed
// into an AnimationClip, the player picks a clip by name, and each World frame advances it by
// scaled time and writes the sampled values to transforms, rects and images. Most tests build
// clips inline and compare positions with hand-worked values, while the file tests load through
// the AssetStore. Tests that use the Registry or the AssetStore call RegisterAnimComponents first.
void RegisterAnimComponents();

namespace {

// For text that must parse: a refusal fails the test with the parser's message, but does not stop
// it, and the null clip is still returned.
std::shared_ptr<AnimationClip> ClipFrom(const std::string& json) {
  std::string err;
  auto c = ParseAnimationClip(json, "test.json", err);
  EXPECT_TRUE(c) << err;
  return c;
}

// Rises 2 units over one second, and a child spins a quarter turn.
const char* kRise = R"({"name": "rise", "tracks": [
  {"property": "position", "keys": [[0, 0, 0, 0], [1, 0, 2, 0]]},
  {"path": "Arm", "property": "rotation", "keys": [[0, 0, 0, 0], [1, 0, 90, 0]]}]})";

// A door with a child and one player on the door. A track without a path moves the player's own
// object, and "Arm" in kRise finds the child by name, so the two names must stay equal.
class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    obj = &world.CreateObject("door");
    arm = &world.CreateObject("Arm", obj);
    anim = &obj->AddComponent<Animation>();
    // Each test starts its own clip, so the player must not start one in its first frame.
    anim->playAutomatically = false;
    anim->clips = {ClipFrom(kRise), ClipFrom(R"({"name": "drop", "tracks": [
      {"property": "position", "keys": [[0, 0, 5, 0], [0.5, 0, 0, 0]]}]})")};
  }
  // At normal time scale and speed, n frames move a clip on by n / 10 seconds.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(0.1f);
  }
  World world;
  GameObject* obj = nullptr;
  GameObject* arm = nullptr;
  Animation* anim = nullptr;
};

TEST_F(AnimationTest, AClipPlayedByNameMovesItsObjectAndChildren) {
  ASSERT_TRUE(anim->Play("rise"));
  EXPECT_TRUE(anim->IsPlaying("rise"));
  // Half of the one-second clip: 1 of 2 units up, 45 of 90 degrees round.
  Frames(5);
  EXPECT_NEAR(obj->transform().localPosition().y, 1.f, 1e-4f);
  EXPECT_NEAR(EulerFromQuat(arm->transform().localRotation()).y, 45.f, 0.01f);
  // Eleven frames in all make 1.1 s, clearly past the end, so rounding in the summed 0.1 s steps
  // cannot leave the clip still playing.
  Frames(6);
  EXPECT_NEAR(obj->transform().localPosition().y, 2.f, 1e-5f);  // held at the last key
  EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AnimationTest, PlayRestartsAndSwitchesClips) {
  anim->Play("rise");
  Frames(5);
  anim->Play("rise");
  EXPECT_NEAR(obj->transform().localPosition().y, 0.f, 1e-5f);  // first frame applied at once
  anim->Play("drop");
  Frames(1);
  // The drop falls from 5 to 0 in half a second, 10 units a second, so one frame takes off 1.
  EXPECT_NEAR(obj->transform().localPosition().y, 4.f, 1e-4f);
  EXPECT_FALSE(anim->Play("nope"));
  EXPECT_TRUE(anim->IsPlaying("drop"));  // an unknown name leaves what plays
}

TEST_F(AnimationTest, StopHoldsThePoseAndADisabledPlayerDoesNotAdvance) {
  anim->Play("rise");
  Frames(3);
  // The clip stands at 0.3 s, height 0.6. Four disabled frames add nothing, and the first enabled
  // one goes on to 0.4 s, height 0.8, with no catching up.
  anim->SetEnabled(false);
  Frames(4);
  EXPECT_NEAR(obj->transform().localPosition().y, 0.6f, 1e-4f);
  anim->SetEnabled(true);
  Frames(1);
  EXPECT_NEAR(obj->transform().localPosition().y, 0.8f, 1e-4f);
  // Stop neither rewinds to the first key nor jumps to the last: the object stays where the latest
  // frame put it.
  anim->Stop();
  Frames(3);
  EXPECT_NEAR(obj->transform().localPosition().y, 0.8f, 1e-4f);
  EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AnimationTest, ScaledTimeDrivesIt) {
  anim->speed = 2.f;
  anim->Play("rise");
  world.time().timeScale = 0.f;
  Frames(3);
  EXPECT_NEAR(obj->transform().localPosition().y, 0.f, 1e-5f);
  world.time().timeScale = 0.5f;
  Frames(2);  // 0.1 scaled seconds at speed 2
  // Speed multiplies the scaled time: 2 frames * 0.1 * 0.5 * 2 = 0.2 s of clip, at 2 units a
  // second.
  EXPECT_NEAR(obj->transform().localPosition().y, 0.4f, 1e-4f);
}

TEST_F(AnimationTest, ClipLengthsAndLoops) {
  // Neither clip states a length, so it is the time of the last key. An unknown name gives 0.
  EXPECT_FLOAT_EQ(anim->ClipLength("rise"), 1.f);
  EXPECT_FLOAT_EQ(anim->ClipLength("drop"), 0.5f);
  EXPECT_FLOAT_EQ(anim->ClipLength("missing"), 0.f);
  auto loop = ClipFrom(R"({"name": "bob", "loop": true, "length": 2, "tracks": [
    {"property": "position", "keys": [[0, 0, 0, 0], [1, 0, 1, 0], [2, 0, 0, 0]]}]})");
  anim->clips.push_back(loop);
  EXPECT_FLOAT_EQ(anim->ClipLength("bob"), 2.f);
  anim->Play("bob");
  Frames(25);  // 2.5 s: half a second into the second round
  EXPECT_TRUE(anim->isPlaying());
  // At 0.5 s of the second round the track is halfway up to its key at 1 s.
  EXPECT_NEAR(obj->transform().localPosition().y, 0.5f, 1e-3f);
}

TEST_F(AnimationTest, PlaysItsDefaultClipAtStart) {
  auto& other = world.CreateObject("lift");
  auto& a = other.AddComponent<Animation>();
  a.clips = {ClipFrom(kRise)};
  // playAutomatically keeps its default here, unlike in the fixture, so naming a default clip is
  // enough to start it.
  a.defaultClip = "rise";
  world.Frame(0.1f);  // Start plays, this frame's Update advances
  EXPECT_TRUE(a.IsPlaying("rise"));
  EXPECT_NEAR(other.transform().localPosition().y, 0.2f, 1e-4f);
}

// A player that moves a collider advances on physics steps, so a body or a tap meets the
// same pose at any frame rate; one that moves only pictures keeps to the rendered frames.
TEST_F(AnimationTest, UpdateModeChoosesStepsOrFramesAndAutoFollowsColliders) {
  struct Case {
    const char* mode;
    const char* colliderOn;  // "", "door" or "Arm"
    // Expected from animatesPhysics, and whether the pose waits for a physics step.
    bool onSteps;
  };
  // In auto, a collider on the player's object or on its child selects steps. The two named modes
  // overrule that: normal keeps to frames despite a collider, animatePhysics uses steps without
  // one.
  const Case cases[] = {
      {"auto", "", false},       {"auto", "door", true},       {"auto", "Arm", true},
      {"normal", "door", false}, {"animatePhysics", "", true},
  };
  for (const Case& c : cases) {
    // A new world for each case starts with no time left over from earlier frames, which would
    // shift the moment of the first step.
    World w;
    GameObject& door = w.CreateObject("door");
    GameObject& armObj = w.CreateObject("Arm", &door);
    if (std::string(c.colliderOn) == "door") door.AddComponent<BoxCollider>();
    if (std::string(c.colliderOn) == "Arm") armObj.AddComponent<BoxCollider>();
    auto& a = door.AddComponent<Animation>();
    a.updateMode = c.mode;
    a.clips = {ClipFrom(kRise)};
    a.defaultClip = "rise";
    std::string where = std::string(c.mode) + ", collider on \"" + c.colliderOn + "\"";
    w.Frame(0.01f);  // half a step: no physics step yet
    EXPECT_EQ(a.animatesPhysics(), c.onSteps) << where;
    // On frames, 0.01 s at 2 units a second is already 0.02 up. On steps the door still shows the
    // first key.
    EXPECT_NEAR(door.transform().localPosition().y, c.onSteps ? 0.f : 0.02f, 1e-5f) << where;
    w.Frame(0.01f);  // the first step: both have advanced by 0.02 s
    EXPECT_NEAR(door.transform().localPosition().y, 0.04f, 1e-5f) << where;
  }
}

TEST(AnimationFieldsTest, AnUnknownUpdateModeIsRefused) {
  RegisterAnimComponents();
  const ComponentKind* kind = Registry::Get().Find("Animation");
  ASSERT_TRUE(kind);
  World w;
  auto& a = w.CreateObject("x").AddComponent<Animation>();
  a.updateMode = "physics";
  std::vector<std::string> problems;
  // The checks append to the list, so exactly one problem also shows that the fields left at their
  // defaults pass.
  for (auto& check : kind->checks) check(a, problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("updateMode: \"physics\" is not one of auto, animatePhysics, normal"), std::string::npos)
      << problems[0];
}

TEST(AnimationUiTest, ColourAlphaFillAndRectTracksReachTheUi) {
  World world;
  auto& panel = world.CreateObject("panel");
  auto& rect = panel.AddComponent<RectTransform>();
  auto& img = panel.AddComponent<Image>();
  auto& a = panel.AddComponent<Animation>();
  a.clips = {ClipFrom(R"({"name": "show", "tracks": [
    {"property": "color", "keys": [[0, 1, 0, 0, 0], [1, 0, 0, 1, 1]]},
    {"property": "fill", "keys": [[0, 0], [1, 1]]},
    {"property": "anchoredPosition", "keys": [[0, -400, 0], [1, 0, 50]]},
    {"property": "size", "keys": [[0, 100, 20], [1, 300, 60]]}]})")};
  a.Play("show");
  for (int i = 0; i < 5; ++i) world.Frame(0.05f);
  // Five frames of 0.05 s reach a quarter of the clip, and each channel is mixed on its own: red 1
  // to 0 gives 0.75, x from -400 to 0 gives -300, width 100 to 300 gives 150.
  EXPECT_NEAR(img.color.r, 0.75f, 1e-4f);
  EXPECT_NEAR(img.color.b, 0.25f, 1e-4f);
  EXPECT_NEAR(img.color.a, 0.25f, 1e-4f);
  EXPECT_NEAR(img.fillAmount, 0.25f, 1e-4f);
  EXPECT_NEAR(rect.anchoredPosition.x, -300.f, 1e-3f);
  EXPECT_NEAR(rect.anchoredPosition.y, 12.5f, 1e-3f);
  EXPECT_NEAR(rect.width, 150.f, 1e-3f);
  EXPECT_NEAR(rect.height, 30.f, 1e-3f);

  // An alpha track keeps red, green and blue as they are.
  auto& fade = world.CreateObject("fade");
  auto& fimg = fade.AddComponent<Image>();
  fimg.color = {0.2f, 0.4f, 0.6f, 1.f};
  // Apply poses an object straight from a clip at a given time, with no player on it and no frame
  // run. Halfway from 1 to 0, alpha is 0.5.
  Animation::Apply(fade, *ClipFrom(R"({"tracks": [{"property": "alpha", "keys": [[0, 1], [1, 0]]}]})"), 0.5f);
  EXPECT_EQ(fimg.color, Color(0.2f, 0.4f, 0.6f, 0.5f));
}

TEST(AnimTrackTest, SamplesLinearlyAndHoldsOutside) {
  AnimTrack t;
  t.property = "fill";
  // Times and values are matched by index, and a single-number property such as fill is read from
  // x.
  t.times = {0.f, 1.f, 3.f};
  t.values = {Vec4(0.f), Vec4(10.f), Vec4(-10.f)};
  struct Case {
    float time, value;
  };
  // The segments differ in length, so the fraction must come from the segment's own times: 2.5 is
  // three quarters of the way from 1 to 3, and 10 - 0.75 * 20 = -5.
  for (Case c : {Case{-1.f, 0.f}, Case{0.f, 0.f}, Case{0.25f, 2.5f}, Case{1.f, 10.f}, Case{2.f, 0.f}, Case{2.5f, -5.f},
                 Case{3.f, -10.f}, Case{9.f, -10.f}})
    EXPECT_NEAR(t.Sample(c.time).x, c.value, 1e-5f) << c.time;
}

TEST(AnimClipFileTest, RefusesBadClipsNamingTheTrackAndKey) {
  struct Case {
    const char* json;
    const char* message;
  };
  // A colour key needs its time plus four channels, so four numbers are one short. Two keys at 0.5
  // are refused too: times must strictly rise, or a segment would have no length to divide by.
  const Case cases[] = {
      {"[1, 2]", "a clip must be a JSON object"},
      {"{\"tracks\": [], \"speed\": 2}", "unknown field \"speed\""},
      {"{\"tracks\": [{\"property\": \"wobble\", \"keys\": [[0, 1]]}]}",
       "tracks[0]: property: unknown property \"wobble\""},
      {"{\"tracks\": [{\"property\": \"color\", \"keys\": [[0, 1, 1, 1]]}]}",
       "tracks[0] (\"color\"): keys[0]: expected 5 numbers [time, r, g, b, a]"},
      {"{\"tracks\": [{\"property\": \"fill\", \"keys\": [[0, 1], [0.5, 0], [0.5, 1]]}]}",
       "tracks[0] (\"fill\"): keys[2]: times must ascend"},
      {"{\"tracks\": [{\"property\": \"fill\", \"keys\": []}]}", "keys: expected a non-empty array"},
      {"{\"tracks\": [{\"property\": \"fill\", \"keys\": [[0, \"x\"]]}]}", "keys[0]: expected numbers"},
      {"{\"length\": -1, \"tracks\": []}", "length: expected a number of seconds"},
      {"{\"tracks\": [", "not valid JSON"},
      // Past a float, past a double, nested past the stack.
      {"{\"tracks\": [{\"property\": \"fill\", \"keys\": [[0, 1e300]]}]}", "keys[0]: 1e+300 is beyond -1e6..1e6"},
      {"{\"tracks\": [{\"property\": \"fill\", \"keys\": [[0, 1e999]]}]}", "number overflow parsing '1e999'"},
      {"{\"x\": "
       "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"
       "]]]]]]]]]]]]]]]]]]]]]]]]}",
       "nested deeper than 64"},
  };
  for (const Case& c : cases) {
    std::string err;
    // The path is only a label for the message; the text parsed is c.json.
    EXPECT_FALSE(ParseAnimationClip(c.json, "anim/bad.json", err)) << c.json;
    EXPECT_NE(err.find("anim/bad.json: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST(AnimClipFileTest, TheLoaderNamesAClipAfterItsFile) {
  // Repeated in each test that needs it, so that any of them can run alone.
  RegisterAnimComponents();
  std::string path = ::testing::TempDir() + "page_in.json";
  // The temporary stream closes at the end of this statement, so the file is complete before Load
  // reads it.
  std::ofstream(path) << R"({"tracks": [{"property": "scale", "keys": [[0, 1, 1, 1], [0.25, 2, 2, 2]]}]})";
  std::string err;
  auto clip = std::dynamic_pointer_cast<AnimationClip>(AssetStore::Get().Load("animclip", path, err));
  ASSERT_TRUE(clip) << err;
  EXPECT_EQ(clip->name, "page_in");
  EXPECT_FLOAT_EQ(clip->length, 0.25f);
  std::remove(path.c_str());
  // A scene's inline clip is named by its id.
  auto inlineClip = ParseAnimationClip(R"({"id": "door_open", "tracks": []})", "scene.json: clip", err);
  ASSERT_TRUE(inlineClip) << err;
  // With no name field the id serves, and an empty track list is accepted.
  EXPECT_EQ(inlineClip->name, "door_open");
}

// Shipped clips are played by their names from scenes: each must load and carry its file's name.
TEST(AnimClipFileTest, EveryShippedClipLoadsUnderItsFileName) {
  RegisterAnimComponents();
  namespace fs = std::filesystem;
  int count = 0;
  for (auto& entry : fs::directory_iterator(fs::path(SR_ASSET_DIR) / "anim")) {
    if (entry.path().extension() != ".json") continue;
    std::string err;
    auto clip = std::dynamic_pointer_cast<AnimationClip>(
        AssetStore::Get().Load("animclip", "anim/" + entry.path().filename().string(), err));
    ASSERT_TRUE(clip) << err;
    EXPECT_EQ(clip->name, entry.path().stem().string());
    // Fails a clip that has no tracks, or keys only at time 0, and states no length.
    EXPECT_GT(clip->length, 0.f) << clip->name;
    ++count;
  }
  // An empty folder would otherwise pass without one clip having been checked.
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace sr
