// Rules of the course triggers, the finish and the pause table that only show over several
// events: a second recentring, the finish after a recentring with its music fade, and the
// pause role against a table that is part open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/Finish.h"
#include "run/PauseGame.h"
#include "run/ResetFloat.h"
#include "run_fixture.h"

namespace sr::test {
namespace {

ResetFloat& Recentre(World& w, Rig& r, GameObject& rooms, GameObject& finishObj, const char* name, float by) {
  ResetFloat& rf = w.CreateObject(name, &rooms).AddComponent<ResetFloat>();
  rf.ObjectCam = r.rig;
  rf.ObjectRooms = &rooms;
  rf.DeleteFloat = by;
  rf.FinishSend = &finishObj;
  return rf;
}

Finish& PlainFinish(World& w, Rig& r, GameObject& parent, float z, float reserveDist) {
  GameObject& f = w.CreateObject("finish", &parent);
  f.transform().SetPosition(Vec3(0.f, 0.f, z));
  Finish& fin = f.AddComponent<Finish>();
  fin.CamObject = r.rig;
  fin.ReserveDist = reserveDist;
  fin.EndFon = &w.CreateObject("end_fon");
  fin.EndFon->SetActive(false);
  fin.PauseButton = &w.CreateObject("pause_button_root");
  fin.Fon1 = &w.CreateObject("fon1");
  fin.Fon2 = &w.CreateObject("fon2");
  GameObject& table = ImageObject(w, "finish_table_image", 0.f);
  ImageOn(table).fillAmount = 0.f;
  fin.Table = table.GetComponent<Image>();
  fin.TableAll = &w.CreateObject("finish_table");
  fin.TableAll->SetActive(false);
  fin.Salut = &w.CreateObject("salut");
  fin.Salut->SetActive(false);
  fin.Music = r.music;
  fin.NewAssembleL = 2;
  fin.AssembleName = "course_test";
  return fin;
}

// Each recentring sets the offsets to its own distance: they are not summed.
TEST(ResetFloat, ASecondRecentringLeavesOnlyItsOwnDistance) {
  World w;
  Rig r = MakeRig(w, 0.f);
  GameObject& rooms = w.CreateObject("rooms");
  Finish& fin = PlainFinish(w, r, rooms, 900.f, 915.f);
  ResetFloat& first = Recentre(w, r, rooms, fin.gameObject(), "recentre1", 500.f);
  ResetFloat& second = Recentre(w, r, rooms, fin.gameObject(), "recentre2", 300.f);

  r.rig->transform().SetPosition(Vec3(0.f, 1.5f, 520.f));
  EnterTrigger(w, first, *r.rig);
  w.Frame(0.f);
  EXPECT_EQ(r.run->CourseDistance(), 520.f);

  r.rig->transform().SetPosition(Vec3(0.f, 1.5f, 330.f));
  EnterTrigger(w, second, *r.rig);
  EXPECT_EQ(r.rig->transform().position().z, 30.f);
  EXPECT_EQ(r.run->ResetFloatAdd, 300.f);
  EXPECT_EQ(r.cam->OtherDistance, 300.f);
  EXPECT_EQ(fin.ResetFloatAdd, 300.f);
  EXPECT_EQ(fin.gameObject().transform().position().z, 100.f) << "the finish moves with the room root";
}

// A finish placed at course z 200 whose world was moved back by 100 before the camera
// arrives: the braking and the music use the course distance, so both behave as without
// the recentring.
TEST(Finish, AfterARecentringBrakesToTheCourseRestPointAndFadesTheMusicByTheRemainingShare) {
  World w;
  Rig r = MakeRig(w, 0.f);
  GameObject& rooms = w.CreateObject("rooms");
  Finish& fin = PlainFinish(w, r, rooms, 200.f, 215.f);
  ResetFloat& rf = Recentre(w, r, rooms, fin.gameObject(), "recentre", 100.f);
  AudioSource& music = *r.music->GetComponent<AudioSource>();
  music.volume = 0.8f;
  w.Step();  // the finish fixes its braking distance: 15
  ASSERT_FLOAT_EQ(fin.dist(), 15.f);

  r.rig->transform().SetPosition(Vec3(0.f, 1.5f, 150.f));
  EnterTrigger(w, rf, *r.rig);
  w.Frame(0.f);
  r.rig->transform().SetPosition(Vec3(0.f, 1.5f, 100.f));  // course distance 200: at the finish
  EnterTrigger(w, fin, *r.rig);
  EXPECT_EQ(w.prefs().GetInt("course_test"), 200);
  EXPECT_EQ(w.prefs().GetInt("AssembleL"), 2);

  const float delta = 0.2f;  // 1 - the volume at the finish
  bool silent = false;
  float silentAt = 0.f;
  int steps = 0;
  while (fin.Process() == 1 && steps < 500) {
    float before = r.rig->transform().position().z;
    float remainingShare = (215.f - before - 100.f) / 15.f;
    w.Step();
    ++steps;
    if (!silent) {
      EXPECT_NEAR(music.volume, remainingShare - delta, 1e-4f) << "step " << steps;
      if (music.volume <= 0.f) {
        silent = true;
        silentAt = music.volume;
      }
    } else {
      EXPECT_EQ(music.volume, silentAt) << "once it reads 0 the music is left alone; step " << steps;
    }
    if (fin.Process() == 1) {
      EXPECT_NEAR(fin.speed(), remainingShare, 1e-4f);
    }
  }
  EXPECT_TRUE(silent);
  EXPECT_EQ(fin.Process(), 2);
  float course = r.rig->transform().position().z + 100.f;
  EXPECT_LT(215.f - course, 1.5f);
  EXPECT_GT(215.f - course, 0.f) << "closing a share never passes the rest point";
}

// The pause role opens only while the table's fill is below 0.1, so a table that is still
// closing cannot be reopened.
TEST(PauseGame, PauseRoleOpensOnlyWhileTheTableFillIsBelowATenth) {
  struct Case {
    float fill;
    bool opens;
  };
  for (Case c : {Case{0.f, true}, Case{0.099f, true}, Case{0.1f, false}, Case{0.5f, false}, Case{1.f, false}}) {
    World w;
    GameObject& table = w.CreateObject("pause_table");
    table.SetActive(false);
    GameObject& tableImage = ImageObject(w, "pause_table_image", c.fill);
    ImageOn(tableImage).fillAmount = c.fill;
    GameObject& noTap = w.CreateObject("no_tap");
    noTap.SetActive(false);
    GameObject& music = w.CreateObject("music");
    music.AddComponent<AudioSource>();
    GameObject& o = w.CreateObject("pause");
    o.AddComponent<AudioSource>();
    PauseGame& g = o.AddComponent<PauseGame>();
    g.Pause = true;
    g.TableRT = tableImage.GetComponent<Image>();
    g.TableAll = &table;
    g.PauseRT = ImageObject(w, "pause_icon", 1.f).GetComponent<Image>();
    g.ReloadFon1GO = &ImageObject(w, "curtain1", 0.f, false);
    g.ReloadFon2GO = &ImageObject(w, "curtain2", 0.f, false);
    g.ColliderNoTap = &noTap;
    g.Music = &music;
    g.Tap();
    EXPECT_EQ(g.noLoop() == 1, c.opens) << "fill " << c.fill;
    EXPECT_EQ(table.activeSelf(), c.opens) << "fill " << c.fill;
    EXPECT_EQ(noTap.activeSelf(), c.opens) << "fill " << c.fill;
  }
}

}  // namespace
}  // namespace sr::test
