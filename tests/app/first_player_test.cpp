// What a first-time player meets, in whole headless runs of the shipped scenes: the count
// before the course moves again, the tutorial's pace, and a game over that says why.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/app.h"
#include "course_world.h"
#include "platform/core/world.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"
#include "menu/BaseOpen.h"
#include "run/Finish.h"
#include "run/Stars.h"
#include "run/SystemKilling.h"
#include "tappables/Lessons.h"

namespace sr {
namespace {

// A course loaded as the command line loads it, consent given, the presses scheduled.
std::unique_ptr<World> Launch(const std::string& scene, std::vector<std::string> presses, bool autopilot = false,
                              AudioBackend audio = AudioBackend::Null) {
  // Chosen anew on each launch, so a loopback mix from an earlier run does not carry over into one
  // that should be silent.
  AudioSystem::Init(audio);
  Options opt;
  opt.scene = scene;
  opt.headless = true;
  opt.memoryPrefs = true;
  opt.autopilot = autopilot;
  opt.presses = std::move(presses);
  std::string error;
  auto world = MakeGameWorld(opt, error);
  EXPECT_TRUE(world) << error;
  // A failed load is reported above and handed back as null, since an ASSERT cannot be used in a
  // function that returns a value; callers check the pointer before using it.
  if (!world) return world;
  world->prefs().SetInt("consetGDPR", 1);
  EXPECT_TRUE(PrepareRun(*world, opt, error)) << error;
  return world;
}

// Counts unscaled seconds, which go on while the game is paused; waiting on game time would never
// end during a pause. The 1e-6 keeps a clock that rounds to just under the target from costing one
// more frame. The callback sees the world as it stands after each frame.
void RunTo(World& w, double seconds, const std::function<void()>& eachFrame = {}) {
  while (w.time().unscaledTime + 1e-6 < seconds) {
    w.Frame(1.f / 60.f);
    if (eachFrame) eachFrame();
  }
}

TEST(FirstPlayer, ContinueCountsDownThreeSecondsBeforeTheCourseMoves) {
  struct Case {
    const char* name;
    double awayFrom, awayTo;  // the window away (focus lost), or 0, 0
    double movesAt;           // unscaled seconds at which game time runs again
  };
  // The first case is 5 + 3 = 8. In the second the window leaves after one second of the count and
  // returns at 6.5; a full new count gives 6.5 + 3 = 9.5, where merely resuming the old one would
  // give 8.5.
  const Case cases[] = {
      {"continue pressed at 5 s", 0, 0, 8.0},
      {"the window away during the count starts it again", 6.0, 6.5, 9.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = Launch("course_01", {"hud_pause@2", "pause_continue@5"});
    ASSERT_TRUE(w);
    std::set<std::string> shown;
    double frozenSince = -1, movedAt = -1, scaledBefore = 0;
    bool away = false;
    // One second past the expected moment, so that a late start is still recorded and the label
    // has time to go.
    RunTo(*w, c.movesAt + 1.0, [&] {
      double now = w->time().unscaledTime;
      // The flag makes one Pause and one Resume under the same key, however many frames fall
      // inside the window. With awayTo at 0 neither branch runs.
      if (c.awayTo > 0 && !away && now >= c.awayFrom && now < c.awayTo) {
        w->Pause("window");
        away = true;
      } else if (away && now >= c.awayTo) {
        w->Resume("window");
        away = false;
      }
      GameObject* label = w->Find("ContinueCountdown");
      // A set folds the many frames of one number together, so any other text, such as a "0",
      // fails the comparison below.
      if (label && label->activeInHierarchy()) shown.insert(label->GetComponent<Text>()->text);
      // Game time is noted on the first frame at or after 5 s, and the first later frame that
      // exceeds it marks the course moving.
      if (now >= 5.0 && frozenSince < 0) {
        frozenSince = now;
        scaledBefore = w->time().time;
      }
      if (frozenSince >= 0 && movedAt < 0 && w->time().time > scaledBefore + 1e-6) movedAt = now;
    });
    EXPECT_NEAR(movedAt, c.movesAt, 0.1);
    EXPECT_EQ(shown, (std::set<std::string>{"1", "2", "3"}));
    GameObject* label = w->Find("ContinueCountdown");
    EXPECT_TRUE(!label || !label->activeInHierarchy()) << "the count is gone once the course moves";
  }
}

SystemKilling* RunOf(World& w) {
  auto all = w.FindComponents<SystemKilling>();
  return all.empty() ? nullptr : all.front();
}

// A scene can hold several Lessons; the one wanted here is the one with no TapBox. Null when there
// is none.
Lessons* TutorialOf(World& w) {
  for (Lessons* l : w.FindComponents<Lessons>())
    if (!l->TapBox) return l;
  return nullptr;
}

TEST(FirstPlayer, AnUntouchedTutorialStartsSlowAndLastsTwentySeconds) {
  auto w = Launch("course_tutorial", {});
  ASSERT_TRUE(w);
  SystemKilling* run = RunOf(*w);
  ASSERT_NE(run, nullptr);
  double firstHitAt = -1;
  // At most 7200 frames, or 120 s: a run that never ends fails on its outcome instead of hanging.
  for (int frame = 0; frame < 60 * 120 && !RunIsOver(*w); ++frame) {
    w->Frame(1.f / 60.f);
    if (firstHitAt < 0 && run->countedHits() > 0) firstHitAt = w->time().time;
  }
  EXPECT_EQ(RunOutcome(*w), "game_over");
  // With no hit at all the value stays -1 and fails here too.
  EXPECT_GE(firstHitAt, 6.0) << "the first obstacle comes no earlier than 6 s";
  EXPECT_GE(w->time().time, 20.0) << "game time of the whole untouched run";
}

TEST(FirstPlayer, TheTutorialTeachesOneLessonAtATimeAndTheBoxRefills) {
  auto w = Launch("course_tutorial", {}, true);
  ASSERT_TRUE(w);
  Lessons* tut = TutorialOf(*w);
  SystemKilling* run = RunOf(*w);
  ASSERT_TRUE(tut && run);
  double firstGone = -1, secondShown = -1, thirdShown = -1;
  float before = 0.f, rise = 0.f;
  int boxTaps = 0;
  for (int frame = 0; frame < 60 * 120 && !RunIsOver(*w); ++frame) {
    // Read just before the frame, so the rise below covers only the frame in which a box tap is
    // counted.
    before = run->reserveFloat();
    w->Frame(1.f / 60.f);
    double now = w->time().time;
    if (tut->process() != 0 && tut->TextPGO->activeSelf() && tut->TextTGO->activeSelf())
      ADD_FAILURE() << "two hints up at once at " << now << " s";
    for (const Ref<GameObject>* hint : {&tut->TextPGO, &tut->TextTGO, &tut->TextGGO}) {
      const GameObject& h = **hint;
      if (h.activeInHierarchy() && h.GetComponent<Text>()->color.a <= 0.f && h.GetComponent<Image>()->color.a > 0.01f)
        ADD_FAILURE() << "an empty hint plate is up at " << now << " s";
    }
    // An inactive first hint alone is not enough; Message must have reached 2 as well.
    if (firstGone < 0 && tut->Message >= 2 && !tut->TextPGO->activeSelf()) firstGone = now;
    if (secondShown < 0 && tut->TextTGO->activeSelf()) secondShown = now;
    if (thirdShown < 0 && tut->TextGGO->activeSelf()) thirdShown = now;
    // Each new tap overwrites the rise, so the last one is judged; with no tap it stays 0 and the
    // final check fails.
    if (tut->MessageBox > boxTaps) {
      boxTaps = tut->MessageBox;
      rise = run->reserveFloat() - before;
    }
  }
  EXPECT_EQ(RunOutcome(*w), "finished");
  EXPECT_EQ(run->countedHits(), 0) << "three stars";
  // Must stop here: a firstGone left at -1 would let any later time pass the next check.
  ASSERT_GT(firstGone, 0);
  EXPECT_GT(secondShown, firstGone) << "the second lesson waits for the first to be done";
  EXPECT_GT(thirdShown, secondShown);
  EXPECT_GT(rise, 0.f) << "tapping the glowing box refills the reserve";
}

TEST(FirstPlayer, TheHintsAreDrawnAboveTheCourseButBelowThePauseTable) {
  auto w = HeadlessCourse("course_tutorial");
  ASSERT_TRUE(w);
  Lessons* tut = TutorialOf(*w);
  ASSERT_NE(tut, nullptr);
  Canvas* hints = tut->gameObject().GetComponent<Canvas>();
  GameObject* pause = w->Find("PauseUI");
  GameObject* hud = w->Find("HUD");
  ASSERT_TRUE(hints && pause && hud);
  EXPECT_LT(hints->sortOrder, pause->GetComponent<Canvas>()->sortOrder);
  EXPECT_GT(hints->sortOrder, hud->GetComponent<Canvas>()->sortOrder);
}

TEST(FirstPlayer, GameOverSaysWhyAndAfterFewHitsHowToLastLonger) {
  struct Case {
    int tipMaxHits;  // the untouched course_01 run takes 2 hits
    bool tip;
  };
  // The same two hits against either side of the limit: 2 is over 1, so no tip; 2 is within 2, so
  // the tip shows.
  for (const Case c : {Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.tipMaxHits);
    auto w = Launch("course_01", {});
    ASSERT_TRUE(w);
    SystemKilling* run = RunOf(*w);
    ASSERT_NE(run, nullptr);
    run->TipMaxHits = c.tipMaxHits;
    RunTo(*w, 20.0);
    ASSERT_TRUE(run->endReserve());
    GameObject* reason = w->Find("GameOverReason");
    ASSERT_NE(reason, nullptr);
    Text* text = reason->GetComponent<Text>();
    EXPECT_EQ(text->text, "Out of reserve at " + std::to_string(run->scoreNaw()) + " m");
    EXPECT_GT(text->color.a, 0.9f) << "faded in with the score";
    GameObject* tip = w->Find("GameOverTip");
    EXPECT_EQ(tip != nullptr, c.tip);
  }
}

// Everything the mixer gave over a stretch of frames, the loopback mix pulled frame by frame.
float Loudness(World& w, int frames, const std::function<void()>& eachFrame = {}) {
  // Absolute values, so the halves of a wave do not cancel. The result is a sum, not an average:
  // compare only stretches of equal length.
  float sum = 0.f;
  for (int i = 0; i < frames; ++i) {
    w.Frame(1.f / 60.f);
    if (eachFrame) eachFrame();
    for (float v : AudioSystem::RenderLoopback(AudioSystem::LoopbackRate() / 60)) sum += std::fabs(v);
  }
  return sum;
}

TEST(FirstPlayer, TheFinishEachStarAndALockedLevelAreHeard) {
  struct Case {
    const char* name;
    std::function<float(bool withSound)> play;
  };
  const Case cases[] = {
      {"the finish and its stars",
       [](bool withSound) {
         auto w = Launch("course_tutorial", {}, true, AudioBackend::Loopback);
         if (!withSound) {
           // Cleared before the measured frames, leaving the rest of the mix to play in both runs.
           for (Finish* f : w->FindComponents<Finish>()) f->SoundFinish.reset();
           for (Stars* st : w->FindComponents<Stars>()) st->SoundStar.reset();
         }
         // Up to the finish, then the finish's braking, its table and the medal's fill.
         for (int i = 0; i < 60 * 60 && !RunIsOver(*w); ++i) Loudness(*w, 1);
         EXPECT_EQ(RunOutcome(*w), "finished");
         // Only these four seconds are measured; what was pulled on the way to the finish is
         // dropped.
         return Loudness(*w, 60 * 4);
       }},
      {"a locked level's button",
       [](bool withSound) {
         auto w = Launch("menu", {}, false, AudioBackend::Loopback);
         // The menu's first second is pulled but not counted.
         Loudness(*w, 60);
         GameObject* locked = w->Find("Level1");
         EXPECT_NE(locked, nullptr);
         if (!locked) return 0.f;
         if (!withSound) locked->GetComponent<BaseOpen>()->LockedSound.reset();
         locked->GetComponent<Button>()->Press();
         return Loudness(*w, 30);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float with = c.play(true), without = c.play(false);
    // The margin is 2% plus 1: a silent run of 100 needs more than 103, and two runs of 0 fail.
    EXPECT_GT(with, without * 1.02f + 1.f) << "with " << with << ", without " << without;
  }
  // Puts the silent backend back for the tests that follow in this process.
  AudioSystem::Init(AudioBackend::Null);
}

}  // namespace
}  // namespace sr
