// Pause, continue and reload buttons (one instance per button), curtains and music fade-in.
#pragma once
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class PauseGame : public Component {
 public:
  static const char* KindName() { return "PauseGame"; }
  static void Describe(Fields<PauseGame>& f);

  bool FonRend = false;                  // fade the curtains out at scene start
  bool Pause = false;                    // pause button role
  bool Continie = false;                 // continue button role
  bool DefaultGo = false;                // reload button role
  Ref<GameObject> Cam;                   // the camera rig (not read)
  Ref<Image> TableRT;                    // pause table image: faded and filled
  Ref<GameObject> TableAll;              // the pause table
  Ref<Image> PauseRT;                    // pause button image: faded opposite to the table
  Ref<GameObject> ReloadFon1GO;          // first reload curtain (Image)
  Ref<GameObject> ReloadFon2GO;          // second reload curtain (Image)
  std::string NameLevel;                 // scene the reload button loads
  std::shared_ptr<AudioClip> PauseLoad;  // played on every tap that acts
  Ref<GameObject> ColliderNoTap;         // shown while paused, hidden by continue
  Ref<GameObject> Music;                 // level music (AudioSource)
  float Vol = 0.6f;                      // music volume reached by the fade-in
  int ContinueCountdown = 0;             // continue role: seconds counted 3-2-1 before the course moves; 0 = at once
  Ref<Text> CountdownText;               // continue role: shows the count while it runs (optional)

  // The tap handling of the three roles; bound to UI presses as "Tap".
  void Tap();
  int noLoop() const { return NoLoop; }
  float pitchAudio() const { return PitchAudio; }
  bool noLoopMus() const { return NoLoopMus; }
  bool countingDown() const { return countdownLeft_ > 0.f; }
  // The player was away (the window lost focus) during the count: it starts again in full.
  void RestartCountdown();

 protected:
  void Start() override;
  void OnTap() override { Tap(); }
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void ContinueNow();
  void ShowCount();
  void TickCount(GameContext& w, float unscaledSeconds);

  float PitchAudio = 1.f;      // music pitch at start
  int NoLoop = 0;              // 0 idle, 1 opening, -1 closing, 2 reload asked, -2 reloading
  bool NoLoopMus = true;       // music fade-in running
  float countdownLeft_ = 0.f;  // unscaled seconds left of the count; counting while > 0
  int countTicker_ = 0;        // the world ticker that runs the count
};

}  // namespace sr
