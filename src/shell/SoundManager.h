// The shell template's long-lived sound player: menu and gameplay music, the button click and
// the two level jingles, each on its own source. Reached through _SoundManager.
#pragma once
#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"

namespace sr {

class SoundManager : public Component {
 public:
  static const char* KindName() { return "SoundManager"; }
  static void Describe(Fields<SoundManager>& f);

  std::shared_ptr<AudioClip> mainMenuSound;  // menu music
  std::shared_ptr<AudioClip> gamePlaySound;  // gameplay music
  std::shared_ptr<AudioClip> buttonClick;    // button click
  std::shared_ptr<AudioClip> levelFailed;    // jingle for a failed level
  std::shared_ptr<AudioClip> levelComplete;  // jingle for a completed level

  // The single live instance; empty until one is created and again once it is deleted.
  static inline Ref<SoundManager> _SoundManager;

  void playMainMenuSounds();
  void playMainMenuSounds(float temp);
  void playGameplaySounds();
  void playGameplaySounds(float temp);
  void playButtonClickSound();
  void playLevelFailedSound();
  void playLevelCompleteSound();
  void sfxVolume();
  void changeVolume();
  void verifyAudioSources();

  AudioSource* music() const { return musicSource.get(); }
  AudioSource* sfx() const { return sfxSource.get(); }
  AudioSource* jingles() const { return levelFail_CompleteSource.get(); }

 protected:
  void Awake() override;

 private:
  static void Play(const Ref<AudioSource>& source, const std::shared_ptr<AudioClip>& clip);

  Ref<AudioSource> musicSource;               // scene-set: plays the music, looping
  Ref<AudioSource> sfxSource;                 // scene-set: plays the click, not looping
  Ref<AudioSource> levelFail_CompleteSource;  // scene-set: plays the jingles, not looping
};

}  // namespace sr
