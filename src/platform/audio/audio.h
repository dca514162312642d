// Audio: clips from WAV files, audio players on objects, the global listener, and the choice
// of output (a sound device, silence, or an in-memory loopback that tests read back).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/registry.h"

namespace sr {

class AudioClip : public Asset {
 public:
  std::vector<int16_t> samples;  // mono
  int sampleRate = 44100;
  float length() const { return sampleRate ? float(samples.size()) / float(sampleRate) : 0.f; }
  unsigned buffer = 0;           // backend handle, made on first play
  uint32_t bufferGeneration = 0; // backend generation the handle belongs to (0: none)
};

// Reads a RIFF/WAVE file (PCM 8/16/24/32-bit or float, any channel count; mixed down to mono).
// Null with `error` set when the file is missing or not a WAV we can read.
std::shared_ptr<AudioClip> LoadWav(const std::string& fullPath, std::string& error);
// The same from bytes already in memory; `name` only labels errors.
std::shared_ptr<AudioClip> ParseWav(const std::vector<uint8_t>& bytes, const std::string& name,
                                    std::string& error);

enum class AudioBackend {
  Null,      // silent; players still keep time so isPlaying ends when a clip would have
  Device,    // the system's sound device (falls back to Null, with one log line, when none opens)
  Loopback,  // renders into memory on request (tests): deterministic, no device needed
};

// Owned by the main loop (and tests), not by game components.
namespace AudioSystem {
// Switches the output. Players keep their settings; whatever was sounding stops.
// False when the backend asked for could not open (the system then runs Null).
bool Init(AudioBackend backend);
// Back to Null; frees every backend handle.
void Shutdown();
AudioBackend backend();
// Loopback only: mixes `frames` mono float samples at LoopbackRate(); empty otherwise.
std::vector<float> RenderLoopback(int frames);
constexpr int LoopbackRate() { return 44100; }
// Suspends all output without touching the game's listener pause (window minimised,
// focus lost). Resumes where it was.
void Suspend(bool suspended);
bool suspended();
// Players currently making sound (main clip or one-shots), for tests and the debug overlay.
int ActiveVoices();
}  // namespace AudioSystem

class AudioSource : public Component {
 public:
  static const char* KindName() { return "AudioSource"; }
  static void Describe(Fields<AudioSource>& f);
  AudioSource();
  ~AudioSource() override;

  std::shared_ptr<AudioClip> clip;  // what Play() plays; default none
  bool loop = false;                // main clip repeats; default off
  float volume = 1.f;               // 0..1, linear gain; default 1; polled every frame
  float pitch = 1.f;                // playback rate, 0 holds the sound; default 1; polled
  bool playOnAwake = false;         // plays `clip` when the player starts and when re-enabled

  void Play();  // restarts the clip from its beginning
  void Stop();  // stops the main clip and every one-shot
  // The main clip or a one-shot is sounding (or held by the listener pause).
  bool isPlaying() const;
  // Overlaps whatever this player is already playing; takes volume and pitch as they change.
  void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1.f);

  // Backend voice; public only so that the audio system can walk them. Not for game code.
  struct Voice;

 protected:
  void Start() override;
  void OnEnable() override;
  void Update() override;  // pushes volume, pitch and loop changes to the backend
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Push();          // volume/pitch/loop to every voice
  void ReapOneShots();  // drops finished one-shots
  std::unique_ptr<Voice> main_;
  std::vector<std::unique_ptr<Voice>> oneShots_;
  bool everStarted_ = false;  // Start has run: later enables replay playOnAwake
};

// The global listener: pause (all sound holds) and master volume.
namespace AudioListener {
void SetPause(bool paused);
bool paused();
void SetVolume(float v);  // 0..1, default 1
float volume();
}  // namespace AudioListener

}  // namespace sr
