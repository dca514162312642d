// The focus of a gamepad or the keyboard over UI buttons and overlays, and the course's aim
// reticle with its aim assist, all through the world's frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/boot.h"
#include "platform/camera/camera.h"
#include "platform/core/dialog.h"
#include "platform/core/ratebox.h"
#include "platform/core/world.h"
#include "platform/ui/focus.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"

namespace sr {
namespace {

class Presses : public Component {
 public:
  static const char* KindName() { return "FocusTestPresses"; }
  static void Describe(Fields<Presses>& f) { f.Operation("Hit", &Presses::Hit); }
  void Hit(const std::string& which) { hits.push_back(which); }
  std::vector<std::string> hits;
};

// Picks whatever stands within `radius` (normalised screen units) of the point the camera
// sees it at: a stand-in for the physics ray.
class DiscPhysics : public PhysicsBackend {
 public:
  GameObject* thing = nullptr;
  float radius = 0.02f;
  void Step(World&, float) override {}
  GameObject* Pick(World& world, Vec2 p) override {
    Camera* cam = Camera::Main(world);
    if (!thing || !cam) return nullptr;
    Vec2 s = world.input().screenSize;
    Vec3 at = cam->WorldToScreen(thing->transform().position(), s.x / s.y);
    return glm::length(Vec2(at.x, at.y) - p) <= radius ? thing : nullptr;
  }
  void OnObjectRemoved(GameObject&) override {}
  void OnObjectActiveChanged(GameObject&) override {}
  uint64_t StateHash() const override { return 0; }
  Vec3 gravity() const override { return Vec3(0.f); }
  void SetGravity(Vec3) override {}
};

class FocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      RegisterUiComponents();
      Registry::Get().Register<Presses>();
      return true;
    }();
    (void)registered;
    world.input().screenSize = Vec2(1280.f, 720.f);
    InstallUi(world);
    InstallFocus(world);
    canvasObj = &world.CreateObject("Canvas");
    canvasObj->AddComponent<Canvas>();
    presses = &world.CreateObject("target").AddComponent<Presses>();
  }
  // A button at `pos` (canvas units from the centre, y up) that records `name` when pressed.
  GameObject& AddButton(const char* name, Vec3 pos, float w = 160.f, float h = 80.f) {
    GameObject& o = world.CreateObject(name, canvasObj);
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchoredPosition = pos;
    rt.width = w;
    rt.height = h;
    o.AddComponent<Image>();
    auto& b = o.AddComponent<Button>();
    b.target = Ref<GameObject>(&presses->gameObject());
    b.component = "FocusTestPresses";
    b.operation = "Hit";
    b.argument = std::string(name);
    return o;
  }
  std::string Focused() {
    FocusTarget t;
    if (!FocusOf(world).focused(t)) return "(nothing)";
    return t.button ? t.button->name() : "overlay button " + std::to_string(t.index);
  }
  void Press(PadButton b) {
    FocusOf(world).Press(b);
    world.Frame(1.f / 60.f);
  }
  World world;
  GameObject* canvasObj = nullptr;
  Presses* presses = nullptr;
};

TEST_F(FocusTest, TheDpadMovesToTheNearestButtonThatWayAndTabGoesInReadingOrder) {
  // top row: a b c; below: d under a, and e far off to the right and a little lower
  AddButton("a", {-300, 200, 0});
  AddButton("b", {0, 200, 0});
  AddButton("c", {300, 200, 0});
  AddButton("d", {-300, 0, 0});
  AddButton("e", {500, -60, 0});
  world.Frame(1.f / 60.f);
  EXPECT_FALSE(FocusOf(world).shown()) << "nothing shows before a pad or a key is used";
  struct Step {
    PadButton press;
    const char* lands;
  } steps[] = {
      {PadButton::Next, "b"},                            // the first press shows the focus on the first, then moves
      {PadButton::Right, "c"}, {PadButton::Right, "e"},  // down a little, but the nearest that way
      {PadButton::Right, "e"},                           // nothing further
      {PadButton::Left, "c"},  {PadButton::Down, "e"},  {PadButton::Left, "c"},     {PadButton::Left, "b"},
      {PadButton::Left, "a"},  {PadButton::Down, "d"},  // straight below beats far off and a little lower
      {PadButton::Up, "a"},    {PadButton::Up, "a"},    {PadButton::Previous, "e"},  // Tab wraps round
      {PadButton::Next, "a"},
  };
  for (const Step& s : steps) {
    Press(s.press);
    EXPECT_EQ(Focused(), s.lands) << "after " << PadButtonName(s.press);
  }
  Press(PadButton::A);
  world.Frame(1.f / 60.f);
  EXPECT_EQ(presses->hits, std::vector<std::string>{"a"});
}

