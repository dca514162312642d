// The sound button (mutes and unmutes all sound) and the total distance label.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class DownInterface : public Component {
 public:
  static const char* KindName() { return "DownInterface"; }
  static void Describe(Fields<DownInterface>& f);

  bool ThisSound = false;               // sound button role
  bool ThisDistance = false;            // distance label role
  Ref<Image> RectSound;                 // the sound button's picture
  std::shared_ptr<Picture> SpriteSyes;  // picture while sound is on
  std::shared_ptr<Picture> SpriteSno;   // picture while sound is off
  std::shared_ptr<AudioClip> Sound;     // the switch's blip, heard when sound comes back on
  int ScoreArray = 0;                   // how many entries of ArrayDist are added up
  std::vector<std::string> ArrayDist;   // course best-distance keys
  Ref<Text> Distance;                   // the label showing the total

  // The sound button's tap; bound to UI presses as "Tap".
  void Tap();
  void DoingSound();
  void DoingDistance();
  int soundActive() const { return SoundActive; }
  // The total as shown and stored: clamped to what an int key holds.
  int total() const;

 protected:
  void Start() override;
  void OnTap() override { Tap(); }

 private:
  int SoundActive = 1;       // 1 on, 0 off
  int ToolkingArray = 0;     // next key to add
  int64_t AssembleDist = 0;  // running total; 64-bit so that many courses cannot wrap it
};

}  // namespace sr
