// Sound button and distance label; both re-apply or recompute at every scene start.
#include "menu/DownInterface.h"

#include <algorithm>
#include <climits>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "common/scene_bits.h"

namespace sr {

// The tests follow the roles and set fields, so an object in one role is not asked for the other's
// references.
void DownInterface::Describe(Fields<DownInterface>& f) {
  f.Add("ThisSound", &DownInterface::ThisSound)
      .Add("ThisDistance", &DownInterface::ThisDistance)
      .Add("RectSound", &DownInterface::RectSound)
      .Asset("SpriteSyes", &DownInterface::SpriteSyes, "picture")
      .Asset("SpriteSno", &DownInterface::SpriteSno, "picture")
      .Asset("Sound", &DownInterface::Sound, "sound")
      .Add("ScoreArray", &DownInterface::ScoreArray)
      .Add("ArrayDist", &DownInterface::ArrayDist)
      .Add("Distance", &DownInterface::Distance)
      .Operation("Tap", &DownInterface::Tap);
  f.Check([](DownInterface& d, std::vector<std::string>& p) {
    if (d.ThisSound && !d.RectSound) p.push_back("RectSound: empty, but the sound button shows its state there");
    if (d.Sound && !d.gameObject().GetComponent<AudioSource>())
      p.push_back("Sound: set, but the object has no AudioSource to play it");
    if (d.ThisDistance) {
      // ScoreArray is a count, not an index, so it may equal the size: with 3 keys, 3 passes and 4
      // is reported.
      if (d.ScoreArray < 0 || size_t(d.ScoreArray) > d.ArrayDist.size())
        p.push_back("ScoreArray: " + std::to_string(d.ScoreArray) + " keys asked for, ArrayDist has " +
                    std::to_string(d.ArrayDist.size()));
      if (!d.Distance) p.push_back("Distance: empty, but the distance label writes the total there");
    }
  });
}

void DownInterface::Start() {
  if (ThisSound) {
    SoundActive = prefs().GetOrCreateInt("SoundActive", 1);
    DoingSound();
  }
  if (ThisDistance) DoingDistance();
}

void DownInterface::Tap() {
  if (!ThisSound) return;
  // Any value but 0 becomes 0, so an odd stored number such as 5 turns into a plain off at the
  // next tap.
  SoundActive = SoundActive == 0 ? 1 : 0;
  DoingSound();
  // Switching off pauses the listener, which would hold the blip and sound it on the next
  // switch-on: only the switch-on is heard.
  if (SoundActive == 1) run::PlayOnce(gameObject(), Sound);
}

void DownInterface::DoingSound() {
  if (SoundActive == 0) {
    AudioListener::SetPause(true);
    if (RectSound) RectSound->sprite = SpriteSno;
  } else if (SoundActive == 1) {
    AudioListener::SetPause(false);
    if (RectSound) RectSound->sprite = SpriteSyes;
  }
  // Runs for every value, also one that is neither 0 nor 1, which passes both branches and leaves
  // listener and picture as they were.
  prefs().SetInt("SoundActive", SoundActive);
}

// Clamped while still 64-bit: two courses at 2000000000 sum to 4000000000, which returns as
// 2147483647.
int DownInterface::total() const { return int(std::clamp<int64_t>(AssembleDist, INT_MIN, INT_MAX)); }

// ToolkingArray and AssembleDist outlive the call, so a second call adds no key twice: with 120
// and 80 stored the total stays 200.
void DownInterface::DoingDistance() {
  // The smaller count keeps the index inside ArrayDist; a negative ScoreArray skips the loop.
  int count = std::min<int>(ScoreArray, int(ArrayDist.size()));
  while (ToolkingArray < count) {
    AssembleDist += prefs().GetInt(ArrayDist[size_t(ToolkingArray)], 0);
    ToolkingArray = ToolkingArray + 1;
  }
  if (Distance) Distance->text = std::to_string(total());
  prefs().SetInt("AllDistance", total());
}

}  // namespace sr
