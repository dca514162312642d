// Panes and breakable boxes: the sound band, the once-only shatter, the broken version's pose,
// the tutorial count and what starts a box's shatter.
#include <set>

#include "platform/anim/animation.h"
#include "tap_fixture.h"
#include "tappables/Crash.h"
#include "tappables/CrashBox.h"
#include "tappables/Lessons.h"

namespace sr::test {
namespace {

// The two levels lie far enough apart for the 0.002 tolerance used below to tell them from each
// other, from silence and from two normal clips at once (0.02).
constexpr float kNormalLevel = 0.01f;    // one AudioSound clip sounding
constexpr float kNoGravityLevel = 0.1f;  // one AudioSoundNoGravity clip sounding

// A root with one child set off to its side. The vector holds pointers, so the root stays where it
// is when the piece is added and the parent link remains valid.
std::shared_ptr<Template> BrokenTemplate() {
  auto t = std::make_shared<Template>();
  t->objects.push_back(std::make_unique<GameObject>(nullptr, "broken"));
  auto piece = std::make_unique<GameObject>(nullptr, "piece");
  piece->transform().SetParent(&t->objects[0]->transform(), false);
  piece->transform().SetLocalPosition(Vec3(0.3f, 0.f, 0.f));
  t->objects.push_back(std::move(piece));
  return t;
}

class PaneTest : public TapWorld {
 protected:
  // Builds a pane that is ready to shatter but runs no frame, so a test can still set fields
  // before its first Frame().
  Crash& MakePane(Vec3 at = Vec3(1.f, 2.f, 10.f)) {
    GameObject& o = SolidObject(world, "pane");
    o.transform().SetPosition(at);
    Crash& c = o.AddComponent<Crash>();
    c.PrefabShards = BrokenTemplate();
    c.AudioSound = {DcClip(kNormalLevel)};
    c.AudioSoundNoGravity = {DcClip(kNoGravityLevel)};
    return c;
  }
  // Destroyed objects can still be in the world's list, so they are left out. Counting "broken"
  // counts copies of the template, as the root has that name and its child does not.
  int CountNamed(const char* name) {
    int n = 0;
    for (auto& o : world.objects())
      if (!o->destroyed() && o->name() == name) ++n;
    return n;
  }
};

struct BandCase {
  const char* name;
  float gravityY;
  float level;
};

class ShatterSoundBand : public PaneTest, public ::testing::WithParamInterface<BandCase> {};

// Gravity also has x and z parts, so that a rule on its length would fail. At y = -0.99 the length
// is about 1.05, yet the no-gravity clip must sound; at y = 1 it is about 1.06, yet nothing may
// sound.
TEST_P(ShatterSoundBand, GravityYPicksTheList) {
  // Without loopback SoundLevel() returns NAN, which would fail the comparison.
  if (!HasLoopback()) GTEST_SKIP() << "no loopback audio";
  SetGravity(Vec3(0.3f, GetParam().gravityY, -0.2f));
  Crash& pane = MakePane();
  Frame();
  TapNow(pane.gameObject());
  EXPECT_NEAR(SoundLevel(), GetParam().level, 0.002f);
}

// Both sides of the band are strict: 0.5 and -0.99 pick the no-gravity list, 1.01 picks the normal
// one, and exactly 1 or -1 picks neither and stays silent.
INSTANTIATE_TEST_SUITE_P(Gravity, ShatterSoundBand,
                         ::testing::Values(BandCase{"down", -9.81f, kNormalLevel}, BandCase{"up", 9.81f, kNormalLevel},
                                           BandCase{"none", 0.f, kNoGravityLevel},
                                           BandCase{"weak", 0.5f, kNoGravityLevel},
                                           BandCase{"weakDown", -0.99f, kNoGravityLevel},
                                           BandCase{"justAbove", 1.01f, kNormalLevel}, BandCase{"exactlyOne", 1.f, 0.f},
                                           BandCase{"exactlyMinusOne", -1.f, 0.f}),
                         [](const auto& p) { return std::string(p.param.name); });

// Taps the same pane twice. After the first tap everything has changed once; after the second the
// tutorial count, the number of copies and the sound level must be the same.
TEST_F(PaneTest, ShattersOnceOnly) {
  GameObject& lessonsObj = world.CreateObject("lessons");
  Lessons& lessons = lessonsObj.AddComponent<Lessons>();
  lessons.TapBox = true;  // no tutorial run of its own in this test
  Crash& pane = MakePane();
  pane.LessonsBool = true;
  pane.LessonsGO = &lessonsObj;
  GameObject& add = world.CreateObject("add");
  add.SetActive(false);
  pane.Add = &add;
  Frame();

  TapNow(pane.gameObject());
  EXPECT_FALSE(pane.loopNon());
  EXPECT_TRUE(add.activeSelf());
  EXPECT_EQ(lessons.Message, 1);
  EXPECT_EQ(CountNamed("broken"), 1);
  EXPECT_TRUE(pane.GetComponent<Rigidbody>()->isKinematic);
  EXPECT_FALSE(pane.GetComponent<BoxCollider>()->enabled());
  EXPECT_FALSE(pane.GetComponent<MeshRenderer>()->enabled());
  // The pane vanishes by its renderer and collider alone. The object stays active, as it carries
  // the AudioSource and is the parent of the broken copy.
  EXPECT_TRUE(pane.gameObject().activeSelf());
  // Measured before the second tap, so the two levels can be judged apart.
  float first = SoundLevel();

  TapNow(pane.gameObject());
  EXPECT_EQ(lessons.Message, 1);
  EXPECT_EQ(CountNamed("broken"), 1);
  if (HasLoopback()) {
    // Still the one clip of the first shatter; a second would double the level.
    EXPECT_NEAR(first, kNormalLevel, 0.002f);
    EXPECT_NEAR(SoundLevel(), kNormalLevel, 0.002f);
  }
}

TEST_F(PaneTest, BrokenVersionIsUnturnedAtThePaneAndItsChild) {
  // Every turn occurs over enough seeds; the copy always has the identity world rotation.
  std::set<int> turns;
  // Seeding comes before the pane is made and has its first frame, so each pass gives the pane a
  // turn that can be repeated. The seed also serves as x, which keeps the panes apart.
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    world.random().Seed(seed);
    Crash& pane = MakePane(Vec3(float(seed), 2.f, 10.f));
    Frame();
    int angle = int(std::lround(AngleAboutZ(pane.transform().rotation())));
    // The angle lies between -180 and 180, so a half turn may come out with either sign; both
    // become 180. A turn of -90 would become 270 and fail the set below.
    turns.insert((angle + 360) % 360);
    TapNow(pane.gameObject());
    GameObject* copy = pane.shards();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().parent(), &pane.transform());
    EXPECT_NEAR(glm::length(copy->transform().position() - pane.transform().position()), 0.f, 1e-5f);
    Quat r = copy->transform().rotation();
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(std::abs(glm::dot(r, QuatIdentity())), 1.f, 1e-5f);
  }
  // Equality checks both ways: each of the three turns has occurred, and no other has.
  EXPECT_EQ(turns, (std::set<int>{0, 90, 180}));
}

