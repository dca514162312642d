// Template copies with remapped references, transforms, and scene loads with kept objects.
#include <gtest/gtest.h>

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace sr {
namespace {

// Checks how templates are copied into a world, how transforms behave under parents, and how
// scenes replace each other, with short checks of the random streams and curves at the end. Linker
// holds single references, a list of them and plain values; MakeTemplate fills these with targets
// inside and outside the template, and Instantiate must redirect only the inside ones to the new
// copies. The scene tests plug in a loader that creates one object per scene, so finding that
// object by name tells which scene is up. LoadSceneNow acts at once, while LoadScene waits for the
// end of the frame.
class Linker : public Component {
 public:
  static const char* KindName() { return "TestLinker"; }
  // Lists an object reference, a component reference, a list of references and plain values, so
  // that one component covers each of these kinds of field.
  static void Describe(Fields<Linker>& f) {
    f.Add("target", &Linker::target);
    f.Add("peer", &Linker::peer);
    f.Add("list", &Linker::list);
    f.Add("amount", &Linker::amount);
    f.Add("names", &Linker::names);
  }
  Ref<GameObject> target;
  Ref<Linker> peer;
  std::vector<Ref<GameObject>> list;
  float amount = 0.f;
  std::vector<std::string> names;
  static const char* Kind() { return KindName(); }
};

struct TemplateTest : ::testing::Test {
  void SetUp() override { Registry::Get().Register<Linker>(); }
  World world;
};

// A two-object template: root with a Linker pointing at its child and at an outside object.
std::unique_ptr<Template> MakeTemplate(GameObject& outside) {
  auto t = std::make_unique<Template>();
  // The null world keeps these objects from being live. The first one pushed is what root() gives
  // back.
  t->objects.push_back(std::make_unique<GameObject>(nullptr, "root"));
  t->objects.push_back(std::make_unique<GameObject>(nullptr, "child"));
  GameObject& root = *t->objects[0];
  GameObject& child = *t->objects[1];
  child.transform().SetParent(&root.transform(), false);
  // Set after parenting, so it is an offset from the root: a copy placed at (10, 0, 0) has its
  // child at (10, 1, 0).
  child.transform().SetLocalPosition({0, 1, 0});
  child.SetTag("Badly");
  auto& lr = root.AddComponent<Linker>();
  auto& lc = child.AddComponent<Linker>();
  lr.target = &child;
  lr.peer = &lc;
  // One inside and one outside target in the same list, so each element has to be decided by
  // itself.
  lr.list = {Ref<GameObject>(&child), Ref<GameObject>(&outside)};
  lr.amount = 2.5f;
  lr.names = {"x", "y"};
  lc.target = &outside;
  return t;
}

TEST_F(TemplateTest, CopyRedirectsInsideReferencesAndKeepsOutsideOnes) {
  auto& outside = world.CreateObject("outside");
  auto t = MakeTemplate(outside);
  GameObject* copy = world.Instantiate(*t, {10, 0, 0}, QuatIdentity());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->transform().children().size(), 1u);
  GameObject* child = copy->transform().children()[0];
  EXPECT_EQ(child->tag(), "Badly");
  EXPECT_FLOAT_EQ(child->transform().position().x, 10.f);
  EXPECT_FLOAT_EQ(child->transform().position().y, 1.f);
  auto* lr = copy->GetComponent<Linker>();
  ASSERT_NE(lr, nullptr);
  EXPECT_EQ(lr->target.get(), child);
  EXPECT_EQ(lr->peer.get(), child->GetComponent<Linker>());
  ASSERT_EQ(lr->list.size(), 2u);
  EXPECT_EQ(lr->list[0].get(), child);
  EXPECT_EQ(lr->list[1].get(), &outside);
  EXPECT_FLOAT_EQ(lr->amount, 2.5f);
  EXPECT_EQ(lr->names, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(child->GetComponent<Linker>()->target.get(), &outside);
  // The template itself is untouched and not live.
  EXPECT_EQ(t->root()->GetComponent<Linker>()->target.get(), t->objects[1].get());
  // The outside object and the two copies; the template's own two objects are not counted.
  EXPECT_EQ(world.objectCount(), 3u);
}

TEST_F(TemplateTest, CopyUnderAParentKeepsTheGivenWorldPose) {
  auto& outside = world.CreateObject("outside");
  auto& parent = world.CreateObject("parent");
  parent.transform().SetPosition({0, 0, 5});
  parent.transform().SetRotation(QuatFromEuler({0, 90, 0}));
  auto t = MakeTemplate(outside);
  // The wanted position is (1, 2, -2) away from the parent, which is also turned by 90 degrees.
  // The copy's local pose has to undo both to land on the given world pose.
  GameObject* copy = world.Instantiate(*t, {1, 2, 3}, QuatIdentity(), &parent);
  EXPECT_EQ(copy->transform().parent(), &parent.transform());
  Vec3 p = copy->transform().position();
  EXPECT_NEAR(p.x, 1.f, 1e-5);
  EXPECT_NEAR(p.y, 2.f, 1e-5);
  EXPECT_NEAR(p.z, 3.f, 1e-5);
  Quat r = copy->transform().rotation();
  // q and -q are the same rotation, so the dot product may be 1 or -1; hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(r, QuatIdentity())), 1.f, 1e-5);
}

TEST(TransformTest, ReparentingKeepsWorldPoseAndLocalRotateUsesOwnAxes) {
  World world;
  auto& a = world.CreateObject("a");
  auto& b = world.CreateObject("b");
  a.transform().SetPosition({3, 0, 0});
  a.transform().SetRotation(QuatFromEuler({0, 90, 0}));
  b.transform().SetPosition({0, 0, 7});
  // Called without the second argument, SetParent keeps the world position: b stays at z = 7
  // although its new parent is moved and turned.
  b.transform().SetParent(&a.transform());
  Vec3 p = b.transform().position();
  EXPECT_NEAR(p.x, 0.f, 1e-5);
  EXPECT_NEAR(p.z, 7.f, 1e-5);
  // Translate moves along the world's axes. Though a is turned by 90 degrees, b's z drops by the
  // full 2, from 7 to 5.
  a.transform().Translate({0, 0, -2});
  EXPECT_NEAR(b.transform().position().z, 5.f, 1e-5);
  // Rotating 90 degrees about its own z keeps the object's forward axis.
  Vec3 fwd = b.transform().forward();
  b.transform().Rotate({0, 0, 90});
  EXPECT_NEAR(glm::length(b.transform().forward() - fwd), 0.f, 1e-5);
  uint64_t v = b.transform().version();
  a.transform().Translate({0, 1, 0});
  // Only the parent moved, yet the child's version changes, so anything that remembers a version
  // also notices moves higher up. The test asks only that it differ, not by how much.
  EXPECT_NE(b.transform().version(), v);
}

TEST(TransformTest, EulerRoundTrip) {
  for (Vec3 e : {Vec3(10, 20, 30), Vec3(-45, 170, 5), Vec3(0, 0, 180)}) {
    Quat q = QuatFromEuler(e);
    // The rotations are compared and not the angles, since different Euler angles can describe the
    // same rotation.
    Quat back = QuatFromEuler(EulerFromQuat(q));
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.f, 1e-4) << e.x << " " << e.y << " " << e.z;
  }
}

TEST(SceneManagerTest, LoadsByNameAndIndexAtTheEndOfTheFrameKeepingKeptObjects) {
  World world;
  std::vector<std::string> loaded;
  world.scenes().SetBuildList({"menu", "level"});
  world.scenes().SetLoader([&](World& w, const std::string& name, std::string& err) {
    // A failing loader reports through err and returns false before it records or creates
    // anything, so "broken" never shows up in loaded.
    if (name == "broken") {
      err = "no such scene";
      return false;
    }
    loaded.push_back(name);
    w.CreateObject(name + "_object");
    return true;
  });
  std::string err;
  ASSERT_TRUE(world.scenes().LoadSceneNow("menu", err));
  auto& keeper = world.CreateObject("keeper");
  // Only the keeper is marked to be kept; its child must survive the load along with it.
  world.CreateObject("kid", &keeper);
  world.DontDestroyOnLoad(keeper);
  // An index into the build list set above: 1 is "level".
  world.scenes().LoadScene(1);
  EXPECT_EQ(world.scenes().activeSceneName(), "menu");  // not before the frame ends
  world.Frame(0.016f);
  EXPECT_EQ(world.scenes().activeSceneName(), "level");
  EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
  EXPECT_EQ(world.Find("menu_object"), nullptr);
  EXPECT_NE(world.Find("level_object"), nullptr);
  EXPECT_NE(world.Find("keeper"), nullptr);
  EXPECT_NE(world.Find("kid"), nullptr);
  EXPECT_FALSE(world.scenes().LoadSceneNow("broken", err));
  EXPECT_EQ(err, "no such scene");
  world.scenes().LoadScene(7);  // out of range: logged, nothing happens
  world.Frame(0.016f);
  EXPECT_EQ(loaded, (std::vector<std::string>{"menu", "level"}));
}

TEST(SceneManagerTest, ASceneThatWouldNotLoadLeavesTheCurrentOneAlone) {
  World world;
  // This loader accepts any name, so only the checker can turn "bad" down, and it has to do so
  // before the current scene's objects are removed.
  world.scenes().SetLoader([](World& w, const std::string& name, std::string&) {
    w.CreateObject(name + "_object");
    return true;
  });
  world.scenes().SetChecker([](const std::string& name, std::string& err) {
    if (name != "bad") return true;
    err = "bad.json: object \"x\": broken";
    return false;
  });
  std::string err;
  ASSERT_TRUE(world.scenes().LoadSceneNow("good", err));
  world.scenes().LoadScene("bad");
  world.Frame(0.016f);
  EXPECT_EQ(world.scenes().activeSceneName(), "good");
  EXPECT_NE(world.Find("good_object"), nullptr);
  // LoadScene has no err argument and does its work later, so the checker's message is read from
  // lastError after the frame.
  EXPECT_EQ(world.scenes().lastError(), "bad.json: object \"x\": broken");
}

TEST(RandomTest, SeededStreamsRepeatAndRangesHoldTheirBounds) {
  Random a(42), b(42);
  for (int i = 0; i < 1000; ++i) {
    int x = a.Range(0, 3);
    // Both streams must be drawn from equally often and in the same order, or they drift apart.
    EXPECT_EQ(x, b.Range(0, 3));
    EXPECT_GE(x, 0);
    // The upper bound of the integer range is left out, giving 0, 1 or 2; the float range below
    // may reach its end.
    EXPECT_LT(x, 3);
    float f = a.Range(-1.f, 1.f);
    // The value is thrown away; the draw keeps b level with a.
    b.Range(-1.f, 1.f);
    EXPECT_GE(f, -1.f);
    EXPECT_LE(f, 1.f);
  }
  // An empty range gives back its bound.
  EXPECT_EQ(a.Range(5, 5), 5);
}

TEST(CurveTest, HermiteSegmentsAndClampedEnds) {
  // A line from (0, 0) to (2, 4), so time 1 gives 2. Before the first key and after the last, the
  // end values 0 and 4 hold.
  AnimationCurve lin = AnimationCurve::Linear(0, 0, 2, 4);
  EXPECT_FLOAT_EQ(lin.Evaluate(1.f), 2.f);
  EXPECT_FLOAT_EQ(lin.Evaluate(-1.f), 0.f);
  EXPECT_FLOAT_EQ(lin.Evaluate(3.f), 4.f);
  // With zero slopes at both keys the curve is 3t² - 2t³: 0.75 - 0.25 = 0.5 at the middle and
  // about 0.156 at a quarter, below the straight line.
  AnimationCurve flat({{0, 0, 0, 0}, {1, 1, 0, 0}});
  EXPECT_FLOAT_EQ(flat.Evaluate(0.5f), 0.5f);  // smoothstep midpoint
  EXPECT_LT(flat.Evaluate(0.25f), 0.25f);      // eases in
}

}  // namespace
}  // namespace sr
