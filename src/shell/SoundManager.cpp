// Sound manager: the first instance claims _SoundManager and survives loads; every play
// operation restarts its source with the clip from the beginning.
#include "shell/SoundManager.h"

#include "platform/core/single_instance.h"
#include "platform/core/world.h"

namespace sr {

// Plays music, the button click and the level jingles through three audio sources. Awake claims
// the shared instance and sets up the sources; after that the play methods pass a source and a
// clip to Play. The two music tracks share one source, and so do the two jingles, so starting one
// replaces the other.
void SoundManager::Describe(Fields<SoundManager>& f) {
  // The casts further down pick the overloads without a volume, because the bare name of an
  // overloaded method would be ambiguous.
  f.Asset("mainMenuSound", &SoundManager::mainMenuSound, "sound")
      .Asset("gamePlaySound", &SoundManager::gamePlaySound, "sound")
      .Asset("buttonClick", &SoundManager::buttonClick, "sound")
      .Asset("levelFailed", &SoundManager::levelFailed, "sound")
      .Asset("levelComplete", &SoundManager::levelComplete, "sound")
      .Required("musicSource", &SoundManager::musicSource)
      .Required("sfxSource", &SoundManager::sfxSource)
      .Required("levelFail_CompleteSource", &SoundManager::levelFail_CompleteSource)
      .Operation("playMainMenuSounds", static_cast<void (SoundManager::*)()>(&SoundManager::playMainMenuSounds))
      .Operation("playGameplaySounds", static_cast<void (SoundManager::*)()>(&SoundManager::playGameplaySounds))
      .Operation("playButtonClickSound", &SoundManager::playButtonClickSound)
      .Operation("playLevelFailedSound", &SoundManager::playLevelFailedSound)
      .Operation("playLevelCompleteSound", &SoundManager::playLevelCompleteSound)
      .Operation("sfxVolume", &SoundManager::sfxVolume)
      .Operation("changeVolume", &SoundManager::changeVolume);
}

void SoundManager::Awake() {
  // A copy that fails to claim the instance leaves its sources as they were set.
  if (!ClaimSingleInstance(_SoundManager, *this)) return;
  verifyAudioSources();
}

void SoundManager::verifyAudioSources() {
  // With playOnAwake off, a source waits for Play, which chooses its clip first.
  for (auto* s : {musicSource.get(), sfxSource.get(), levelFail_CompleteSource.get()})
    if (s) s->playOnAwake = false;
  if (musicSource) musicSource->loop = true;
  if (sfxSource) sfxSource->loop = false;
  if (levelFail_CompleteSource) levelFail_CompleteSource->loop = false;
}

void SoundManager::Play(const Ref<AudioSource>& source, const std::shared_ptr<AudioClip>& clip) {
  if (!source) return;
  source->clip = clip;
  source->Play();
}

void SoundManager::playMainMenuSounds() { Play(musicSource, mainMenuSound); }
void SoundManager::playMainMenuSounds(float temp) {
  playMainMenuSounds();
  // The volume stays on the source, so a later call without a volume does not reset it.
  if (musicSource) musicSource->volume = temp;
}
void SoundManager::playGameplaySounds() { Play(musicSource, gamePlaySound); }
void SoundManager::playGameplaySounds(float temp) {
  playGameplaySounds();
  if (musicSource) musicSource->volume = temp;
}
void SoundManager::playButtonClickSound() { Play(sfxSource, buttonClick); }
void SoundManager::playLevelFailedSound() { Play(levelFail_CompleteSource, levelFailed); }
void SoundManager::playLevelCompleteSound() { Play(levelFail_CompleteSource, levelComplete); }

// Applies the stored volume, or full volume when the key is absent. A changed preference has no
// effect on the source until this runs.
void SoundManager::sfxVolume() {
  if (sfxSource) sfxSource->volume = prefs().GetFloat("SFXVol", 1.f);
}
// Sets the listener rather than one source, so it scales music, click and jingles together.
void SoundManager::changeVolume() { AudioListener::SetVolume(prefs().GetFloat("Vol", 1.f)); }

}  // namespace sr