// LessonsBool keeps its default here, so having LessonsGO set must not be enough to raise Message.
TEST_F(PaneTest, PaneOutsideTheTutorialNeverCounts) {
  GameObject& lessonsObj = world.CreateObject("lessons");
  Lessons& lessons = lessonsObj.AddComponent<Lessons>();
  lessons.TapBox = true;
  Crash& pane = MakePane();
  pane.LessonsGO = &lessonsObj;  // set, but the pane is not a tutorial pane
  Frame();
  TapNow(pane.gameObject());
  EXPECT_EQ(lessons.Message, 0);
}

class BoxTest : public TapWorld {
 protected:
  // byTap chooses what may shatter the box: a tap when true, a hit by a "Badly" object when false.
  // The broken version is a hidden scene object, not a template, and the broken member points to
  // that of the latest box.
  CrashBox& MakeBox(bool byTap) {
    GameObject& o = SolidObject(world, "box");
    CrashBox& b = o.AddComponent<CrashBox>();
    b.ExplosionNoCollider = byTap;
    broken = &world.CreateObject("box_broken");
    broken->SetActive(false);
    b.PrefabShards = broken;
    b.AudioSound = {DcClip(kNormalLevel)};
    b.AudioSoundNoGravity = {DcClip(kNoGravityLevel)};
    return b;
  }
  void Hit(CrashBox& box, GameObject& other) { BeginCollision(world, box.gameObject(), other); }
  GameObject* broken = nullptr;
};

TEST_F(BoxTest, TapBoxIgnoresObstacles) {
  CrashBox& box = MakeBox(true);
  GameObject& obstacle = world.CreateObject("obstacle");
  obstacle.SetTag("Badly");
  Frame();
  Hit(box, obstacle);
  EXPECT_TRUE(box.loopNon());
  EXPECT_FALSE(broken->activeSelf());
  // The tap shows that the box was whole and able to shatter, so the ignored hit was not ignored
  // for some other reason.
  TapNow(box.gameObject());
  EXPECT_FALSE(box.loopNon());
  EXPECT_TRUE(broken->activeSelf());
}

TEST_F(BoxTest, HitBoxIgnoresTapsAndOtherTags) {
  CrashBox& box = MakeBox(false);
  auto& anim = box.gameObject().AddComponent<Animation>();
  auto clip = std::make_shared<AnimationClip>();
  clip->name = "idle";
  clip->length = 5.f;
  clip->loop = true;
  anim.clips = {clip};
  anim.defaultClip = "idle";
  GameObject& wall = world.CreateObject("wall");
  GameObject& obstacle = world.CreateObject("obstacle");
  obstacle.SetTag("Badly");
  Frame();
  // The clip must be playing now, or the later check that the shatter stopped it would prove
  // nothing.
  ASSERT_TRUE(anim.isPlaying());
  TapNow(box.gameObject());
  Hit(box, wall);
  EXPECT_TRUE(box.loopNon());
  Hit(box, obstacle);
  EXPECT_FALSE(box.loopNon());
  EXPECT_TRUE(broken->activeSelf());
  EXPECT_FALSE(anim.isPlaying());
  EXPECT_FALSE(box.GetComponent<BoxCollider>()->enabled());
  // A later hit finds it shattered: the hidden version is not touched again.
  broken->SetActive(false);
  Hit(box, obstacle);
  EXPECT_FALSE(broken->activeSelf());
}

// Several seeds are tried because a random turn could by chance be none for one of them.
TEST_F(BoxTest, NoRotationRandomKeepsThePlacedRotation) {
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    world.random().Seed(seed);
    CrashBox& box = MakeBox(true);
    box.NoRotationRandom = true;
    Quat placed = QuatFromEuler(Vec3(10.f, 20.f, 30.f));
    box.transform().SetRotation(placed);
    Frame();
    EXPECT_NEAR(std::abs(glm::dot(box.transform().rotation(), placed)), 1.f, 1e-6f);
  }
}

}  // namespace
}  // namespace sr::test
