// Course streaming and triggers: recentring, room switches, sweepers, rolls, pickups, the
// opening fade and the gravity setter; the finish.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "run/AddReserved.h"
#include "run/ControlAll.h"
#include "run/DestroyAll.h"
#include "run/DestroyRoom.h"
#include "run/Finish.h"
#include "run/OpenWorld.h"
#include "run/ResetFloat.h"
#include "fakes/gravity_physics.h"
#include "platform/audio/audio.h"
#include "run/TriggerOther.h"
#include "run_fixture.h"

namespace sr::test {
namespace {

// A finish trigger with its table, placed at z.
struct FinishSetup {
  Finish* finish;
  GameObject *endFon, *pauseButton, *fon1, *fon2, *tableAll, *salut, *table;
};
// reserveDist is the z of the rest point, not a length: a finish at 100 with 115 has 15 units to
// brake in. EndFon, the table and the salut start inactive, because an active EndFon makes the
// finish ignore the camera and the other two are expected to be switched on by it. The returned
// pointers belong to the World and are valid only while it lives.
FinishSetup MakeFinish(World& w, Rig& r, float z, float reserveDist) {
  FinishSetup s;
  s.endFon = &w.CreateObject("end_fon");
  s.endFon->SetActive(false);
  s.pauseButton = &w.CreateObject("pause_button_root");
  s.fon1 = &w.CreateObject("fon1");
  s.fon2 = &w.CreateObject("fon2");
  s.tableAll = &w.CreateObject("finish_table");
  s.tableAll->SetActive(false);
  s.salut = &w.CreateObject("salut");
  s.salut->SetActive(false);
  s.table = &ImageObject(w, "finish_table_image", 0.f);
  ImageOn(*s.table).fillAmount = 0.f;
  GameObject& f = w.CreateObject("finish");
  f.transform().SetPosition(Vec3(0.f, 0.f, z));
  s.finish = &f.AddComponent<Finish>();
  Finish& fin = *s.finish;
  fin.CamObject = r.rig;
  fin.EndFon = s.endFon;
  fin.PauseButton = s.pauseButton;
  fin.Fon1 = s.fon1;
  fin.Fon2 = s.fon2;
  fin.ReserveDist = reserveDist;
  fin.Table = s.table->GetComponent<Image>();
  fin.TableAll = s.tableAll;
  fin.Salut = s.salut;
  fin.Music = r.music;
  fin.NewAssembleL = 3;
  fin.AssembleName = "course_test";
  return s;
}

TEST(ResetFloat, MovesRoomsAndRigBackAndSetsEveryOffset) {
  World w;
  Rig r = MakeRig(w, 0.f);
  GameObject& rooms = w.CreateObject("rooms");
  GameObject& pane = w.CreateObject("pane", &rooms);
  pane.transform().SetPosition(Vec3(1.f, 2.f, 530.f));
  GameObject& loose = w.CreateObject("loose");
  loose.transform().SetPosition(Vec3(0.f, 0.f, 530.f));
  FinishSetup fin = MakeFinish(w, r, 900.f, 915.f);
  // MakeFinish creates the finish at the scene root, so it is moved under the room root here to
  // stand where the recentring shifts things.
  fin.finish->gameObject().transform().SetParent(&rooms.transform());
  GameObject& trigger = w.CreateObject("recentre", &rooms);
  ResetFloat& rf = trigger.AddComponent<ResetFloat>();
  rf.ObjectCam = r.rig;
  rf.ObjectRooms = &rooms;
  rf.DeleteFloat = 500.f;
  rf.FinishSend = &fin.finish->gameObject();
  // With DeleteFloat at 500 the rig goes from 520 to 20 and the pane from 530 to 30. The course
  // distance is position plus offset, 20 + 500, so it still reads 520 after the jump.
  r.rig->transform().SetPosition(Vec3(0.5f, 1.5f, 520.f));

  EnterTrigger(w, rf, *r.rig);
  EXPECT_EQ(r.rig->transform().position(), Vec3(0.5f, 1.5f, 20.f));
  EXPECT_EQ(pane.transform().position(), Vec3(1.f, 2.f, 30.f));
  EXPECT_EQ(loose.transform().position().z, 530.f) << "outside the room root nothing moves";
  EXPECT_EQ(r.run->ResetFloatAdd, 500.f);
  EXPECT_EQ(r.cam->OtherDistance, 500.f);
  EXPECT_EQ(fin.finish->ResetFloatAdd, 500.f);
  EXPECT_EQ(r.run->CourseDistance(), 520.f);
  // The lookup by name comes after a frame of zero length, which gives a deferred deletion the
  // chance to finish without any game time passing.
  w.Frame(0.f);
  EXPECT_EQ(w.Find("recentre"), nullptr) << "fires once";
}

TEST(Triggers, IgnoreAnythingThatIsNotTheCamera) {
  World w;
  Rig r = MakeRig(w, 0.f);
  GameObject& box = w.CreateObject("box");  // untagged
  GameObject& rooms = w.CreateObject("rooms");
  GameObject& room = w.CreateObject("room1", &rooms);
  GameObject& next = w.CreateObject("room2", &rooms);
  next.SetActive(false);
  FinishSetup fin = MakeFinish(w, r, 50.f, 60.f);

  auto& rf = w.CreateObject("recentre").AddComponent<ResetFloat>();
  rf.ObjectCam = r.rig;
  rf.ObjectRooms = &rooms;
  rf.DeleteFloat = 100.f;
  rf.FinishSend = &fin.finish->gameObject();
  auto& sw = w.CreateObject("switch").AddComponent<DestroyRoom>();
  sw.ThisRoom = &room;
  sw.NextRoom = &next;
  auto& roll = w.CreateObject("roll").AddComponent<TriggerOther>();
  roll.Cam = r.rig;

  // The list type is spelled out because the four pointers have different types, from which a
  // braced list could not deduce a common one.
  for (Component* c : std::initializer_list<Component*>{&rf, &sw, &roll, fin.finish}) EnterTrigger(w, *c, box);
  w.Step();
  w.Frame(0.f);
  // These are the starting values of what each trigger would change: the offset for the
  // recentring, the two rooms for the switch, puskReserve for the roll, and Process and the
  // enabled run for the finish.
  EXPECT_EQ(r.run->ResetFloatAdd, 0.f);
  EXPECT_FALSE(room.destroyed());
  EXPECT_FALSE(next.activeSelf());
  EXPECT_EQ(r.cam->puskReserve(), 0);
  EXPECT_EQ(fin.finish->Process(), 0);
  EXPECT_TRUE(r.run->enabled());
}

TEST(DestroyRoom, DeletesThisRoomAndActivatesTheNextUnlessLast) {
  for (bool last : {false, true}) {
    World w;
    Rig r = MakeRig(w, 0.f);
    GameObject& room = w.CreateObject("room1");
    GameObject& next = w.CreateObject("room2");
    next.SetActive(false);
    // The switch is a child of the room it deletes, as its own parent goes away the next room must
    // still be activated.
    auto& sw = w.CreateObject("switch", &room).AddComponent<DestroyRoom>();
    sw.ThisRoom = &room;
    // NextRoom is filled in even when Last is set, so the inactive next room in that case is the
    // work of the flag and not of an empty reference.
    sw.NextRoom = &next;
    sw.Last = last;
    EnterTrigger(w, sw, *r.rig);
    w.Frame(0.f);
    EXPECT_EQ(w.Find("room1"), nullptr);
    EXPECT_EQ(next.activeSelf(), !last);
  }
}

struct SweepCase {
  float behind;  // how far the sweeper is behind the rig
  bool deleted;
};
class Sweep : public ::testing::TestWithParam<SweepCase> {};

// The rig stands at z 100 and Distance is 20. An object 20 behind, at 80, stays because equal is
// not farther; one 20.5 behind, at 79.5, goes. A negative value puts it ahead of the rig, at 105,
// where it stays.
TEST_P(Sweep, DeletesOnlyWhenStrictlyFartherThanDistanceAfterTwoSeconds) {
  World w;
  Rig r = MakeRig(w, 0.f);
  r.rig->transform().SetPosition(Vec3(0.f, 0.f, 100.f));
  GameObject& junk = w.CreateObject("junk");
  junk.transform().SetPosition(Vec3(0.f, 0.f, 100.f - GetParam().behind));
  auto& sweeper = junk.AddComponent<DestroyAll>();
  sweeper.Cam_Object = r.rig;
  sweeper.Distance = 20.f;
  // The two advances of 1.9 s and 0.2 s enclose the end of the 2 s wait, so a check that comes
  // early and one that comes late both fail.
  w.Advance(1.9f);
  EXPECT_NE(w.Find("junk"), nullptr) << "nothing happens before the 2 s wait";
  w.Advance(0.2f);
  EXPECT_EQ(w.Find("junk") == nullptr, GetParam().deleted);
  // Only a sweeper that kept its object may be asked for rest(): in the other cases the component
  // is gone with the object and the reference is dangling.
  if (!GetParam().deleted) {
    w.Frame(1.f / 60.f);
    EXPECT_EQ(sweeper.rest(), 1) << "a new check started";
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, Sweep,
                         ::testing::Values(SweepCase{10.f, false}, SweepCase{20.f, false}, SweepCase{20.5f, true},
                                           SweepCase{-5.f, false}),
                         [](const auto& i) { return "case" + std::to_string(i.index); });

TEST(DestroyAll, PausedGameHoldsTheCheck) {
  World w;
  Rig r = MakeRig(w, 0.f);
  GameObject& junk = w.CreateObject("junk");
  junk.transform().SetPosition(Vec3(0.f, 0.f, -100.f));
  // Distance keeps its default here, so the deletion at the end relies on that default being below
  // the 100 units between junk and rig.
  junk.AddComponent<DestroyAll>().Cam_Object = r.rig;
  // Five seconds at scale 0 are more than twice the wait, yet must count for nothing. Once the
  // scale is 1 again, 2.1 s are enough for the check to delete the object.
  w.time().timeScale = 0.f;
  w.Advance(5.f);
  EXPECT_NE(w.Find("junk"), nullptr);
  w.time().timeScale = 1.f;
  w.Advance(2.1f);
  EXPECT_EQ(w.Find("junk"), nullptr);
}

// The roll's swell comes from the rig, where the listener is, and only when a roll starts.
TEST(TriggerOther, RollPlaysItsSoundOnTheRigWhenArmed) {
  for (bool armed : {false, true}) {
    World w;
    Rig r = MakeRig(w, 0.f);
    auto& roll = w.CreateObject("roll").AddComponent<TriggerOther>();
    roll.Cam = r.rig;
    roll.ThisRotation = armed;
    roll.Sound = std::make_shared<AudioClip>();
    // The clip gets 44100 samples so that it has a length and can still be playing when isPlaying
    // is asked right after the entry.
    roll.Sound->samples.assign(44100, 1000);
    w.Frame(0.02f);
    AudioSource* rigPlayer = r.rig->GetComponent<AudioSource>();
    ASSERT_FALSE(rigPlayer->isPlaying());
    EnterTrigger(w, roll, w.CreateObject("not the rig"));
    EXPECT_FALSE(rigPlayer->isPlaying()) << "only the rig's entry rolls";
    EnterTrigger(w, roll, *r.rig);
    EXPECT_EQ(rigPlayer->isPlaying(), armed) << (armed ? "armed" : "disarmed");
  }
}

TEST(TriggerOther, ArmedTriggerRollsOnEveryEntryDisarmedDoesNothing) {
  World w;
  Rig r = MakeRig(w, 0.f);
  auto& roll = w.CreateObject("roll").AddComponent<TriggerOther>();
  roll.Cam = r.rig;
  roll.Angle = 45;
  roll.AngleSpeed = 5.f;
  roll.ThisRotation = false;
  EnterTrigger(w, roll, *r.rig);
  EXPECT_EQ(r.cam->puskReserve(), 0);
  roll.ThisRotation = true;
  EnterTrigger(w, roll, *r.rig);
  EXPECT_EQ(r.cam->puskReserve(), 1);
  EXPECT_EQ(r.cam->ReservRotate, 45.f);
  EXPECT_EQ(r.cam->RotateSpeed, 5.f);
  // Twenty steps pass between the two entries, and after the second one ReservRotate has to equal
  // Angle again.
  for (int i = 0; i < 20; ++i) w.Step();
  EnterTrigger(w, roll, *r.rig);
  EXPECT_EQ(r.cam->ReservRotate, 45.f) << "stays and fires again";
}

TEST(AddReserved, RefillsOnceWhenItsObjectFirstBecomesActive) {
  World w;
  Rig r = MakeRig(w, 0.f);
  // The reserve starts full at 100, and a negative ReserveAdd turns the refill into a loss of 25.
  // That leaves a gap that the pickup of 40 more than fills: 75 + 40 would be 115, and the result
  // is held at 100.
  r.run->ReserveAdd = -25.f;
  r.run->AddReserv();  // 75
  GameObject& pickup = w.CreateObject("pickup");
  pickup.SetActive(false);
  auto& add = pickup.AddComponent<AddReserved>();
  add.ThisAdd = 40;
  add.Cam_Object = r.rig;
  w.Step();
  EXPECT_EQ(r.run->reserveFloat(), 75.f) << "inactive: nothing yet";
  pickup.SetActive(true);
  w.Step();
  EXPECT_EQ(r.run->reserveFloat(), 100.f);
  EXPECT_EQ(r.run->addActive(), 1);
  // Switching the object off and on would give a second refill if the pickup acted on each
  // activation. The reserve is lowered first, because at a full 100 a repeated refill would not
  // show; a second one would bring 60 back to 100.
  pickup.SetActive(false);
  pickup.SetActive(true);
  r.run->BadlySet();
  w.Step();
  EXPECT_EQ(r.run->reserveFloat(), 60.f) << "acts only once";
}

TEST(OpenWorld, FadesPerFrameAndEndsAtFullVolume) {
  World w;
  GameObject& music = w.CreateObject("music");
  AudioSource& src = music.AddComponent<AudioSource>();
  src.volume = 0.9f;
  GameObject& cover = ImageObject(w, "cover", 1.f);
  GameObject& fade = w.CreateObject("open");
  auto& open = fade.AddComponent<OpenWorld>();
  open.Music = &music;
  open.Fon = cover.GetComponent<Image>();
  int frames = 0;
  // The loop ends when the fade switches its own object off. The limit of 100 frames turns a fade
  // that does not end into a failed check instead of a hang.
  while (fade.activeSelf() && frames < 100) {
    w.Frame(1.f / 60.f);
    ++frames;
  }
  EXPECT_TRUE(open.stopped());
  EXPECT_GE(src.volume, 1.f);
  // The last frame only stops the fade and leaves the cover alone, hence frames - 1. If the loop
  // took 11 frames, the alpha would be 1 - 0.02 * 10 = 0.8. The music starts at 0.9, so it is the
  // volume that ends the fade, not the cover.
  EXPECT_NEAR(ImageOn(cover).color.a, 1.f - 0.02f * float(frames - 1), 1e-4f) << "wherever the cover is then";
}

// The four flags stand for GravityTrue, GravityFalse, GravityAnti and GravityDefault in that
// order. The last member tells whether the backend's setter is called at all, which the resulting
// vector alone would not prove.
struct GravityCase {
  bool t, f, anti, def;
  Vec3 expected;
  bool set;
};
class Gravity : public ::testing::TestWithParam<GravityCase> {};

TEST_P(Gravity, EachSetFlagOverwritesTheOneBefore) {
  World w;
  auto phys = std::make_unique<GravityOnlyPhysics>(Vec3(1.f, 2.f, 3.f));
  // Ownership moves into the World on the next line, so this raw pointer is kept to read the
  // result. It is valid as long as the World keeps the backend.
  GravityOnlyPhysics* p = phys.get();
  w.SetPhysics(std::move(phys));
  // Inside the batch Awake waits until EndBatch, so it sees the flags assigned below. Without the
  // batch it would run with the default flags.
  w.BeginBatch();
  auto& c = w.CreateObject("gravity").AddComponent<ControlAll>();
  c.GravityTrue = GetParam().t;
  c.GravityFalse = GetParam().f;
  c.GravityAnti = GetParam().anti;
  c.GravityDefault = GetParam().def;
  c.GravityDefaultX = 1.f;
  c.GravityDefaultY = -4.f;
  c.GravityDefaultZ = 0.5f;
  w.EndBatch();
  EXPECT_EQ(p->g, GetParam().expected);
  EXPECT_EQ(p->sets > 0, GetParam().set);
}
// A later flag wins over an earlier one: true with anti gives +9.81, and all four together end at
// the default vector (1, -4, 0.5). With no flag the starting (1, 2, 3) stays, a value no other
// case expects.
INSTANTIATE_TEST_SUITE_P(Cases, Gravity,
                         ::testing::Values(GravityCase{false, false, false, false, Vec3(1.f, 2.f, 3.f), false},
                                           GravityCase{true, false, false, false, Vec3(0.f, -9.81f, 0.f), true},
                                           GravityCase{false, true, false, false, Vec3(0.f), true},
                                           GravityCase{true, false, true, false, Vec3(0.f, 9.81f, 0.f), true},
                                           GravityCase{true, true, true, true, Vec3(1.f, -4.f, 0.5f), true}),
                         [](const auto& i) { return "case" + std::to_string(i.index); });

// The flag is set inside the batch, so Awake reads it and reaches for a physics backend that
// is not there: a missing null check crashes here.
TEST(ControlAll, NoPhysicsIsNoCrash) {
  World w;
  w.BeginBatch();
  auto& c = w.CreateObject("gravity").AddComponent<ControlAll>();
  c.GravityTrue = true;
  w.EndBatch();
  w.Frame(1.f / 60.f);
  EXPECT_EQ(w.physics(), nullptr);
  EXPECT_TRUE(c.isActiveAndEnabled());
}

TEST(ControlAll, RateUsOpensAnHttpsStorePage) {
  World w;
  auto app = std::make_shared<FakeAppServices>();
  w.SetApp(app);
  auto& c = w.CreateObject("rate").AddComponent<ControlAll>();
  const ComponentKind* kind = Registry::Get().Find(typeid(ControlAll));
  // This test does no registration itself, so the lookup can return null and the method is then
  // called directly. When the operation is bound, the call takes the same way as one from a scene.
  if (kind && kind->operations.count("RateUs")) {
    kind->operations.at("RateUs")(c);
  } else {
    c.RateUs();
  }
  ASSERT_EQ(app->opened.size(), 1u);
  // rfind with position 0 can match only at the start, so a result of 0 means the address begins
  // with the prefix.
  EXPECT_EQ(app->opened[0].rfind("https://", 0), 0u);
  EXPECT_TRUE(IsSafeWebLink(app->opened[0]));
}

// ------------------------------------------------------------------ finish

TEST(Finish, StopsTheRunSavesProgressAndDistance) {
  struct Case {
    int storedLevel, expectedLevel;
    int storedDistance;
  };
  // The level is only ever raised to NewAssembleL, which is 3: 0 and 2 become 3, while 7 stays.
  // The distance has no such rule, so even a stored 999 is replaced by the smaller 280.
  for (Case c : {Case{0, 3, 0}, Case{2, 3, 999}, Case{3, 3, 5}, Case{7, 7, 50}}) {
    World w;
    w.prefs().SetInt("AssembleL", c.storedLevel);
    w.prefs().SetInt("course_test", c.storedDistance);
    Rig r = MakeRig(w, 0.f);
    FinishSetup s = MakeFinish(w, r, 280.f, 295.f);
    // The finish fixes its braking distance in its first step, so one step runs before the camera
    // enters.
    w.Step();
    // With the offset of 10 the course distance is 280.7, and it is saved as 280: the fraction is
    // cut off, since rounding would give 281.
    r.rig->transform().SetPosition(Vec3(0.f, 0.f, 270.7f));
    // Both offsets are set by hand to the same value, the state a ResetFloat trigger leaves
    // behind.
    r.run->ResetFloatAdd = 10.f;
    s.finish->ResetFloatAdd = 10.f;
    EnterTrigger(w, *s.finish, *r.rig);
    EXPECT_FALSE(r.run->enabled());
    EXPECT_FALSE(r.cam->enabled());
    EXPECT_FALSE(s.pauseButton->activeSelf());
    EXPECT_FALSE(s.fon1->activeSelf());
    EXPECT_FALSE(s.fon2->activeSelf());
    EXPECT_EQ(s.finish->Process(), 1);
    EXPECT_EQ(w.prefs().GetInt("AssembleL"), c.expectedLevel);
    EXPECT_EQ(w.prefs().GetInt("course_test"), 280) << "replaced on every finish";
  }
}

TEST(Finish, IgnoresTheCameraWhileEndFonIsActive) {
  World w;
  Rig r = MakeRig(w, 0.f);
  FinishSetup s = MakeFinish(w, r, 100.f, 115.f);
  s.endFon->SetActive(true);
  EnterTrigger(w, *s.finish, *r.rig);
  EXPECT_EQ(s.finish->Process(), 0);
  EXPECT_TRUE(r.run->enabled());
}

TEST(Finish, BrakesByAFixedShareThenFillsTheTableAndAwardsStars) {
  World w;
  Rig r = MakeRig(w, 0.f);
  FinishSetup s = MakeFinish(w, r, 100.f, 115.f);
  AudioSource& music = *r.music->GetComponent<AudioSource>();
  music.volume = 0.8f;
  w.Step();
  EXPECT_FLOAT_EQ(s.finish->dist(), 15.f);
  r.rig->transform().SetPosition(Vec3(0.f, 0.f, 100.f));
  EnterTrigger(w, *s.finish, *r.rig);
  int steps = 0;
  float lastRemaining = 15.f;
  while (s.finish->Process() == 1 && steps < 500) {
    w.Step();
    ++steps;
    float remaining = 115.f - r.rig->transform().position().z;
    // Each braking step closes a fifteenth of what remains: 15, 14, 13.07 and so on, which takes
    // about 34 steps to fall below 1.5. The step that ends the braking is left out of the check,
    // because Process has already changed by then.
    if (s.finish->Process() == 1) {
      EXPECT_NEAR(remaining, lastRemaining * (1.f - 1.f / 15.f), 1e-3f);
      EXPECT_LE(music.volume, 0.8f + 1e-6f);
    }
    lastRemaining = remaining;
  }
  EXPECT_EQ(s.finish->Process(), 2);
  EXPECT_LT(115.f - r.rig->transform().position().z, 1.5f);
  EXPECT_TRUE(s.tableAll->activeSelf());
  EXPECT_TRUE(s.salut->activeSelf());
  EXPECT_FLOAT_EQ(ImageOn(*s.table).color.a, 0.05f) << "the table fade starts in the same step";
  // The step counter carries on from the braking loop, so 1000 is the limit for both phases
  // together.
  while (s.finish->Process() == 2 && steps < 1000) {
    w.Step();
    ++steps;
  }
  EXPECT_EQ(s.finish->Process(), 3);
  EXPECT_TRUE(r.stars->finishCalled());
  EXPECT_EQ(r.stars->Hits, 3);
}

TEST(Finish, RestPointCloseAheadEndsTheBrakingInTheFirstStep) {
  World w;
  Rig r = MakeRig(w, 0.f);
  // Only 1 unit lies between the finish and its rest point, already less than the 1.5 within which
  // the other braking tests end, so a single step must bring Process to 2.
  FinishSetup s = MakeFinish(w, r, 100.f, 101.f);
  w.Step();
  r.rig->transform().SetPosition(Vec3(0.f, 0.f, 100.f));
  EnterTrigger(w, *s.finish, *r.rig);
  w.Step();
  EXPECT_EQ(s.finish->Process(), 2);
}

}  // namespace
}  // namespace sr::test
