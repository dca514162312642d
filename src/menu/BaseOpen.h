// The level list painter (open or locked pictures) and the level buttons that open a level.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class BaseOpen : public Component {
 public:
  static const char* KindName() { return "BaseOpen"; }
  static void Describe(Fields<BaseOpen>& f);

  bool ThisBase = false;                             // level list painter role
  std::vector<Ref<Image>> Levels;                    // painter: level images, by level number
  std::vector<std::shared_ptr<Picture>> OpenLevels;  // painter: picture of an open level
  std::vector<std::shared_ptr<Picture>> BlokLevels;  // painter: picture of a locked level
  int LevelsList = 0;                                // button: the level number it opens
  std::vector<std::string> LevelsListName;           // button: scene name of each level
  Ref<GameObject> MusicPlay;                         // the menu music, faded down while a level opens
  Ref<Image> Fon2;                                   // full-screen cover faded in while a level opens
  Ref<GameObject> Fon2GO;                            // the cover's object, shown when a level opens
  Ref<GameObject> Loading;                           // loading sign, shown when a level opens
  std::shared_ptr<AudioClip> Sound;                  // played once when a level opens
  std::shared_ptr<AudioClip> LockedSound;            // played as a locked level's button shakes; may be empty
  Ref<Text> LockedLine;                              // says which level opens a locked one; may be empty

  // The level button's tap; bound to UI presses as "Tap".
  void Tap();
  int assembleL() const { return AssembleL; }
  bool timeDown() const { return TimeDown; }
  bool painting() const { return SyclesOpen; }
  bool shaking() const { return shakeLeft_ > 0.f; }

 protected:
  void Start() override;
  void OnTap() override { Tap(); }
  void Update() override;
  void FixedUpdate() override;

 private:
  void LiftCover();
  void Refuse();

  int AssembleL = 0;         // last read level progress
  int SyclesNaw = 0;         // painter: next level image to paint
  bool SyclesOpen = false;   // painter: painting in progress
  bool TimeDown = false;     // a level is opening
  bool loadAsked_ = false;   // the scene load was asked for; still here a step later: refused
  float musicVolume_ = 1.f;  // music volume when the level began to open
  float shakeLeft_ = 0.f;    // seconds of the locked shake still to run
  float shakeFrom_ = 0.f;    // the button's own local x, given back when the shake ends
};

}  // namespace sr