TEST_F(FocusTest, OnlyButtonsATapWouldPressAreFocused) {
  AddButton("open", {0, 0, 0});
  AddButton("off screen", {2000, 0, 0});
  AddButton("dead", {-300, 0, 0}).GetComponent<Button>()->interactable = false;
  AddButton("under a cover", {300, 0, 0});
  GameObject& cover = world.CreateObject("cover", canvasObj);
  auto& rt = cover.AddComponent<RectTransform>();
  rt.anchoredPosition = Vec3(300, 0, 0);
  rt.width = rt.height = 300.f;
  cover.AddComponent<Image>();
  std::vector<std::string> names;
  for (const FocusTarget& t : FocusTargets(world)) names.push_back(t.button->name());
  EXPECT_EQ(names, std::vector<std::string>{"open"});
}

TEST_F(FocusTest, ADialogTakesTheFocusFirstAndGivesItBackWhenItCloses) {
  AddButton("left", {-300, 0, 0});
  AddButton("right", {300, 0, 0});
  Press(PadButton::Right);
  EXPECT_EQ(Focused(), "right");
  std::vector<std::string> answered;
  DialogContent d;
  d.title = "Quit?";
  d.buttons = {{"Yes", [&] { answered.push_back("Yes"); }}, {"No", [&] { answered.push_back("No"); }}};
  world.dialogs().Show(world, d);
  world.Frame(1.f / 60.f);
  EXPECT_EQ(Focused(), "overlay button 0");
  FocusTarget t;
  ASSERT_TRUE(FocusOf(world).focused(t));
  EXPECT_EQ(t.rect, world.dialogs().ButtonRects(world.input().screenSize)[0]);
  Press(PadButton::Left);  // the buttons behind cannot be reached
  EXPECT_EQ(Focused(), "overlay button 0");
  Press(PadButton::Right);
  EXPECT_EQ(Focused(), "overlay button 1");
  Press(PadButton::A);
  EXPECT_EQ(answered, std::vector<std::string>{"No"});
  EXPECT_TRUE(presses->hits.empty()) << "the press went to the dialog only";
  world.Frame(1.f / 60.f);
  EXPECT_EQ(Focused(), "right");
}

TEST_F(FocusTest, TheRateBoxsButtonsAreFocusedAndPressedLikeADialogs) {
  AddButton("behind", {0, 0, 0});
  auto box = std::make_shared<RateBox>();
  box->storeId = "game.shardrun";
  world.SetRateBox(box);
  box->Show(world);
  Press(PadButton::Down);
  const Vec2 screen = world.input().screenSize;
  FocusTarget t;
  ASSERT_TRUE(FocusOf(world).focused(t));
  EXPECT_EQ(t.rect, box->ButtonRects(screen)[0]) << "Rate now first";
  Press(PadButton::Right);
  ASSERT_TRUE(FocusOf(world).focused(t));
  EXPECT_EQ(t.rect, box->ButtonRects(screen)[1]);
  Press(PadButton::A);
  EXPECT_FALSE(box->shown()) << "Later closes it";
  EXPECT_TRUE(presses->hits.empty());
  world.Frame(1.f / 60.f);
  EXPECT_EQ(Focused(), "behind");
}

TEST_F(FocusTest, BIsTheBackKeyAndADialogKeepsItForItself) {
  AddButton("only", {0, 0, 0});
  bool dismissed = false;
  DialogContent d;
  d.title = "Sure?";
  d.buttons = {{"Ok", nullptr}};
  d.onDismiss = [&] { dismissed = true; };
  world.dialogs().Show(world, d);
  world.Frame(1.f / 60.f);
  Press(PadButton::B);
  EXPECT_TRUE(dismissed);
  EXPECT_FALSE(world.input().backPressed);
  Press(PadButton::B);
  EXPECT_TRUE(world.input().backPressed) << "with no dialog up, B reaches the game as the back key";
}

