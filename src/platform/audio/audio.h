// Audio: clips from WAV files, audio players on objects, the global listener.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/registry.h"

namespace sr {

class AudioClip : public Asset {
 public:
  std::vector<int16_t> samples;  // mono
  int sampleRate = 44100;
  float length() const { return sampleRate ? float(samples.size()) / float(sampleRate) : 0.f; }
  unsigned buffer = 0;  // backend handle
};

class AudioSource : public Component {
 public:
  static const char* KindName() { return "AudioSource"; }
  static void Describe(Fields<AudioSource>& f);

  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  float volume = 1.f;  // 0..1
  float pitch = 1.f;   // playback rate
  bool playOnAwake = false;

  void Play();  // restarts the clip from its beginning
  void Stop();
  bool isPlaying() const;
  // Overlaps whatever this player is already playing.
  void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1.f);

 protected:
  void Start() override;
  void Update() override;  // pushes volume and pitch changes to the backend
  void OnDisable() override;
  void OnDestroy() override;
};

// The global listener: pause and master volume.
namespace AudioListener {
void SetPause(bool paused);
bool paused();
void SetVolume(float v);
float volume();
}  // namespace AudioListener

}  // namespace sr
