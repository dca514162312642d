// Pause, continue and reload roles, each its own instance; the curtains at scene start and
// the music fade-in of the pause role.
#include "run/PauseGame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ads/AdsManagerHandler.h"
#include "platform/core/world.h"
#include "common/scene_bits.h"

namespace sr {

using namespace run;

void PauseGame::Describe(Fields<PauseGame>& f) {
  f.Add("FonRend", &PauseGame::FonRend)
      .Add("Pause", &PauseGame::Pause)
      .Add("Continie", &PauseGame::Continie)
      .Add("DefaultGo", &PauseGame::DefaultGo)
      .Add("Cam", &PauseGame::Cam)
      .Required("TableRT", &PauseGame::TableRT)
      .Required("TableAll", &PauseGame::TableAll)
      .Required("PauseRT", &PauseGame::PauseRT)
      .Required("ReloadFon1GO", &PauseGame::ReloadFon1GO)
      .Required("ReloadFon2GO", &PauseGame::ReloadFon2GO)
      .Add("NameLevel", &PauseGame::NameLevel)
      .Asset("PauseLoad", &PauseGame::PauseLoad, "sound")
      .Required("ColliderNoTap", &PauseGame::ColliderNoTap)
      .Required("Music", &PauseGame::Music)
      .Add("Vol", &PauseGame::Vol)
      .Add("ContinueCountdown", &PauseGame::ContinueCountdown)
      .Add("CountdownText", &PauseGame::CountdownText)
      .Operation("Tap", &PauseGame::Tap);
  f.Check([](PauseGame& g, std::vector<std::string>& p) {
    NeedOn<Image>(g.ReloadFon1GO, "ReloadFon1GO", p);
    NeedOn<Image>(g.ReloadFon2GO, "ReloadFon2GO", p);
    NeedOn<AudioSource>(g.Music, "Music", p);
    if (g.DefaultGo && g.NameLevel.empty()) p.push_back("NameLevel: empty, but the reload role loads it");
    if (g.ContinueCountdown < 0) p.push_back("ContinueCountdown: must be 0 or more seconds");
  });
}

void PauseGame::Start() {
  if (AudioSource* music = AudioOf(Music)) PitchAudio = music->pitch;
}

void PauseGame::Tap() {
  // The roles are tested in order, each against the state the one before left.
  if (Pause && TableRT && TableRT->fillAmount < 0.1f && NoLoop == 0) {
    NoLoop = 1;
    SetActive(TableAll, true);
    PlayOnce(gameObject(), PauseLoad);
    SetActive(ColliderNoTap, true);
    // The manager may be missing (a scene started on its own): the request is then skipped.
    if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showAd(0);
  }
  if (Continie && NoLoop == 0 && !countingDown()) {
    PlayOnce(gameObject(), PauseLoad);
    if (ContinueCountdown > 0) {
      // The table goes at once so the course can be seen; it stays frozen, and the blocker
      // keeps taps off it, until the count is over.
      countdownLeft_ = float(ContinueCountdown);
      // The table is put away at once, not faded: its fade runs on steps, which the frozen
      // course does not take, and on this button, which goes with the table.
      SetActive(TableAll, false);
      if (TableRT) {
        TableRT->color.a = 0.f;
        TableRT->fillAmount = 0.f;
      }
      ShowCount();
      // This button goes with the table, so its own frame hook stops: a world ticker counts.
      if (!countTicker_) countTicker_ = world().AddTicker([this](GameContext& w, float dt) { TickCount(w, dt); });
    } else {
      ContinueNow();
    }
  }
  if (DefaultGo && NoLoop == 0) {
    world().SetTimeScale(1.f);
    NoLoop = 2;
    PlayOnce(gameObject(), PauseLoad);
  }
}

void PauseGame::ContinueNow() {
  world().SetTimeScale(1.f);
  NoLoop = -1;
  SetActive(ColliderNoTap, false);
}

void PauseGame::ShowCount() {
  if (!CountdownText) return;
  CountdownText->gameObject().SetActive(countingDown());
  // Whole seconds left, rounded up: 3, 2, 1.
  if (countingDown()) CountdownText->text = std::to_string(std::max(1, int(std::ceil(countdownLeft_ - 1e-4f))));
}

void PauseGame::RestartCountdown() {
  if (!countingDown()) return;
  countdownLeft_ = float(ContinueCountdown);
  ShowCount();
}

void PauseGame::TickCount(GameContext& w, float unscaledSeconds) {
  // The count runs on the unscaled clock: the course stands at time scale 0 throughout. It
  // waits while the world is paused (an ad, a dialog, the window away), as game hooks do.
  if (!countingDown() || w.paused()) return;
  countdownLeft_ -= unscaledSeconds;
  if (countdownLeft_ <= 0.f) {
    countdownLeft_ = 0.f;
    // What the table's closing fade would have left: the pause button back, the music on.
    w.SetTimeScale(1.f);
    SetActive(ColliderNoTap, false);
    if (PauseRT) PauseRT->color.a = 1.f;
    if (AudioSource* music = AudioOf(Music)) music->pitch = PitchAudio;
  }
  ShowCount();
}

void PauseGame::OnDestroy() {
  if (countTicker_) world().RemoveTicker(countTicker_);
  countTicker_ = 0;
}

void PauseGame::Update() {
  if (!Pause || !NoLoopMus) return;
  AudioSource* music = AudioOf(Music);
  if (!music) return;
  if (music->volume < Vol) {
    music->volume = music->volume + 0.01f;
  } else {
    NoLoopMus = false;
  }
}

void PauseGame::FixedUpdate() {
  Image* curtain1 = ImageOf(ReloadFon1GO);
  Image* curtain2 = ImageOf(ReloadFon2GO);
  AudioSource* music = AudioOf(Music);

  // 1. Curtains away at scene start: the second one first.
  if (FonRend && curtain1 && curtain2) {
    if (curtain2->color.a > 0.f) {
      curtain2->color.a = curtain2->color.a - 0.1f;
    } else if (curtain1->color.a > 0.f) {
      curtain1->color.a = curtain1->color.a - 0.1f;
    } else {
      FonRend = false;
      ReloadFon1GO->SetActive(false);
      ReloadFon2GO->SetActive(false);
    }
  }
  if (!TableRT) return;

  // 2. Opening: the game runs on until the table is fully shown, then freezes.
  if (NoLoop == 1) {
    if (TableRT->color.a < 1.f) {
      if (PauseRT) PauseRT->color.a = PauseRT->color.a - 0.1f;
      TableRT->color.a = TableRT->color.a + 0.1f;
      TableRT->fillAmount = TableRT->fillAmount + 0.1f;
    } else {
      NoLoop = 0;
      if (music) music->pitch = 0.f;
      world().SetTimeScale(0.f);
    }
  }

  // 3. Closing.
  if (NoLoop == -1) {
    if (TableRT->color.a > 0.f) {
      if (PauseRT) PauseRT->color.a = PauseRT->color.a + 0.1f;
      TableRT->color.a = TableRT->color.a - 0.1f;
      TableRT->fillAmount = TableRT->fillAmount - 0.1f;
    } else {
      NoLoop = 0;
      SetActive(TableAll, false);
      if (music) music->pitch = PitchAudio;
    }
  }

  // 4. Reload asked: curtains on, and on with 5 in the same step.
  if (NoLoop == 2) {
    SetActive(ReloadFon1GO, true);
    SetActive(ReloadFon2GO, true);
    NoLoop = -2;
  }

  // 5. Reloading: table away, curtain 1 then curtain 2 in, then the scene load.
  if (NoLoop == -2 && curtain1 && curtain2) {
    if (TableRT->color.a > 0.f) {
      TableRT->color.a = TableRT->color.a - 0.1f;
      TableRT->fillAmount = TableRT->fillAmount - 0.1f;
    }
    if (curtain1->color.a < 1.f) {
      curtain1->color.a = curtain1->color.a + 0.1f;
    } else if (curtain2->color.a < 1.f) {
      curtain2->color.a = curtain2->color.a + 0.1f;
    } else {
      NoLoop = 0;
      world().scenes().LoadScene(NameLevel);
    }
  }
}

}  // namespace sr