TEST_F(FocusTest, InACourseTheStickMovesTheReticleAndATapsWhereItStands) {
  Focus& focus = FocusOf(world);
  focus.aimWhen = [](World&) { return true; };
  focus.aimAssist = false;
  std::vector<Vec2> taps;
  world.onTapPoint = [&](World&, Vec2 p) { taps.push_back(p); };
  world.Frame(1.f / 60.f);
  EXPECT_EQ(focus.reticle(), Vec2(0.5f, 0.5f));
  focus.SetStick(Vec2(1.f, 0.f));
  for (int i = 0; i < 30; ++i) world.Frame(1.f / 60.f);  // half a second at full stick
  // Screen heights per second: across a 16:9 screen that is 9/16 of it in shares of the width.
  EXPECT_NEAR(focus.reticle().x, 0.5f + Focus::kReticleSpeed * 0.5f * 720.f / 1280.f, 1e-3f);
  EXPECT_NEAR(focus.reticle().y, 0.5f, 1e-6f);
  focus.SetStick(Vec2(0.1f, 0.1f));  // inside the dead zone: at rest
  Vec2 resting = focus.reticle();
  for (int i = 0; i < 30; ++i) world.Frame(1.f / 60.f);
  EXPECT_EQ(focus.reticle(), resting);
  // The d-pad held moves it too, and it stops at the screen's edge.
  focus.SetHeld(PadButton::Up, true);
  for (int i = 0; i < 120; ++i) world.Frame(1.f / 60.f);
  focus.SetHeld(PadButton::Up, false);
  EXPECT_EQ(focus.reticle().y, 0.f);
  Press(PadButton::A);
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0], focus.reticle());
  EXPECT_EQ(focus.presses(), 1u);
}

TEST_F(FocusTest, AimAssistEasesTheReticleOntoATappableThingUnderItWhenSwitchedOn) {
  GameObject& eye = world.CreateObject("eye");
  eye.AddComponent<Camera>();
  GameObject& box = world.CreateObject("box");
  auto physics = std::make_unique<DiscPhysics>();
  physics->thing = &box;
  world.SetPhysics(std::move(physics));
  Camera* cam = Camera::Main(world);
  ASSERT_TRUE(cam);
  // Placed so that it shows a little right of the middle, within the assist's reach.
  box.transform().SetPosition(eye.transform().position() + eye.transform().forward() * 10.f +
                              eye.transform().right() * 0.6f);
  Vec3 seen = cam->WorldToScreen(box.transform().position(), 1280.f / 720.f);
  ASSERT_GT(seen.x, 0.52f);
  ASSERT_LT((seen.x - 0.5f) * 1280.f / 720.f, Focus::kAssistRadius);
  Focus& focus = FocusOf(world);
  bool playing = false;
  bool assist = false;
  focus.aimWhen = [&](World&) { return playing; };
  focus.assistWhen = [&](World&) { return assist; };
  auto play = [&](bool on) {
    assist = on;
    playing = false;  // the setting is read as aiming begins
    world.Frame(1.f / 60.f);
    playing = true;
    for (int i = 0; i < 60; ++i) world.Frame(1.f / 60.f);
  };
  play(false);
  EXPECT_EQ(focus.reticle(), Vec2(0.5f, 0.5f)) << "switched off, it stays where the player left it";
  play(true);
  EXPECT_NEAR(focus.reticle().x, seen.x, 2e-3f);
  EXPECT_NEAR(focus.reticle().y, seen.y, 2e-3f);
}

TEST_F(FocusTest, ThePointerHidesTheHighlightUntilAPadOrKeyIsUsedAgain) {
  AddButton("only", {0, 0, 0});
  Focus& focus = FocusOf(world);
  Press(PadButton::Down);
  EXPECT_TRUE(focus.shown());
  focus.PointerUsed();
  world.Frame(1.f / 60.f);
  EXPECT_FALSE(focus.shown());
  focus.SetStick(Vec2(0.1f, 0.f));  // a resting stick's drift shows nothing
  EXPECT_FALSE(focus.shown());
  focus.SetStick(Vec2(0.f, 0.9f));
  EXPECT_TRUE(focus.shown());
}

}  // namespace
}  // namespace sr
