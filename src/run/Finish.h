// Finish trigger: stops the run, saves progress, brakes the rig and fills the finish table.
#pragma once
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class Finish : public Component {
 public:
  static const char* KindName() { return "Finish"; }
  static void Describe(Fields<Finish>& f);

  Ref<GameObject> CamObject;               // the camera rig
  Ref<GameObject> EndFon;                  // while active in the scene, the finish ignores the camera
  Ref<GameObject> PauseButton;             // hidden at the finish
  Ref<GameObject> Fon1;                    // hidden at the finish
  Ref<GameObject> Fon2;                    // hidden at the finish
  float ReserveDist = 0.f;                 // course distance where the camera comes to rest
  Ref<Image> Table;                        // finish table image, faded in and filled
  Ref<GameObject> TableAll;                // the finish table
  Ref<GameObject> Salut;                   // fireworks, shown with the table
  Ref<GameObject> Music;                   // level music (AudioSource)
  int NewAssembleL = 1;                    // level progress granted by this finish
  std::string AssembleName;                // pref key of the course's best distance
  float ResetFloatAdd = 0.f;               // recentring offset, written by the recentring trigger
  std::shared_ptr<AudioClip> SoundFinish;  // played once on the rig as it crosses the finish; may be empty

  int Process() const { return process; }
  // The distance written at the finish (-1 before): what the player is shown as the score.
  int storedDistance() const { return storedDistance_; }
  float speed() const { return Speed; }
  float dist() const { return Dist; }

 protected:
  void Start() override;
  void OnTriggerEnter(GameObject& other) override;
  void FixedUpdate() override;

 private:
  int process = 0;          // 0 waiting, 1 braking, 2 table fading in, 3 done
  float Speed = 0.f;        // advance of the last braking step
  float DeltaVolume = 0.f;  // 1 - music volume at the finish
  float Dist = 0.f;         // braking distance: ReserveDist - own z at start
  int storedDistance_ = -1;
};

}  // namespace sr
