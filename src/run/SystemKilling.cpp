// The run controller: drains the reserve with the camera's advance, keeps the HUD, and plays
// the game-over sequence once the reserve is spent.
#include "run/SystemKilling.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "ads/AdsManagerHandler.h"
#include "platform/core/texts.h"
#include "platform/core/world.h"
#include "run/Badly.h"
#include "run/CamAnim.h"
#include "run/Stars.h"
#include "common/scene_bits.h"

namespace sr {

using namespace run;

namespace {
// A whole number appended in place, without a string of its own.
void AppendNumber(std::string& out, int n) {
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  if (ec == std::errc()) out.append(digits, end);
}
}  // namespace

void SystemKilling::Describe(Fields<SystemKilling>& f) {
  f.Required("WayPercent", &SystemKilling::WayPercent)
      .Add("MaxDistance", &SystemKilling::MaxDistance)
      .Required("LineReserve", &SystemKilling::LineReserve)
      .Add("ReserveAdd", &SystemKilling::ReserveAdd)
      .Add("Convertation", &SystemKilling::Convertation)
      .Required("CircleStats", &SystemKilling::CircleStats)
      .Required("BadlyPointGO", &SystemKilling::BadlyPointGO)
      .Required("BadlyFonGO", &SystemKilling::BadlyFonGO)
      .Required("PauseGO", &SystemKilling::PauseGO)
      .Required("TapResetGO", &SystemKilling::TapResetGO)
      .Required("TextResetGO", &SystemKilling::TextResetGO)
      .Required("FonScorGO", &SystemKilling::FonScorGO)
      .Required("TextScorGO", &SystemKilling::TextScorGO)
      .Asset("Sound_GameOver", &SystemKilling::Sound_GameOver, "sound")
      .Required("NoCollision", &SystemKilling::NoCollision)
      .Add("AssembleName", &SystemKilling::AssembleName)
      .Required("Music", &SystemKilling::Music)
      .Add("Lessons", &SystemKilling::Lessons)
      .Add("ResetFloatAdd", &SystemKilling::ResetFloatAdd)
      .Add("ReasonText", &SystemKilling::ReasonText)
      .Add("TipText", &SystemKilling::TipText)
      .Add("TipMaxHits", &SystemKilling::TipMaxHits)
      .Add("ChangeText", &SystemKilling::ChangeText);
  f.Check([](SystemKilling& s, std::vector<std::string>& p) {
    NeedOn<Image>(s.BadlyPointGO, "BadlyPointGO", p);
    NeedOn<Image>(s.BadlyFonGO, "BadlyFonGO", p);
    NeedOn<Image>(s.PauseGO, "PauseGO", p);
    NeedOn<Image>(s.TapResetGO, "TapResetGO", p);
    NeedOn<Text>(s.TextResetGO, "TextResetGO", p);
    NeedOn<Image>(s.FonScorGO, "FonScorGO", p);
    NeedOn<Text>(s.TextScorGO, "TextScorGO", p);
    NeedOn<AudioSource>(s.Music, "Music", p);
    if (s.Convertation == 0.f)
      p.push_back("Convertation: must not be 0: the drain divides by it and the run would end at once");
  });
}

float SystemKilling::CourseDistance() const { return transform().position().z + ResetFloatAdd; }

void SystemKilling::Start() {
  if (ReasonText) ReasonText->text.reserve(64);  // room for the game over's reason
}

void SystemKilling::BadlySet() {
  ReserveFloat = ReserveFloat - 40.f;
  ++countedHits_;
  if (auto* stars = GetComponent<Stars>()) stars->Hits = stars->Hits - 1;
  // Told once: after the first hit the player knows what a hit costs.
  // Red and green for the usual palette; orange and sky blue where the player asked for colours
  // that stay apart under the common colour-vision deficiencies.
  if (countedHits_ == 1)
    ShowChange("-40 RESERVE",
               TextsOf(world()).palette() == 1 ? Color(1.f, 0.62f, 0.2f, 1.f) : Color(1.f, 0.45f, 0.4f, 1.f));
}

void SystemKilling::AddReserv() {
  const float before = ReserveFloat;
  ReserveFloat = ReserveFloat + ReserveAdd;
  ReserveAdd = 0.f;
  if (ReserveFloat > 100.f) ReserveFloat = 100.f;
  AddActive = 1;
  // What the bar really gained: a refill into a full bar says +0.
  const int gained = Truncate(std::max(0.f, ReserveFloat - std::max(before, 0.f)) + 0.5f);
  char text[32];
  std::snprintf(text, sizeof text, "+%d RESERVE", gained);
  ShowChange(text, TextsOf(world()).palette() == 1 ? Color(0.6f, 0.85f, 1.f, 1.f) : Color(0.6f, 1.f, 0.7f, 1.f));
}

void SystemKilling::ShowChange(const std::string& text, Color color) {
  if (!ChangeText) return;
  if (changeLeft_ <= 0.f) {
    labelText_ = ChangeText->text;
    labelColor_ = ChangeText->color;
  }
  ChangeText->text = text;
  ChangeText->color = color;
  changeLeft_ = kChangeSeconds;
}

void SystemKilling::FixedUpdate() {
  CamAnim* cam = GetComponent<CamAnim>();
  if (!cam) return;

  // 1. The drain follows whatever advance the camera travel holds right now.
  SpeedDown = cam->DoubleSpeed / Convertation;
  ReserveFloat = ReserveFloat - SpeedDown;

  // 2. Re-tested every step: the reserve keeps draining after the game over.
  if (ReserveFloat <= 0.5f) {
    EndReserve = true;
    CycleBadly = 1;
    LineReserve->fillAmount = 0.f;
  }

  // 3.
  if (!EndReserve) RenderState();

  // 4. Game-over background.
  Image* fon = ImageOf(BadlyFonGO);
  switch (CycleBadly) {
    case 1:
      BadlyFonGO->SetActive(true);
      CycleBadly = 2;
      [[fallthrough]];
    case 2:
      if (fon->color.a < 0.6f) {
        fon->color.a = fon->color.a + 0.3f;
        return;
      }
      CycleBadly = 3;
      [[fallthrough]];
    case 3: break;
    default: return;
  }

  // 5. The pause button fades out first; the one-shot actions wait for it.
  Image* pause = ImageOf(PauseGO);
  if (pause->color.a > 0.f) {
    pause->color.a = pause->color.a - 0.1f;
  } else if (CycleGameOver == 0) {
    GameOverActions();
  }

  // 6. Slow the camera down, already while the pause button is still fading.
  if (cam->speed > 0.01f) {
    cam->speed = cam->speed - 0.01f;
  } else {
    cam->SetEnabled(false);
  }

  // 7. Game-over screen, one branch per step.
  if (CycleGameOver == 1) {
    Image* reset = ImageOf(TapResetGO);
    Text* resetText = TextOf(TextResetGO);
    Text* score = TextOf(TextScorGO);
    if (reset->color.a < 0.7f) {
      reset->color.a = reset->color.a + 0.1f;
      resetText->color.a = resetText->color.a + 0.1f;
    } else if (score->color.a < 0.7f) {
      score->color.a = score->color.a + 0.02f;
      FadeReason(score->color.a / 0.7f);
      Image* back = ImageOf(FonScorGO);
      back->color.a = back->color.a + 0.02f;
      AudioSource* music = AudioOf(Music);
      music->volume = music->volume - 0.02f;
    } else {
      CycleGameOver = 2;
    }
  }
}

void SystemKilling::GameOverActions() {
  if (Lessons) Lessons->SetActive(false);
  NoCollision->SetActive(true);
  CycleGameOver = 1;
  if (auto* badly = GetComponent<Badly>()) badly->BadlyNaw = 2;
  PlayOnce(gameObject(), Sound_GameOver);
  if (auto* cam = GetComponent<CamAnim>()) cam->Go = false;
  PauseGO->SetActive(false);
  TapResetGO->SetActive(true);
  TextResetGO->SetActive(true);
  FonScorGO->SetActive(true);
  TextScorGO->SetActive(true);
  ScoreNaw = Truncate(CourseDistance());
  Prefs& prefs = world().prefs();
  prefs.SetInt("LastLevels", 0);
  TextOf(TextScorGO)->text = std::to_string(ScoreNaw);
  // A newcomer who cleared the way yet ran dry is told why, and what would have helped.
  if (ReasonText) {
    // Into the text's own room (made at start): the game over's frame allocates nothing.
    std::string& reason = ReasonText->text;
    reason.assign("Out of reserve at ");
    AppendNumber(reason, ScoreNaw);
    reason.append(" m");
    ReasonText->gameObject().SetActive(true);
  }
  if (TipText) TipText->gameObject().SetActive(countedHits_ <= TipMaxHits);
  if (ScoreNaw > prefs.GetInt(AssembleName, 0)) prefs.SetInt(AssembleName, ScoreNaw);
  gameObject().SetLayer(2);
  // The manager may be missing (a scene started on its own): the request is then skipped.
  if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showAd(2);
}

void SystemKilling::FadeReason(float alpha) {
  if (ReasonText) ReasonText->color.a = alpha;
  if (TipText) TipText->color.a = alpha;
}

void SystemKilling::RenderState() {
  LineReserve->fillAmount = ReserveFloat / 100.f;

  float z = transform().position().z;
  float percent = 100.f - (MaxDistance - z - ResetFloatAdd) * 100.f / MaxDistance;
  Result = Truncate(percent);
  if (Result < 0) Result = 0;
  // Rebuilding the text is the costly part, so only a changed value is written.
  if (Result != ResultSave) {
    WayPercent->text = std::to_string(Result) + "%";
    ResultSave = Result;
  }

  if (ReserveFloat >= 25.f) {
    BadlyPointGO->SetActive(false);
    return;
  }
  if (!BadlyPointGO->activeSelf()) BadlyPointGO->SetActive(true);
  Image* point = ImageOf(BadlyPointGO);
  if (NoLoopPoint == 0) {
    if (point->color.a >= 1.f) {
      NoLoopPoint = 1;
      point->color.a = point->color.a - 0.1f;
    } else {
      point->color.a = point->color.a + 0.1f;
    }
  } else if (NoLoopPoint == 1) {
    if (point->color.a <= 0.f) {
      NoLoopPoint = 0;
    } else {
      point->color.a = point->color.a - 0.1f;
    }
  }
}

void SystemKilling::Update() {
  // Game time, so a pause holds the change on the label with everything else.
  if (changeLeft_ > 0.f) {
    changeLeft_ -= world().time().deltaTime;
    if (changeLeft_ <= 0.f && ChangeText) {
      ChangeText->text = labelText_;
      ChangeText->color = labelColor_;
    }
  }
  // The pulse runs per rendered frame: its length follows the frame rate.
  if (AddActive == 1) {
    CircleStats->width = 100.f;
    AddActive = -1;
  }
  if (AddActive == -1) {
    if (CircleStats->width > 75.f) {
      CircleStats->width = CircleStats->width - 1.5f;
    } else {
      AddActive = 0;
    }
  }
}

}  // namespace sr
