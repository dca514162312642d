// The run controller on the camera rig: reserve, percent label, warning point and the
// game-over sequence.
#pragma once
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class SystemKilling : public Component {
 public:
  static const char* KindName() { return "SystemKilling"; }
  static void Describe(Fields<SystemKilling>& f);

  Ref<Text> WayPercent;                       // percent-of-course label
  float MaxDistance = 300.f;                  // course length, units; the label reads 100 % there
  Ref<Image> LineReserve;                     // reserve bar, fill = reserve / 100
  float ReserveAdd = 0.f;                     // added by the next AddReserv; written by the reserve pickup
  float Convertation = 100.f;                 // advance per step / this = reserve drained per step
  Ref<RectTransform> CircleStats;             // reserve pulse ring; its width pulses after a refill
  Ref<GameObject> BadlyPointGO;               // low-reserve warning point (has an Image)
  Ref<GameObject> BadlyFonGO;                 // game-over background (Image)
  Ref<GameObject> PauseGO;                    // pause button image, faded out at game over (Image)
  Ref<GameObject> TapResetGO;                 // reset prompt (Image)
  Ref<GameObject> TextResetGO;                // reset prompt text (Text)
  Ref<GameObject> FonScorGO;                  // score backdrop (Image)
  Ref<GameObject> TextScorGO;                 // score number (Text)
  std::shared_ptr<AudioClip> Sound_GameOver;  // played once at game over
  Ref<GameObject> NoCollision;                // activated at game over
  std::string AssembleName;                   // pref key of the course's best distance
  Ref<GameObject> Music;                      // level music (AudioSource), faded down at game over
  Ref<GameObject> Lessons;                    // tutorial overlay, may be empty
  float ResetFloatAdd = 0.f;                  // recentring offset, written by the recentring trigger
  Ref<Text> ReasonText;                       // game-over screen: "Out of reserve at N m"; may be empty
  Ref<Text> TipText;   // game-over screen: the refill tip after a run with few hits; may be empty
  int TipMaxHits = 1;  // obstacle hits at or below which a game over shows the tip
  // The bar's label: for a moment it reads what the reserve just lost at the run's first
  // obstacle hit ("-40 RESERVE") and what each refill gave ("+25 RESERVE"), then its own text
  // again, so a newcomer sees why the bar moved. May be empty (the label stays as it is).
  Ref<Text> ChangeText;

  // A counted obstacle hit: -40 reserve, -1 from the star budget.
  void BadlySet();
  // Adds ReserveAdd (capped at 100) and pulses the ring.
  void AddReserv();
  // Percent label, reserve bar and warning point.
  void RenderState();

  // Course distance of the rig: world z plus the recentring offset.
  float CourseDistance() const;

  // Read-only views of the run state (reports, tests).
  float reserveFloat() const { return ReserveFloat; }
  bool endReserve() const { return EndReserve; }
  int cycleBadly() const { return CycleBadly; }
  int cycleGameOver() const { return CycleGameOver; }
  int scoreNaw() const { return ScoreNaw; }
  int result() const { return Result; }
  int addActive() const { return AddActive; }
  int noLoopPoint() const { return NoLoopPoint; }
  float speedDown() const { return SpeedDown; }
  // Obstacle hits charged this run (the star budget turns into stars at the finish).
  int countedHits() const { return countedHits_; }

 protected:
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  void GameOverActions();
  // The reason and the tip follow the score's fade.
  void FadeReason(float alpha);
  // Shows `text` in ChangeText in `color` for kChangeSeconds of game time.
  void ShowChange(const std::string& text, Color color);

  int Result = 0;              // percent computed in the last physics step
  int ResultSave = 0;          // percent last written to the label
  float ReserveFloat = 100.f;  // the reserve, 0..100 (not clamped below)
  float SpeedDown = 0.f;       // reserve drained in the last physics step
  int AddActive = 0;           // pulse: 0 idle, 1 requested, -1 shrinking
  int NoLoopPoint = 0;         // warning blink: 0 rising, 1 falling
  bool EndReserve = false;     // reserve spent; never cleared
  int CycleBadly = 0;          // game-over background: 0 alive, 1 spent, 2 fading, 3 shown
  int CycleGameOver = 0;       // 0 before the one-shot actions, 1 screen fading in, 2 complete
  int ScoreNaw = 0;            // distance score of the run
  static constexpr float kChangeSeconds = 1.6f;
  int countedHits_ = 0;
  float changeLeft_ = 0.f;  // game seconds the change still shows; 0: the label's own text
  std::string labelText_;   // ChangeText's own text and colour, kept at the first change
  Color labelColor_{};
};

}  // namespace sr
