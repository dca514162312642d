// The counted pause and the input stack: overlays first, then tap handlers (the UI), then
// the world's pick; a paused world runs no game hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/core/dialog.h"

namespace sr {
namespace {

// Pauses and resumes a World, sends it taps and back presses, and compares tallies and logs with
// what should have got through. Counter tallies its hooks and routine ticks, so an unchanged tally
// means the game stood still. Layer and Handler log their name when input reaches them, and the
// value they return decides whether it travels on. PauseFixture starts with a Counter already
// running, InputFixture with two overlays and a tap handler; its tests run a frame after sending
// input, then read the log.
class Counter : public Component {
 public:
  int fixed = 0, frames = 0, late = 0, ticks = 0, backSeen = 0, starts = 0;
  Routine Ticking() {
    for (;;) {
      co_await WaitSeconds{0.02f};
      ++ticks;
    }
  }

 protected:
  void Start() override { ++starts; }
  void FixedUpdate() override { ++fixed; }
  void Update() override {
    ++frames;
    // Stays at 0 when an overlay takes the key, which is how the back key test sees that the game
    // was passed over.
    if (world().input().backPressed) ++backSeen;
  }
  void LateUpdate() override { ++late; }
};

// An overlay that records what reached it and takes it when told to.
class Layer : public Overlay {
 public:
  // The log is held by reference and shared between layers, so it must outlive them; one vector
  // also shows the order in which they were reached.
  Layer(int layer, std::vector<std::string>& log, std::string name)
      : layer_(layer), log_(log), name_(std::move(name)) {}
  int layer() const override { return layer_; }
  bool visible() const override { return shown; }
  bool HandleTap(World&, Vec2, Vec2) override {
    log_.push_back(name_ + ":tap");
    return takes;
  }
  bool HandleBack(World&) override {
    log_.push_back(name_ + ":back");
    return takes;
  }
  void Tick(World&, float seconds) override { ticked += seconds; }
  bool shown = true, takes = true;
  float ticked = 0.f;

 private:
  int layer_;
  std::vector<std::string>& log_;
  std::string name_;
};

class Handler : public TapHandler {
 public:
  explicit Handler(std::vector<std::string>& log) : log_(log) {}
  bool HandleTap(World&, Vec2) override {
    log_.push_back("ui:tap");
    return true;
  }

