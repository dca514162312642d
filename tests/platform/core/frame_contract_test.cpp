// The frame as world.h writes it, line by line, played through World::Frame: each test names
// the line it holds in its comment. Hooks are never called from here directly, so the gating
// the world does (enabled, active, paused) is what the tests see.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr {
namespace {

using Log_ = std::vector<std::string>;

// Notes every hook into a shared log, and runs what a test hands it at a chosen hook.
class Probe : public Component {
 public:
  Log_* log = nullptr;
  std::string label = "p";
  std::function<void(Probe&)> atStart, atTap, atFixed, atUpdate, atLate;

  Routine Timer() {
    for (;;) {
      co_await WaitSeconds{0.02f};
      Note("timer");
    }
  }
  Routine EachFrame(std::function<void(Probe&)> then = {}) {
    for (;;) {
      co_await NextFrame{};
      Note("nextframe");
      if (then) then(*this);
    }
  }

 protected:
  void Note(const char* what) {
    if (log) log->push_back(label + ":" + what);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override {
    Note("Start");
    if (atStart) atStart(*this);
  }
  void FixedUpdate() override {
    Note("FixedUpdate");
    if (atFixed) atFixed(*this);
  }
  void Update() override {
    Note("Update");
    if (atUpdate) atUpdate(*this);
  }
  void LateUpdate() override {
    Note("LateUpdate");
    if (atLate) atLate(*this);
  }
  void OnTap() override {
    Note("OnTap");
    if (atTap) atTap(*this);
  }
  void OnDestroy() override { Note("OnDestroy"); }
};

// Notes each step and answers every pick with one object, so screen taps reach the world.
class LoggingPhysics : public PhysicsBackend {
 public:
  explicit LoggingPhysics(Log_* log) : log_(log) {}
  void Step(World&, float) override {
    if (log_) log_->push_back("physics");
  }
  GameObject* Pick(World&, Vec2) override { return picked; }
  void OnObjectRemoved(GameObject& o) override {
    if (picked == &o) picked = nullptr;
  }
  void OnObjectActiveChanged(GameObject&) override {}
  uint64_t StateHash() const override { return 0; }
  Vec3 gravity() const override { return Vec3(0.f); }
  void SetGravity(Vec3) override {}
  GameObject* picked = nullptr;

 private:
  Log_* log_;
};

class LoggingOverlay : public Overlay {
 public:
  explicit LoggingOverlay(Log_& log) : log_(log) {}
  int layer() const override { return kLayerDialog; }
  bool visible() const override { return true; }
  void Tick(World&, float) override { log_.push_back("overlay"); }
  bool HandleTap(World& w, Vec2, Vec2) override {
    if (onTap) onTap(w);
    return takes;
  }
  std::function<void(World&)> onTap;
  bool takes = false;

