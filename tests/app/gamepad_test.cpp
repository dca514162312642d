// Playing with a gamepad alone: a course finished by the stick and A of a script, and every
// button of the menus reached and pressed by the focus, with no tap of a pointer anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/frame_loop.h"
#include "course_world.h"
#include "platform/adnet/ad_screen.h"
#include "platform/core/dialog.h"
#include "platform/core/world.h"
#include "platform/ui/focus.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"

namespace sr {
namespace {

const std::string kCourseScript = std::string(SR_TEST_DIR) + "/app/pad/course_01.pad";

TEST(GamepadScript, Course01IsFinishedWithThreeStarsByTheStickAndA) {
  AudioSystem::Init(AudioBackend::Null);
  Options opt;
  opt.scene = "course_01";
  opt.headless = true;
  opt.memoryPrefs = true;
  opt.gamepadScript = kCourseScript;
  std::string error;
  auto world = MakeGameWorld(opt, error);
  ASSERT_TRUE(world) << error;
  ASSERT_TRUE(PrepareRun(*world, opt, error)) << error;
  uint64_t taps = 0;
  world->onTapPoint = [&](World&, Vec2) { ++taps; };
  for (int frame = 0; frame < 60 * 120 && !RunIsOver(*world); ++frame) world->Frame(1.f / 60.f);
  EXPECT_EQ(RunOutcome(*world), "finished") << RunReportJson(*world);
  EXPECT_NE(RunReportJson(*world).find("\"stars\":3"), std::string::npos) << RunReportJson(*world);
  // Every tap of the run was an A at the reticle.
  EXPECT_GT(FocusOf(*world).presses(), 50u);
  EXPECT_EQ(taps, FocusOf(*world).presses());
}

TEST(GamepadScript, TheSameCourseWithNoInputIsLost) {
  // The yardstick for the test above: untouched, the course's obstacles end the run.
  auto world = HeadlessCourse("course_01");
  ASSERT_TRUE(world);
  for (int frame = 0; frame < 60 * 120 && !RunIsOver(*world); ++frame) world->Frame(1.f / 60.f);
  EXPECT_EQ(RunOutcome(*world), "game_over");
}

TEST(GamepadScript, ReadsEventsInTimeOrderAndRefusesBadLinesByFileAndLine) {
  std::vector<PadEvent> events;
  std::string error;
  ASSERT_TRUE(
      ParseGamepadScript("# warm-up\n2 press a\n0.5 stick 1 -0.5  # right, a little up\n"
                         "1 hold left\n1 release left\n\n",
                         "gamepad script \"x.pad\"", events, error))
      << error;
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, PadEvent::Kind::Stick);
  EXPECT_EQ(events[0].stick, Vec2(1.f, -0.5f));
  EXPECT_EQ(events[1].kind, PadEvent::Kind::Hold);  // the lines of one time keep their order
  EXPECT_EQ(events[2].kind, PadEvent::Kind::Release);
  EXPECT_EQ(events[3].button, PadButton::A);