 private:
  std::vector<std::string>& log_;
};

struct PauseFixture : ::testing::Test {
  World world;
  Counter* counter = nullptr;
  std::vector<bool> changes;
  void SetUp() override {
    counter = &world.CreateObject("counter").AddComponent<Counter>();
    counter->StartRoutine("Ticking", counter->Ticking());
    world.onPausedChanged = [this](bool p) { changes.push_back(p); };
    // Lets Start run and the routine tick before a test takes its first readings.
    world.Advance(0.1f);
  }
};

TEST_F(PauseFixture, OverlappingReasonsFreezeTheGameUntilBothEnd) {
  // Neither 0 nor 1, so a pause that worked by overwriting the time scale would show up in the
  // check for 0.5 below.
  world.time().timeScale = 0.5f;
  int fixed = counter->fixed, frames = counter->frames, late = counter->late, ticks = counter->ticks;
  double scaled = world.time().time;

  world.Pause("ad");
  world.Pause("dialog");
  world.Advance(0.5f);
  world.Resume("ad");
  // One reason is lifted and "dialog" still holds, so this second half second must add nothing
  // either.
  world.Advance(0.5f);
  EXPECT_EQ(counter->fixed, fixed) << "no fixed step while any reason holds";
  EXPECT_EQ(counter->frames, frames);
  EXPECT_EQ(counter->late, late);
  EXPECT_EQ(counter->ticks, ticks) << "routine timers stand still";
  EXPECT_DOUBLE_EQ(world.time().time, scaled) << "scaled time stands still";
  EXPECT_FLOAT_EQ(world.time().timeScale, 0.5f) << "the time scale belongs to the game";

  world.Resume("nobody");  // an unmatched resume lifts nothing
  EXPECT_TRUE(world.paused());
  world.Resume("dialog");
  EXPECT_FALSE(world.paused());
  // At time scale 0.5 this is 0.1 s of scaled time, enough for about five 0.02 s fixed steps, so
  // the tallies must grow.
  world.Advance(0.2f);
  EXPECT_GT(counter->fixed, fixed);
  EXPECT_GT(counter->frames, frames);
  EXPECT_GT(counter->ticks, ticks);
  EXPECT_EQ(changes, (std::vector<bool>{true, false})) << "told once going in and once coming out";
}

TEST_F(PauseFixture, OverlaysTickOnTheUnscaledClockWhilePausedAtTimeScaleZero) {
  std::vector<std::string> log;
  Layer ad(kLayerAdScreen, log, "ad");
  world.AddOverlay(&ad);
  world.time().timeScale = 0.f;
  world.Pause("ad");
  world.Advance(1.f);
  EXPECT_NEAR(ad.ticked, 1.f, 0.02f);
  // The world was given a pointer to a local that ends with this function, while the world itself
  // lives on in the fixture.
  world.RemoveOverlay(&ad);
}

TEST_F(PauseFixture, StartWaitsForThePauseToEnd) {
  world.Pause("dialog");
  auto& late = world.CreateObject("late").AddComponent<Counter>();
  world.Advance(0.2f);
  EXPECT_EQ(late.starts, 0);
  world.Resume("dialog");
  world.Advance(0.05f);
  EXPECT_EQ(late.starts, 1);
}

struct InputFixture : ::testing::Test {
  World world;
  // Declared ahead of dialog, ad and ui, which bind a reference to it as they are constructed.
  std::vector<std::string> log;
  Layer dialog{kLayerDialog, log, "dialog"};
  Layer ad{kLayerAdScreen, log, "ad"};
  Handler ui{log};
  void SetUp() override {
    // Added out of order: the layer decides, not the order of adding.
    world.AddOverlay(&ad);
    world.AddOverlay(&dialog);
    world.AddTapHandler(&ui);
  }
  void TapOnce() {
    log.clear();
    world.TapScreen(Vec2(0.5f, 0.5f));
    world.Frame(1.f / 60.f);
  }
};

TEST_F(InputFixture, TapsGoDownTheStackUntilOneTakesThem) {
  struct Case {
    const char* what;
    bool dialogShown, dialogTakes, adShown, adTakes;
    std::vector<std::string> reached;
  };
  // Each row lists who is reached, in order. Where the dialog is hidden its takes flag is still
  // true, so a hidden overlay that was asked by mistake would swallow the tap and fail the row.
  const std::vector<Case> cases = {
      {"the dialog is on top", true, true, true, true, {"dialog:tap"}},
      {"a dialog that passes it on", true, false, true, true, {"dialog:tap", "ad:tap"}},
      {"no dialog: the ad screen", false, true, true, true, {"ad:tap"}},
      {"nothing up: the UI", false, true, false, true, {"ui:tap"}},
      {"overlays that take nothing", true, false, true, false, {"dialog:tap", "ad:tap", "ui:tap"}},
  };
  for (const auto& c : cases) {
    dialog.shown = c.dialogShown;
    dialog.takes = c.dialogTakes;
    ad.shown = c.adShown;
    ad.takes = c.adTakes;
    TapOnce();
    EXPECT_EQ(log, c.reached) << c.what;
  }
}

TEST_F(InputFixture, WhilePausedATapNoOverlayTakesReachesNothingBehind) {
  dialog.shown = false;
  ad.takes = false;
  world.Pause("ad");
  // Unpaused, a tap the overlays decline goes on to "ui:tap", as in the last row of the table
  // above; the pause must cut it off after the overlays.
  TapOnce();
  EXPECT_EQ(log, (std::vector<std::string>{"ad:tap"}));
}

TEST_F(InputFixture, TheBackKeyTakenByAnOverlayReachesNothingElse) {
  auto& c = world.CreateObject("c").AddComponent<Counter>();
  ad.shown = false;
  world.PressBack();
  world.Frame(1.f / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"dialog:back"}));
  EXPECT_EQ(c.backSeen, 0);
  // Taking the key must clear the held state as well as the press.
  EXPECT_FALSE(world.input().backHeld);

  dialog.shown = false;
  log.clear();
  world.PressBack();
  world.Frame(1.f / 60.f);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(c.backSeen, 1) << "with nothing up the game sees the key";
}

TEST(World, ServicesBelongToTheWorld) {
  auto a = std::make_unique<World>();
  auto b = std::make_unique<World>();
  EXPECT_NE(&a->dialogs(), &b->dialogs());
  EXPECT_NE(&a->analytics(), &b->analytics());
  EXPECT_EQ(a->rateBox(), nullptr);
  EXPECT_EQ(a->adNetworks(), nullptr);
  // The dialog overlay of a world is in its input stack from the first use on.
  Overlay* d = &a->dialogs();
  // dialogs() has been called twice on this world by now, so a size of 1 also shows that the
  // overlay is not added again on later calls.
  EXPECT_EQ(a->overlays().size(), 1u);
  EXPECT_EQ(a->overlays().front(), d);
}

}  // namespace
}  // namespace sr