 private:
  Log_& log_;
};

struct FrameContract : ::testing::Test {
  World world;
  Log_ log;
  void SetUp() override { world.time().fixedDeltaTime = 0.02f; }
  Probe& Make(const char* name, GameObject* parent = nullptr) {
    auto& p = world.CreateObject(name, parent).AddComponent<Probe>();
    p.label = name;
    p.log = &log;
    return p;
  }
  LoggingPhysics& UsePhysics() {
    auto phys = std::make_unique<LoggingPhysics>(&log);
    LoggingPhysics* raw = phys.get();
    world.SetPhysics(std::move(phys));
    return *raw;
  }
};

// "One frame": 0 Start, 1 input, 2 fixed steps (FixedUpdate, physics step, then routines whose
// timed wait is over), 3 Update, 4 next-frame routines, 5 LateUpdate, 6 deferred work (a
// Destroy()ed object leaves with OnDisable and OnDestroy, then a scene load). "Before all of
// it": tickers, then overlays.
TEST_F(FrameContract, OneFrameRunsItsStagesInTheWrittenOrder) {
  UsePhysics();
  LoggingOverlay overlay(log);
  world.AddOverlay(&overlay);
  world.AddTicker([this](World&, float) { log.push_back("ticker"); });
  world.scenes().SetLoader([this](World&, const std::string&, std::string&) {
    log.push_back("load");
    return true;
  });
  Probe& a = Make("a");
  Probe& victim = Make("victim");
  world.DontDestroyOnLoad(a.gameObject());
  a.StartRoutine("timer", a.Timer());
  a.StartRoutine("frame", a.EachFrame());
  a.atLate = [&](Probe& self) {
    self.world().Destroy(victim.gameObject());
    self.world().scenes().LoadScene("next");
    self.atLate = nullptr;
  };
  victim.log = nullptr;  // its leaving is the next test's
  log.clear();
  world.Tap(a.gameObject());

  world.Frame(0.04f);  // two fixed steps
  const Log_ expected = {"ticker",        "overlay", "a:Start", "a:OnTap",  "a:FixedUpdate", "physics",      "a:timer",
                         "a:FixedUpdate", "physics", "a:timer", "a:Update", "a:nextframe",   "a:LateUpdate", "load"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(world.Find("victim"), nullptr);
  world.RemoveOverlay(&overlay);
}

// "Destroy()ed objects leave (OnDisable, OnDestroy)" at the frame's end: after every
// LateUpdate, and before a scene load asked for in the same frame.
TEST_F(FrameContract, DeferredDeletionComesAfterLateUpdateAndBeforeTheSceneLoad) {
  world.scenes().SetLoader([this](World&, const std::string&, std::string&) {
    log.push_back("load");
    return true;
  });
  Probe& killer = Make("killer");
  Probe& victim = Make("victim");
  world.DontDestroyOnLoad(killer.gameObject());
  killer.log = nullptr;
  world.Frame(0.f);  // Start for both, no step
  killer.atUpdate = [&](Probe& self) {
    self.world().Destroy(victim.gameObject());
    self.world().scenes().LoadScene("next");
    self.atUpdate = nullptr;
  };
  log.clear();
  world.Frame(0.f);
  const Log_ expected = {"victim:Update", "victim:LateUpdate", "victim:OnDisable", "victim:OnDestroy", "load"};
  EXPECT_EQ(log, expected);
}

// A scene load asked for before the scene's files have arrived waits at each frame's end,
// the current scene going on, and happens at the first frame end after they arrive; a later
// request replaces the waiting one, and LoadSceneNow never waits.
TEST_F(FrameContract, ALoadOfASceneNotYetArrivedWaitsWithTheCurrentSceneGoingOn) {
  std::vector<std::string> loads;
  world.scenes().SetLoader([&](World&, const std::string& name, std::string&) {
    loads.push_back(name);
    return true;
  });
  std::vector<std::string> here = {"menu"};
  world.scenes().SetArrived(
      [&](const std::string& name) { return std::find(here.begin(), here.end(), name) != here.end(); });
  std::string error;
  ASSERT_TRUE(world.scenes().LoadSceneNow("course", error));  // not held back
  Probe& current = Make("current");
  world.Frame(0.f);

  world.scenes().LoadScene("course");
  world.Frame(0.f);
  world.Frame(0.f);
  EXPECT_TRUE(world.scenes().loadPending());
  EXPECT_TRUE(world.scenes().waiting());
  EXPECT_FALSE(current.gameObject().destroyed());
  log.clear();
  world.Frame(0.f);
  EXPECT_EQ(log, (Log_{"current:Update", "current:LateUpdate"}));  // the scene still runs
  EXPECT_EQ(loads, (std::vector<std::string>{"course"}));

  world.scenes().LoadScene("other");  // the last request wins, waiting or not
  world.Frame(0.f);
  here.push_back("course");
  world.Frame(0.f);
  EXPECT_TRUE(world.scenes().waiting());
  here.push_back("other");
  world.Frame(0.f);
  EXPECT_FALSE(world.scenes().loadPending());
  EXPECT_FALSE(world.scenes().waiting());
  EXPECT_EQ(loads, (std::vector<std::string>{"course", "other"}));
  EXPECT_EQ(world.scenes().activeSceneName(), "other");
}

// "Before all of it, every frame, paused or not: tickers, then overlays tick."
TEST_F(FrameContract, TickersThenOverlaysTickEveryFramePausedOrNot) {
  LoggingOverlay overlay(log);
  world.AddOverlay(&overlay);
  world.AddTicker([this](World&, float) { log.push_back("ticker"); });
  Make("a");
  world.Pause("ad");
  log.clear();
  world.Frame(0.04f);
  EXPECT_EQ(log, (Log_{"ticker", "overlay"})) << "paused: the tick and nothing of the game";
  world.Resume("ad");
  log.clear();
  world.Frame(0.f);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ((Log_{log[0], log[1], log[2]}), (Log_{"ticker", "overlay", "a:Start"}));
  world.RemoveOverlay(&overlay);
}

// "A pause that begins during a frame holds from the next stage on": whatever stage asks for
// it, nothing of the game after that stage runs in the frame. A pause asked for in a fixed step
// ends the steps still owed (the frame owes five here), so nothing steps under an ad.
TEST_F(FrameContract, APauseBegunInAStageHoldsFromTheNextStageOn) {
  struct Case {
    const char* stage;
    Log_ ran;  // the frame's log, up to and including the stage that paused
  };
  const Log_ steps5 = {"p:FixedUpdate", "p:FixedUpdate", "p:FixedUpdate", "p:FixedUpdate", "p:FixedUpdate"};
  auto upTo = [&](Log_ head, const Log_& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::vector<Case> cases = {
      {"Start", {"p:Start"}},
      {"OnTap", {"p:Start", "p:OnTap"}},
      {"FixedUpdate", {"p:Start", "p:OnTap", "p:FixedUpdate"}},
      {"Update", upTo({"p:Start", "p:OnTap"}, upTo(steps5, {"p:Update"}))},
      {"routine", upTo({"p:Start", "p:OnTap"}, upTo(steps5, {"p:Update", "p:nextframe"}))},
  };
  for (const Case& c : cases) {
    World w;
    w.time().fixedDeltaTime = 0.02f;
    Log_ got;
    auto& p = w.CreateObject("p").AddComponent<Probe>();
    p.log = &got;
    auto pause = [](Probe& self) { self.world().Pause("ad"); };
    const std::string stage = c.stage;
    if (stage == "Start") p.atStart = pause;
    if (stage == "OnTap") p.atTap = pause;
    if (stage == "FixedUpdate") p.atFixed = pause;
    if (stage == "Update") p.atUpdate = pause;
    if (stage == "routine") p.StartRoutine("r", p.EachFrame(pause));
    w.Tap(p.gameObject());
    w.Frame(0.1f);
    EXPECT_EQ(got, c.ran) << "paused in " << c.stage;
    EXPECT_EQ(w.pauseReasons().size(), 1u) << c.stage;
  }
}

// "Deferred work (deletions, a scene load an overlay's button asked for) still runs at the
// frame's end" while paused.
TEST_F(FrameContract, WhilePausedWhatAnOverlayAskedForStillHappensAtTheFrameEnd) {
  LoggingOverlay overlay(log);
  overlay.takes = true;
  world.AddOverlay(&overlay);
  world.scenes().SetLoader([this](World&, const std::string& name, std::string&) {
    log.push_back("load " + name);
    return true;
  });
  Probe& p = Make("gone");
  overlay.onTap = [&](World& w) {
    w.Destroy(p.gameObject());
    w.scenes().LoadScene("menu");
  };
  world.Pause("dialog");
  log.clear();
  world.TapScreen(Vec2(0.5f, 0.5f));
  world.Frame(0.02f);
  EXPECT_EQ(log, (Log_{"overlay", "gone:OnDisable", "gone:OnDestroy", "load menu"}));
  world.RemoveOverlay(&overlay);
}

// "A hook runs only while its component is enabled and its object active in the hierarchy",
// for taps too: by object and by a screen point the world picks.
TEST_F(FrameContract, TapsReachOnlyEnabledComponentsOfActiveObjects) {
  struct Case {
    const char* what;
    bool byPoint, disableFirst, deactivateParent;
    Log_ reached;
  };
  const std::vector<Case> cases = {
      {"by object, both enabled", false, false, false, {"first:OnTap", "second:OnTap"}},
      {"by object, first disabled", false, true, false, {"second:OnTap"}},
      {"by object, parent inactive", false, false, true, {}},
      {"by point, both enabled", true, false, false, {"first:OnTap", "second:OnTap"}},
      {"by point, first disabled", true, true, false, {"second:OnTap"}},
      {"by point, parent inactive", true, false, true, {}},
  };
  LoggingPhysics& phys = UsePhysics();
  GameObject& parent = world.CreateObject("parent");
  Probe& first = Make("first", &parent);
  auto& second = first.gameObject().AddComponent<Probe>();
  second.label = "second";
  second.log = &log;
  world.time().timeScale = 0.f;  // no steps: the log holds taps only
  world.Frame(0.f);
  for (const Case& c : cases) {
    first.SetEnabled(!c.disableFirst);
    parent.SetActive(!c.deactivateParent);
    world.Frame(0.f);  // the enable and activation hooks settle
    log.clear();
    phys.picked = &first.gameObject();
    if (c.byPoint) world.TapScreen(Vec2(0.5f, 0.5f));
    else world.Tap(first.gameObject());
    world.Frame(0.f);
    Log_ taps;
    for (const auto& line : log)
      if (line.ends_with(":OnTap")) taps.push_back(line);
    EXPECT_EQ(taps, c.reached) << c.what;
  }
}

// "Start runs once per component, just before its first FixedUpdate or Update": also for a
// component made while the world walks its objects (by another's FixedUpdate or Update).
TEST_F(FrameContract, AComponentMadeDuringAWalkStartsBeforeItsFirstStepOrUpdate) {
  for (const char* during : {"FixedUpdate", "Update"}) {
    World w;
    w.time().fixedDeltaTime = 0.02f;
    Log_ got;
    auto& maker = w.CreateObject("maker").AddComponent<Probe>();
    auto make = [&got](Probe& self) {
      auto& made = self.world().CreateObject("made").AddComponent<Probe>();
      made.label = "made";
      made.log = &got;
      self.atFixed = self.atUpdate = nullptr;
    };
    (std::string(during) == "Update" ? maker.atUpdate : maker.atFixed) = make;
    w.Frame(0.02f);
    w.Frame(0.02f);
    ASSERT_FALSE(got.empty()) << during;
    EXPECT_EQ(got[0], "made:Start") << during;  // its Awake and OnEnable ran before it was told of the log
    EXPECT_EQ(std::count(got.begin(), got.end(), "made:Start"), 1) << during;
  }
}

// "A hook runs only while its component is enabled and its object active": in a walk that an
// earlier object's hook changes, each object counts as it is when the walk reaches it. One woken
// or made then is reached in the same walk, one put to sleep is not, and one woken before the
// object that woke it waits for the next walk.
TEST_F(FrameContract, AWalkTakesEachObjectAsItIsWhenReached) {
  struct Objects {
    GameObject *early, *woken, *slept;
  };
  const struct {
    const char* what;
    std::function<void(World&, Objects&)> change;
    Log_ walked, next;
  } cases[] = {
      {"one ahead woken",
       [](World&, Objects& o) { o.woken->SetActive(true); },
       {"a", "changer", "woken", "slept", "z"},
       {"a", "changer", "woken", "slept", "z"}},
      {"one ahead put to sleep",
       [](World&, Objects& o) { o.slept->SetActive(false); },
       {"a", "changer", "z"},
       {"a", "changer", "z"}},
      {"one behind woken",
       [](World&, Objects& o) { o.early->SetActive(true); },
       {"a", "changer", "slept", "z"},
       {"early", "a", "changer", "slept", "z"}},
      {"one made",
       [](World& w, Objects&) { w.CreateObject("made").AddComponent<Probe>().label = "made"; },
       {"a", "changer", "slept", "z", "made"},
       {"a", "changer", "slept", "z", "made"}},
      {"all of it, and the one ahead woken twice",
       [](World& w, Objects& o) {
         o.early->SetActive(true);
         o.woken->SetActive(true);
         o.slept->SetActive(false);
         w.CreateObject("made").AddComponent<Probe>().label = "made";
         o.woken->SetActive(false);
         o.woken->SetActive(true);
       },
       {"a", "changer", "woken", "z", "made"},
       {"early", "a", "changer", "woken", "z", "made"}},
  };
  for (const char* during : {"FixedUpdate", "Update", "LateUpdate"}) {
    for (const auto& c : cases) {
      World w;
      w.time().fixedDeltaTime = 0.02f;
      Log_ got;
      auto make = [&](const char* name) -> Probe& {
        auto& p = w.CreateObject(name).AddComponent<Probe>();
        p.label = name;
        p.log = &got;
        return p;
      };
      Objects o{&make("early").gameObject(), nullptr, nullptr};
      make("a");
      Probe& changer = make("changer");
      o.woken = &make("woken").gameObject();
      o.slept = &make("slept").gameObject();
      make("z");
      o.early->SetActive(false);
      o.woken->SetActive(false);
      w.Frame(0.02f);
      const std::string hook = during;
      std::function<void(Probe&)> change = [&](Probe& self) {
        c.change(w, o);
        if (auto* made = w.Find("made")) made->GetComponent<Probe>()->log = &got;
        self.atFixed = self.atUpdate = self.atLate = nullptr;
      };
      (hook == "FixedUpdate" ? changer.atFixed : hook == "Update" ? changer.atUpdate : changer.atLate) = change;
      auto walked = [&] {
        Log_ names;
        for (const auto& line : got)
          if (line.ends_with(":" + hook)) names.push_back(line.substr(0, line.find(':')));
        got.clear();
        return names;
      };
      got.clear();
      w.Frame(0.02f);
      EXPECT_EQ(walked(), c.walked) << c.what << " during " << during;
      w.Frame(0.02f);
      EXPECT_EQ(walked(), c.next) << c.what << ", the walk after, during " << during;
    }
  }
}

// Components that count their hooks: one with no per-frame hook at all, one with Update only,
// and a kind derived from that one that adds nothing of its own.
struct Counts {
  int start = 0, fixed = 0, update = 0, late = 0;
};
class Quiet : public Component {
 public:
  Counts* counts = nullptr;

 protected:
  void Start() override { ++counts->start; }
};
class UpdateOnly : public Component {
 public:
  Counts* counts = nullptr;

 protected:
  void Start() override { ++counts->start; }
  void Update() override { ++counts->update; }
};
class DerivedUpdateOnly : public UpdateOnly {};

// "One frame" runs FixedUpdate, Update and LateUpdate of every live component: kinds that leave
// some of them empty beside kinds that do not, on the same object or later added to it, each
// get every hook they have, every frame, whatever the others lack.
TEST_F(FrameContract, EveryHookAComponentHasRunsWhateverItsNeighboursLack) {
  Counts quiet, update, derived, probe;
  GameObject& o = world.CreateObject("o");
  o.AddComponent<Quiet>().counts = &quiet;
  o.AddComponent<UpdateOnly>().counts = &update;
  GameObject& bare = world.CreateObject("bare");
  bare.AddComponent<Quiet>().counts = &quiet;
  for (int i = 0; i < 3; ++i) world.Frame(0.02f);
  EXPECT_EQ(quiet.start, 2);
  EXPECT_EQ(update.update, 3);
  // Added to objects whose components are known to have no per-frame hook.
  bare.AddComponent<DerivedUpdateOnly>().counts = &derived;
  Probe& p = bare.AddComponent<Probe>();
  p.log = &log;
  p.atUpdate = [&](Probe&) { ++probe.update; };
  p.atFixed = [&](Probe&) { ++probe.fixed; };
  p.atLate = [&](Probe&) { ++probe.late; };
  for (int i = 0; i < 3; ++i) world.Frame(0.02f);
  EXPECT_EQ(derived.start, 1);
  EXPECT_EQ(derived.update, 3);
  EXPECT_EQ(probe.fixed, 3);
  EXPECT_EQ(probe.update, 3);
  EXPECT_EQ(probe.late, 3);
  EXPECT_EQ(update.update, 6);
  // Asleep and woken again: still every hook.
  o.SetActive(false);
  bare.SetActive(false);
  world.Frame(0.02f);
  o.SetActive(true);
  bare.SetActive(true);
  world.Frame(0.02f);
  EXPECT_EQ(update.update, 7);
  EXPECT_EQ(derived.update, 4);
  EXPECT_EQ(probe.update, 4);
  EXPECT_EQ(quiet.start, 2);
}

// Instantiate copies components by their registered fields, so this one logs to a shared list.
Log_* gCopyLog = nullptr;
class CopyProbe : public Component {
 public:
  static const char* KindName() { return "TestFrameCopyProbe"; }
  static void Describe(Fields<CopyProbe>& f) { f.Add("label", &CopyProbe::label); }
  std::string label;

 protected:
  void Awake() override {
    if (gCopyLog) gCopyLog->push_back(label + ":Awake");
  }
  void OnEnable() override {
    if (gCopyLog) gCopyLog->push_back(label + ":OnEnable");
  }
};

// "Scene loads and Instantiate run Awake for all new components first, then OnEnable, in file
// order."
TEST_F(FrameContract, InstantiateAwakesEveryCopyBeforeAnyOnEnable) {
  Registry::Get().Register<CopyProbe>();
  Template t;
  t.objects.push_back(std::make_unique<GameObject>(nullptr, "root"));
  t.objects.push_back(std::make_unique<GameObject>(nullptr, "child"));
  t.objects[1]->transform().SetParent(&t.objects[0]->transform(), false);
  for (auto& o : t.objects) o->AddComponent<CopyProbe>().label = o->name();
  gCopyLog = &log;
  world.Instantiate(t);
  gCopyLog = nullptr;
  EXPECT_EQ(log, (Log_{"root:Awake", "child:Awake", "root:OnEnable", "child:OnEnable"}));
}

// "Deactivating an object calls OnDisable and ends the routines of its components"; no hook
// runs until it is active again, and Start is not run twice.
TEST_F(FrameContract, DeactivationCallsOnDisableAndHoldsEveryHook) {
  Probe& p = Make("p");
  p.StartRoutine("frame", p.EachFrame());
  world.Frame(0.02f);
  log.clear();
  p.gameObject().SetActive(false);
  world.Tap(p.gameObject());
  world.Frame(0.04f);
  EXPECT_EQ(log, (Log_{"p:OnDisable"}));
  EXPECT_FALSE(p.IsRoutineRunning("frame"));
  log.clear();
  p.gameObject().SetActive(true);
  world.Frame(0.02f);
  EXPECT_EQ(log, (Log_{"p:OnEnable", "p:FixedUpdate", "p:Update", "p:LateUpdate"}));
}

// Frame is not re-entrant: a hook that asks for a frame inside a frame gets a logged error and
// nothing else; the outer frame goes on as one frame.
TEST_F(FrameContract, AFrameAskedForInsideAFrameIsRefusedWithAnError) {
  LogCapture capture;
  Probe& p = Make("p");
  int inner = 0;
  // The loop's side, as the app would ask it: a component is never handed it.
  p.atUpdate = [this, &inner](Probe&) {
    ++inner;
    world.Frame(0.02f);
    world.Advance(0.1f);
  };
  world.Frame(0.02f);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(world.time().frameCount, 1u);
  EXPECT_EQ(world.time().fixedStepCount, 1u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "p:Update"), 1);
  EXPECT_TRUE(capture.Contains("inside a frame")) << "the refusal says why";
  p.atUpdate = nullptr;
  world.Frame(0.02f);
  EXPECT_EQ(world.time().frameCount, 2u) << "the world is not left stuck in a frame";
}

}  // namespace
}  // namespace sr