  struct Case {
    const char* line;
    const char* says;
  } cases[] = {
      {"x press a", "line 2: \"x\" is not a number of seconds"},
      {"-1 press a", "line 2: \"-1\" is not a number of seconds"},
      {"nan press a", "line 2: \"nan\" is not a number of seconds"},
      {"1 press z",
       "line 2: expected SECONDS press BUTTON, the button one of a b start up down left right next "
       "previous (not \"z\")"},
      {"1 press", "line 2: expected SECONDS press BUTTON"},
      {"1 hold a", "line 2: hold takes a direction (up down left right), not \"a\""},
      {"1 stick 2 0", "line 2: expected SECONDS stick X Y, each from -1 to 1"},
      {"1 stick 0", "line 2: expected SECONDS stick X Y"},
      {"1 jump", "line 2: expected SECONDS stick X Y, or SECONDS press|hold|release BUTTON (not \"jump\")"},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(
        ParseGamepadScript(std::string("0 press a\n") + c.line + "\n", "gamepad script \"x.pad\"", events, error))
        << c.line;
    EXPECT_EQ(error.rfind("gamepad script \"x.pad\": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " -> " << error;
  }
}

// Inactive objects too (Find sees active ones only).
GameObject* ByName(World& w, const std::string& name) {
  for (auto& o : w.objects())
    if (o->name() == name) return o.get();
  return nullptr;
}

TEST(GamepadCourse, StartPausesAndTheFocusTakesThePauseTableUntilStartContinues) {
  auto world = HeadlessCourse("course_01");
  ASSERT_TRUE(world);
  Focus& focus = FocusOf(*world);
  GameObject* table = ByName(*world, "PauseTable");
  ASSERT_NE(table, nullptr);
  for (int i = 0; i < 60; ++i) world->Frame(1.f / 60.f);
  EXPECT_TRUE(focus.aiming()) << "a course being played is aimed at";
  focus.Press(PadButton::Start);
  for (int i = 0; i < 60; ++i) world->Frame(1.f / 60.f);
  EXPECT_TRUE(table->activeSelf());
  EXPECT_FALSE(focus.aiming()) << "on the pause table the pad moves between its buttons";
  FocusTarget focused;
  ASSERT_TRUE(focus.focused(focused));
  ASSERT_NE(focused.button, nullptr);
  bool onTable = false;
  for (Transform* t = &focused.button->transform(); t; t = t->parent()) onTable = onTable || t == &table->transform();
  EXPECT_TRUE(onTable) << "focused " << focused.button->name() << ", not one of the table's buttons";
  focus.Press(PadButton::Start);
  for (int i = 0; i < 60 * 4; ++i) world->Frame(1.f / 60.f);  // the table goes, the count runs
  EXPECT_FALSE(table->activeSelf());
  EXPECT_EQ(world->time().timeScale, 1.f);
  EXPECT_TRUE(focus.aiming());
}

TEST(GamepadCourse, TheGameOverScreensButtonsAreReachedByTheFocus) {
  auto world = HeadlessCourse("course_01");
  ASSERT_TRUE(world);
  for (int frame = 0; frame < 60 * 120 && !RunIsOver(*world); ++frame) world->Frame(1.f / 60.f);
  ASSERT_EQ(RunOutcome(*world), "game_over");
  for (int i = 0; i < 60 * 2; ++i) world->Frame(1.f / 60.f);
  Focus& focus = FocusOf(*world);
  focus.Press(PadButton::Down);
  world->Frame(1.f / 60.f);
  EXPECT_FALSE(focus.aiming());
  FocusTarget focused;
  ASSERT_TRUE(focus.focused(focused)) << "the end screen's buttons take the focus";
  const std::string scene = world->scenes().activeSceneName(), name = focused.button->name();
  const int loads = world->scenes().loadCount();
  focus.Press(PadButton::A);
  for (int i = 0; i < 60 * 3 && world->scenes().loadCount() == loads; ++i) world->Frame(1.f / 60.f);
  EXPECT_GT(world->scenes().loadCount(), loads) << "A on " << name << " in " << scene;
}

// The first A on an ad closes it (or, too early, does nothing): it never clicks the ad. The
// picture is reached only by moving to it once the way out is alive.
struct AdCase {
  const char* name;
  adnet::AdFormat format;
  float delay;  // s before the close or skip comes alive
  adnet::CloseReason closedBy;
};

class GamepadAdScreen : public ::testing::TestWithParam<AdCase> {};

TEST_P(GamepadAdScreen, TheFirstAClosesTheAdAndNeverClicksIt) {
  const AdCase& c = GetParam();
  World world;
  world.input().screenSize = Vec2(1280.f, 720.f);
  InstallUi(world);
  InstallFocus(world);
  adnet::AdScreen screen(world);
  world.AddOverlay(&screen);
  int clicks = 0, closes = 0;
  adnet::CloseReason reason = adnet::CloseReason::Failed;
  auto open = [&] {
    adnet::AdShow show;
    show.network = "Admob";
    show.format = c.format;
    show.length = 30.f;
    show.closeDelay = show.skipDelay = c.delay;
    show.onClicked = [&](uint64_t) { ++clicks; };
    show.onClosed = [&](uint64_t, adnet::CloseReason r) { ++closes, reason = r; };
    ASSERT_NE(screen.Open(show), 0u);
  };
  Focus& focus = FocusOf(world);
  auto press = [&](PadButton b) {
    focus.Press(b);
    world.Frame(1.f / 60.f);
    world.Frame(1.f / 60.f);
  };
  const Vec4 wayOut =
      ScreenRect(c.format == adnet::AdFormat::Rewarded ? adnet::AdScreen::SkipRect() : adnet::AdScreen::CloseRect(),
                 world.input().screenSize);
  open();
  world.Frame(1.f / 60.f);
  // While it counts down: the way out is focused, inert, and the only thing there is.
  for (PadButton b : {PadButton::A, PadButton::Down, PadButton::Left, PadButton::Next, PadButton::A}) {
    press(b);
    FocusTarget f;
    ASSERT_TRUE(focus.focused(f)) << "after " << PadButtonName(b);
    EXPECT_EQ(f.rect, wayOut) << "after " << PadButtonName(b);
  }
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(screen.up()) << "pressed before it was alive, the way out does nothing";
  for (int i = 0; i < int(c.delay * 60.f) + 5; ++i) world.Frame(1.f / 60.f);
  press(PadButton::A);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(screen.up());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(reason, c.closedBy);
  // Once the way out is alive, the picture can be chosen on purpose.
  open();
  for (int i = 0; i < int(c.delay * 60.f) + 5; ++i) world.Frame(1.f / 60.f);
  press(PadButton::Next);
  press(PadButton::A);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(screen.up());
  world.RemoveOverlay(&screen);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, GamepadAdScreen,
    ::testing::Values(AdCase{"Interstitial", adnet::AdFormat::Interstitial, 2.f, adnet::CloseReason::Finished},
                      AdCase{"Rewarded", adnet::AdFormat::Rewarded, 5.f, adnet::CloseReason::Skipped}),
    [](const ::testing::TestParamInfo<AdCase>& i) { return std::string(i.param.name); });

// --- the focus walk

void Frames(World& w, int n) {
  for (int i = 0; i < n; ++i) w.Frame(1.f / 60.f);
}

int FocusedIndex(Focus& focus, const std::vector<FocusTarget>& targets) {
  FocusTarget f;
  if (!focus.focused(f)) return -1;
  for (int i = 0; i < int(targets.size()); ++i)
    if (targets[size_t(i)].button == f.button && targets[size_t(i)].index == f.index &&
        targets[size_t(i)].rect == f.rect)
      return i;
  return -1;
}

// A button by its scene id, or else by its name and place (a piece's copies have no ids).
std::string KeyOf(GameObject& o) {
  if (!o.sceneId().empty()) return o.sceneId();
  std::string key = o.name();
  for (Transform* p = o.transform().parent(); p; p = p->parent()) key = p->gameObject().name() + "/" + key;
  return key;
}

// The d-pad moves from one target to another, shortest first; empty when there is no way.
std::vector<PadButton> PathTo(const std::vector<FocusTarget>& targets, int from, int to) {
  const PadButton dirs[] = {PadButton::Up, PadButton::Down, PadButton::Left, PadButton::Right};
  std::map<int, std::pair<int, PadButton>> came;
  std::deque<int> open{from};
  came[from] = {-1, PadButton::A};
  while (!open.empty()) {
    int at = open.front();
    open.pop_front();
    if (at == to) break;
    for (PadButton d : dirs) {
      int next = FocusNeighbour(targets, at, d);
      if (next >= 0 && !came.count(next)) came[next] = {at, d}, open.push_back(next);
    }
  }
  std::vector<PadButton> path;
  if (!came.count(to)) return path;
  for (int at = to; at != from; at = came[at].first) path.insert(path.begin(), came[at].second);
  return path;
}

// Every button of `scene` the player can see is pressed through the focus alone: d-pad moves
// to it from wherever the focus stands, then A. Overlays that come up (the consent dialog, an
// ad, the rate box) hold the focus until B sends them away. A press that leaves the scene
// starts it again, with what was pressed remembered. Buttons that come up only in time (a
// level's time running out) are `inTime`: while one of them has not been pressed, a walk that
// sees only buttons it has pressed lets the game run up to `patience` seconds before pressing
// one of those again. Returns the buttons pressed, by scene id.
std::set<std::string> WalkByFocus(const std::string& scene, const std::set<std::string>& wanted,
                                  const std::set<std::string>& inTime, float patience,
                                  std::vector<std::string>& problems) {
  std::set<std::string> pressed;
  std::map<std::string, int> times;  // presses of each button so far
  auto world = HeadlessCourse(scene);
  if (!world) return pressed;
  world->dialogs().SetNonBlocking(false);  // a player's dialogs hold the game and take the focus
  Focus& focus = FocusOf(*world);
  UiSystem& ui = UiOf(*world);
  Frames(*world, 30);
  int idle = 0;        // rounds in a row with nothing new to press
  float waited = 0.f;  // s let run with nothing new in sight
  for (int round = 0; round < 1000; ++round) {
    if (world->scenes().activeSceneName() != scene) {
      std::string error;
      if (!world->scenes().LoadSceneNow(scene, error)) {
        problems.push_back(scene + ": cannot load again: " + error);
        break;
      }
      Frames(*world, 60);
      continue;
    }
    focus.Press(PadButton::Next);  // any press shows the focus; Next then Previous leaves it put
    focus.Press(PadButton::Previous);
    Frames(*world, 1);
    std::vector<FocusTarget> targets = FocusTargets(*world);
    if (!targets.empty() && !targets[0].button) {
      focus.Press(PadButton::B);
      Frames(*world, 30);
      continue;
    }
    if (std::includes(pressed.begin(), pressed.end(), wanted.begin(), wanted.end())) break;
    if (targets.empty()) {
      // A loading screen, or an overlay on its way (an ad loading): wait a while, then stop.
      if (++idle > 20) break;
      Frames(*world, 30);
      continue;
    }
    idle = 0;
    // Something new first; with nothing new in sight, what was pressed least (a panel's
    // opener leads on to the buttons behind it).
    int want = -1;
    for (int i = 0; i < int(targets.size()); ++i) {
      const std::string sid = KeyOf(*targets[size_t(i)].button);
      if (want < 0 || times[sid] < times[KeyOf(*targets[size_t(want)].button)]) want = i;
    }
    const std::string id = KeyOf(*targets[size_t(want)].button);
    const bool toCome = !std::includes(pressed.begin(), pressed.end(), inTime.begin(), inTime.end());
    if (times[id] > 0 && toCome && waited < patience) {
      Frames(*world, 60);
      waited += 1.f;
      continue;
    }
    waited = 0.f;
    const uint64_t objectId = targets[size_t(want)].button->id();
    int at = FocusedIndex(focus, targets);
    if (at < 0) {
      problems.push_back(scene + ": nothing focused with " + std::to_string(targets.size()) + " buttons in sight");
      break;
    }
    std::vector<PadButton> path = at == want ? std::vector<PadButton>{} : PathTo(targets, at, want);
    if (at != want && path.empty()) {
      problems.push_back(scene + ": the d-pad cannot reach " + id + " from " + KeyOf(*targets[size_t(at)].button));
      pressed.insert(id);
      ++times[id];
      continue;
    }
    for (PadButton d : path) {
      focus.Press(d);
      Frames(*world, 1);
    }
    if (FocusTarget f; !focus.focused(f) || !f.button || f.button->id() != objectId) {
      problems.push_back(scene + ": the d-pad's moves did not end on " + id);
      pressed.insert(id);
      ++times[id];
      continue;
    }
    const uint64_t before = ui.buttonPresses();
    focus.Press(PadButton::A);
    Frames(*world, 2);
    if (ui.buttonPresses() != before + 1 || ui.lastPressedId() != objectId)
      problems.push_back(scene + ": A on " + id + " pressed nothing");
    pressed.insert(id);
    ++times[id];
    Frames(*world, 90);  // panels slide, pages turn, scenes load
  }
  return pressed;
}

std::set<std::string> ButtonsOf(const std::string& scene) {
  std::set<std::string> out;
  auto world = HeadlessCourse(scene);
  if (!world) return out;
  for (auto& o : world->objects())
    if (o->GetComponent<Button>()) out.insert(KeyOf(*o));
  return out;
}

struct WalkCase {
  const char* scene;
  // Buttons a fresh store never shows, with why.
  std::map<std::string, std::string> neverShown;
  // Buttons that come up only after a while, and how long the walk lets the game run for them.
  std::set<std::string> inTime;
  float patience = 0.f;  // s
};

class FocusWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(FocusWalk, EveryButtonIsPressedThroughTheFocusAlone) {
  const WalkCase& c = GetParam();
  std::vector<std::string> problems;
  std::set<std::string> wanted;
  for (const std::string& id : ButtonsOf(c.scene))
    if (!c.neverShown.count(id)) wanted.insert(id);
  std::set<std::string> pressed = WalkByFocus(c.scene, wanted, c.inTime, c.patience, problems);
  for (const auto& p : problems) ADD_FAILURE() << p;
  for (const std::string& id : wanted) {
    EXPECT_TRUE(pressed.count(id)) << c.scene << ": " << id << " was never pressed through the focus";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, FocusWalk,
                         ::testing::Values(WalkCase{"menu", {}, {}}, WalkCase{"shell_menu", {}, {}},
                                           WalkCase{"ads_test", {}, {}},
                                           // The more-time offer and the fail panel come when a level's time runs out.
                                           WalkCase{"shell_gameplay",
                                                    {{"skip", "no level of the scene has a cut scene"}},
                                                    {"watch", "restart_f", "home_f"},
                                                    75.f}),
                         [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.scene); });

}  // namespace
}  // namespace sr
