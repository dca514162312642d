// Start panel, pause / continue / reload roles and the delayed activator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdsManagerHandler.h"
#include "run/PauseGame.h"
#include "run/StartPanel.h"
#include "run/TimePause.h"
#include "run_fixture.h"

namespace sr::test {
namespace {

// The shared pieces every pause instance of a scene points at.
struct PauseScene {
  GameObject *table, *tableImage, *pauseImage, *curtain1, *curtain2, *noTap, *music;
  // Scene names passed to the loader, in order of loading.
  std::vector<std::string> loads;
};

// Sets up the shared objects for a closed pause table. A curtain alpha above 0 also makes the
// curtains active, as at the start of a scene that opens from black; with 0 they are hidden.
void MakePauseScene(World& w, PauseScene& s, float curtainAlpha = 0.f) {
  s.table = &w.CreateObject("pause_table");
  s.table->SetActive(false);
  s.tableImage = &ImageObject(w, "pause_table_image", 0.f);
  ImageOn(*s.tableImage).fillAmount = 0.f;
  s.pauseImage = &ImageObject(w, "pause_icon", 1.f);
  s.curtain1 = &ImageObject(w, "curtain1", curtainAlpha, curtainAlpha > 0.f);
  s.curtain2 = &ImageObject(w, "curtain2", curtainAlpha, curtainAlpha > 0.f);
  s.noTap = &w.CreateObject("no_tap");
  s.noTap->SetActive(false);
  s.music = &w.CreateObject("music");
  AudioSource& a = s.music->AddComponent<AudioSource>();
  // Deliberately not 1, so that a pitch restored from the saved value can be told from one reset
  // to the normal speed.
  a.pitch = 1.25f;
  a.volume = 0.f;
  // Records the name and reports success in place of a real load. It holds s by reference, so the
  // scene struct must stay alive and in place while the world can still load.
  w.scenes().SetLoader([&s](World&, const std::string& name, std::string&) {
    s.loads.push_back(name);
    return true;
  });
}

// Makes one button whose role is picked by the three flags. Buttons made from the same scene share
// its table, icon, curtains and music, so what one does is visible to the others.
PauseGame& Button(World& w, PauseScene& s, const char* name, bool pause, bool cont, bool reload) {
  GameObject& o = w.CreateObject(name);
  o.AddComponent<AudioSource>();
  PauseGame& g = o.AddComponent<PauseGame>();
  g.Pause = pause;
  g.Continie = cont;
  g.DefaultGo = reload;
  g.TableRT = s.tableImage->GetComponent<Image>();
  g.TableAll = s.table;
  g.PauseRT = s.pauseImage->GetComponent<Image>();
  g.ReloadFon1GO = s.curtain1;
  g.ReloadFon2GO = s.curtain2;
  g.NameLevel = "course_01";
  g.ColliderNoTap = s.noTap;
  g.Music = s.music;
  // The volume at which the music's fade-in is to end.
  g.Vol = 0.5f;
  return g;
}

// Runs fixed steps while the condition holds and returns how many it took. A condition that never
// clears returns the limit, so a caller should check the count or the state afterwards.
int StepsWhile(World& w, const std::function<bool()>& cond, int limit = 500) {
  int n = 0;
  while (cond() && n < limit) {
    w.Step();
    ++n;
  }
  return n;
}

TEST(PauseGame, PauseOpensOnceFreezesAndAsksForAnAd) {
  World w;
  auto& ads = w.CreateObject("ads").AddComponent<AdsManagerHandler>();
  PauseScene s;
  MakePauseScene(w, s);
  PauseGame& pause = Button(w, s, "pause", true, false, false);
  // The button picks up the music's pitch in its first step, while the music still plays normally.
  w.Step();
  EXPECT_EQ(pause.pitchAudio(), 1.25f);
  pause.Tap();
  pause.Tap();  // busy: nothing
  EXPECT_EQ(pause.noLoop(), 1);
  EXPECT_TRUE(s.table->activeSelf());
  EXPECT_TRUE(s.noTap->activeSelf());
  // Two taps, one request: the second tap came while the table was opening and did nothing.
  EXPECT_EQ(ads.requests(), std::vector<int>{0});
  int steps = StepsWhile(w, [&] { return pause.noLoop() == 1; });
  EXPECT_EQ(steps, 11) << "ten single-precision 0.1 steps end just above 1, then the freeze step";
  EXPECT_EQ(w.time().timeScale, 0.f);
  EXPECT_EQ(s.music->GetComponent<AudioSource>()->pitch, 0.f);
  EXPECT_LT(ImageOn(*s.pauseImage).color.a, 0.f + 1e-5f);
  pause.Tap();  // the open table's fill keeps the pause role shut
  EXPECT_EQ(pause.noLoop(), 0);
  EXPECT_EQ(ads.requests().size(), 1u);
}

TEST(PauseGame, PauseWithoutAnAdsManagerStillPauses) {
  World w;
  PauseScene s;
  MakePauseScene(w, s);
  PauseGame& pause = Button(w, s, "pause", true, false, false);
  // The manager pointer is static and shared by the tests of this program, so the test first makes
  // sure that none is left over.
  ASSERT_FALSE(AdsManagerHandler::adsManager);
  pause.Tap();
  StepsWhile(w, [&] { return pause.noLoop() == 1; });
  EXPECT_EQ(w.time().timeScale, 0.f);
}

TEST(PauseGame, ContinueUnfreezesAtOnceAndRestoresPitchWhenTheTableIsGone) {
  World w;
  PauseScene s;
  MakePauseScene(w, s);
  PauseGame& pause = Button(w, s, "pause", true, false, false);
  PauseGame& cont = Button(w, s, "continue", false, true, false);
  // Both buttons need this step before the pause. Once the game is frozen the music's pitch is 0,
  // and a button that read it then would have nothing useful to restore.
  w.Step();
  pause.Tap();
  StepsWhile(w, [&] { return pause.noLoop() == 1; });
  ASSERT_EQ(w.time().timeScale, 0.f);
  // Sent through the world's input rather than by calling Tap(), so it is the next frame that
  // delivers it.
  w.Tap(cont.gameObject());
  w.Frame(0.f);  // no time passes: the tap alone unfreezes
  EXPECT_EQ(w.time().timeScale, 1.f);
  EXPECT_EQ(cont.noLoop(), -1);
  EXPECT_FALSE(s.noTap->activeSelf());
  AudioSource& music = *s.music->GetComponent<AudioSource>();
  int steps = 0;
  // A noLoop of -1 means the table is closing. The game already runs again, but the pitch must
  // read 0 before each of these steps and come back with the last one.
  while (cont.noLoop() == -1 && steps < 100) {
    EXPECT_EQ(music.pitch, 0.f);
    w.Step();
    ++steps;
  }
  EXPECT_EQ(music.pitch, 1.25f);
  EXPECT_FALSE(s.table->activeSelf());
  EXPECT_LE(ImageOn(*s.tableImage).color.a, 0.f);
}

TEST(PauseGame, ReloadFadesCurtainOneThenTwoThenLoadsTheScene) {
  World w;
  PauseScene s;
  MakePauseScene(w, s);
  PauseGame& reload = Button(w, s, "reload", false, false, true);
  // Reload is normally tapped on a frozen game. The tap itself has to set the scale back to 1.
  w.time().timeScale = 0.f;
  reload.Tap();
  EXPECT_EQ(w.time().timeScale, 1.f);
  EXPECT_EQ(reload.noLoop(), 2);
  Image& c1 = ImageOn(*s.curtain1);
  Image& c2 = ImageOn(*s.curtain2);
  w.Step();
  EXPECT_TRUE(s.curtain1->activeSelf() && s.curtain2->activeSelf());
  // A reload goes from 2, set by the tap, to -2, the curtain fade, within one step.
  EXPECT_EQ(reload.noLoop(), -2);
  EXPECT_FLOAT_EQ(c1.color.a, 0.1f) << "same step goes on into the fade";
  int steps = 0;
  while (reload.noLoop() == -2 && steps < 100) {
    // Checked before each step: as soon as curtain 2 shows at all, curtain 1 must already be fully
    // opaque.
    if (c2.color.a > 0.f) {
      EXPECT_GE(c1.color.a, 1.f) << "curtain 2 waits for curtain 1";
    }
    w.Step();  // steps only: the load itself waits for the end of a frame
    ++steps;
  }
  EXPECT_GE(c1.color.a, 1.f);
  EXPECT_GE(c2.color.a, 1.f);
  EXPECT_TRUE(s.loads.empty());
  w.Frame(0.f);  // the scene goes, with these objects
  ASSERT_EQ(s.loads, std::vector<std::string>{"course_01"});
}

TEST(PauseGame, CurtainsFadeOutAtStartSecondOneFirst) {
  World w;
  PauseScene s;
  MakePauseScene(w, s, 1.f);
  PauseGame& pause = Button(w, s, "pause", true, false, false);
  // Asks for the opening fade. It is set before the first step and the button clears it when both
  // curtains are gone.
  pause.FonRend = true;
  Image& c1 = ImageOn(*s.curtain1);
  Image& c2 = ImageOn(*s.curtain2);
  int steps = 0;
  while (pause.FonRend && steps < 100) {
    w.Step();
    ++steps;
    // While curtain 2 is still visible, curtain 1 must not have begun to fade.
    if (c2.color.a > 0.f) {
      EXPECT_EQ(c1.color.a, 1.f);
    }
  }
  EXPECT_EQ(steps, 21) << "ten steps per curtain (1 - 10 x 0.1 ends just below 0) and the closing step";
  EXPECT_FALSE(s.curtain1->activeSelf());
  EXPECT_FALSE(s.curtain2->activeSelf());
}

TEST(PauseGame, MusicFadeInRunsPerFrameOnlyInThePauseRole) {
  for (bool pauseRole : {true, false}) {
    World w;
    PauseScene s;
    MakePauseScene(w, s);
    PauseGame& g = Button(w, s, "button", pauseRole, !pauseRole, false);
    w.time().timeScale = 0.f;  // per frame, so a frozen game still fades in
    // Eighty frames have to carry the volume from 0 to 0.5, which needs at least 0.00625 a frame.
    // The upper bound of 0.52 allows a small overshoot from the last addition.
    for (int i = 0; i < 80; ++i) w.Frame(1.f / 60.f);
    float v = s.music->GetComponent<AudioSource>()->volume;
    if (pauseRole) {
      EXPECT_GE(v, 0.5f);
      EXPECT_LT(v, 0.52f);
      EXPECT_FALSE(g.noLoopMus());
    } else {
      EXPECT_EQ(v, 0.f);
    }
  }
}

struct StartPanelScene {
  StartPanel* panel;
  GameObject *table, *cont, *nw, *menu, *cam;
};
// Builds the panel with its table and three buttons inactive and transparent, so that anything
// visible later was shown by the panel. SaveFlight must be stored before this is called.
StartPanelScene MakeStartPanel(World& w) {
  StartPanelScene s;
  s.table = &ImageObject(w, "start_table", 0.f, false);
  s.cont = &ImageObject(w, "start_continue", 0.f, false);
  s.nw = &ImageObject(w, "start_new", 0.f, false);
  s.menu = &ImageObject(w, "start_menu", 0.f, false);
  s.cam = &w.CreateObject("CameraRig");
  StartPanel& p = w.CreateObject("start_panel").AddComponent<StartPanel>();
  p.Table = s.table;
  p.TableRT = s.table->GetComponent<Image>();
  p.Continie = s.cont;
  p.ContinieRT = s.cont->GetComponent<Image>();
  p.New = s.nw;
  p.NewRT = s.nw->GetComponent<Image>();
  p.Menu = s.menu;
  p.MenuRT = s.menu->GetComponent<Image>();
  p.Cam = s.cam;
  s.panel = &p;
  return s;
}

TEST(StartPanel, ShowsHalfASecondInWhenSaveFlightIsOneThenFreezes) {
  World w;
  w.prefs().SetInt("SaveFlight", 1);
  StartPanelScene s = MakeStartPanel(w);
  // The camera's layer changes at once, before the panel is visible.
  w.Frame(1.f / 50.f);
  EXPECT_EQ(s.cam->layer(), 2);
  EXPECT_FALSE(s.table->activeSelf());
  // 0.02 + 0.45 = 0.47 s is just short of the half second; the next 0.1 s takes it to 0.57 s and
  // past it.
  w.Advance(0.45f);
  EXPECT_FALSE(s.table->activeSelf());
  w.Advance(0.1f);
  EXPECT_TRUE(s.table->activeSelf() && s.cont->activeSelf() && s.nw->activeSelf() && s.menu->activeSelf());
  // Leaves time for the panel to fade in. The freeze comes after the fade, when stat() is false
  // again.
  w.Advance(1.f);
  EXPECT_EQ(w.time().timeScale, 0.f);
  EXPECT_FALSE(s.panel->stat());
  EXPECT_EQ(ImageOn(*s.cont).color, ImageOn(*s.table).color) << "buttons copy the panel's colour";
}

TEST(StartPanel, NeverShowsUnlessSaveFlightIsOne) {
  // -1 stands for a key that was never stored, which must behave like a stored 0.
  for (int saved : {-1, 0, 2}) {
    World w;
    if (saved >= 0) w.prefs().SetInt("SaveFlight", saved);
    StartPanelScene s = MakeStartPanel(w);
    // Four times the half-second delay, so a panel that was merely late would have appeared.
    w.Advance(2.f);
    EXPECT_FALSE(s.table->activeSelf());
    EXPECT_EQ(s.cam->layer(), 0);
    EXPECT_EQ(w.time().timeScale, 1.f);
  }
}

TEST(TimePause, ActivatesAfterItsScaledWait) {
  World w;
  GameObject& later = w.CreateObject("later");
  later.SetActive(false);
  auto& t = w.CreateObject("timer").AddComponent<TimePause>();
  t.TimeActive = 1.f;
  t.ObjectActive = &later;
  w.Advance(0.9f);
  EXPECT_FALSE(later.activeSelf());
  // The frozen 3 s must not count. The timer stands at 0.9 s through them and passes 1 s with the
  // final 0.2 s, at 1.1 s.
  w.time().timeScale = 0.f;
  w.Advance(3.f);
  EXPECT_FALSE(later.activeSelf());
  w.time().timeScale = 1.f;
  w.Advance(0.2f);
  EXPECT_TRUE(later.activeSelf());
}

}  // namespace
}  // namespace sr::test
