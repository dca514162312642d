// Audio: clips from WAV and Ogg Vorbis files, audio players on objects and the global listener. The choice of
// output (a sound device, silence, or a loopback that tests read back) is made at start-up.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/registry.h"

namespace sr {

// A clip's mono 16-bit samples. Read from a file, they stay undecoded until first used (a play
// on a sound device, or any call here but size() and empty()), so that loading a scene reads
// only its sound files' headers. Reading or changing them works as on a vector.
class ClipSamples {
 public:
  ClipSamples();
  ~ClipSamples();
  ClipSamples(const ClipSamples&) = delete;
  ClipSamples& operator=(const ClipSamples&) = delete;

  size_t size() const;  // known before decoding
  bool empty() const { return size() == 0; }
  int16_t& operator[](size_t i) { return Decoded()[i]; }
  int16_t operator[](size_t i) const { return Decoded()[i]; }
  int16_t front() const { return Decoded().front(); }
  int16_t back() const { return Decoded().back(); }
  const int16_t* data() const { return Decoded().data(); }
  std::vector<int16_t>::const_iterator begin() const { return Decoded().begin(); }
  std::vector<int16_t>::const_iterator end() const { return Decoded().end(); }
  void resize(size_t n) { Decoded().resize(n); }
  void assign(size_t n, int16_t v) { Decoded().assign(n, v); }
  const std::vector<int16_t>& vector() const { return Decoded(); }
  bool decoded() const { return !undecoded_.load(std::memory_order_acquire); }

  void Set(std::vector<int16_t> samples);  // replaces them, decoded

  // Where undecoded samples come from: the WAV reader's record of a file's data chunk.
  struct Source;
  // The samples become `frames` frames read from `source` on first use.
  void Defer(std::unique_ptr<Source> source, size_t frames);

 private:
  std::vector<int16_t>& Decoded() const {
    if (undecoded_.load(std::memory_order_acquire)) Decode();
    return v_;
  }
  void Decode() const;
  mutable std::vector<int16_t> v_;
  mutable std::unique_ptr<Source> source_;
  size_t deferredFrames_ = 0;
  mutable std::atomic<bool> undecoded_{false};
  mutable std::mutex decoding_;  // a clip loaded on one thread may be first played on another
};

// An Ogg Vorbis file read a piece at a time, mixed down to 16-bit mono: what a long clip plays
// from on a sound device, so that its samples are never held whole.
class SoundStream {
 public:
  // Null when the file cannot be opened as Ogg Vorbis.
  static std::unique_ptr<SoundStream> Open(const std::string& path);
  ~SoundStream();
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;
  // Up to `frames` frames into `out`; fewer only at the end of the file.
  size_t Read(int16_t* out, size_t frames);
  bool Rewind();  // back to the first frame

 private:
  struct Decoder;
  explicit SoundStream(Decoder* d) : d_(d) {}
  Decoder* d_;
};

class AudioClip : public Asset {
 public:
  AudioClip();
  ~AudioClip() override;  // lets the output free what it made for this clip
  ClipSamples samples;    // mono
  int sampleRate = 44100;
  // Set for a long Ogg Vorbis clip: a sound device plays it from this file as it goes.
  std::string streamFrom;
  float length() const { return sampleRate ? float(samples.size()) / float(sampleRate) : 0.f; }
};

// Reads a RIFF/WAVE file (PCM 8/16/24/32-bit or float, any channel count; mixed down to mono).
// Null with `error` set when the file is missing or not a WAV we can read. Only the file's
// header is read here; its samples are read and decoded on first use.
std::shared_ptr<AudioClip> LoadWav(const std::string& fullPath, std::string& error);
// Reads an Ogg Vorbis file the same way: its header now, its samples on first use.
std::shared_ptr<AudioClip> LoadVorbis(const std::string& fullPath, std::string& error);
// Loads check an Ogg file's pages and headers but leave the decoder's set-up to the first
// play, where a broken codebook makes the sound silent, told once. `shardrun validate` turns
// this on so that a level designer hears of such a file at once, named, as a refusal.
void SetSoundDecodersCheckedAtLoad(bool on);
// LoadVorbis for a name ending in .ogg, LoadWav for any other.
std::shared_ptr<AudioClip> LoadSound(const std::string& fullPath, std::string& error);
// The same from bytes already in memory, decoded at once; `name` only labels errors.
std::shared_ptr<AudioClip> ParseWav(const std::vector<uint8_t>& bytes, const std::string& name, std::string& error);

class AudioSource final : public Component {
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

 protected:
  void Start() override;
  void OnEnable() override;
  void Update() override;  // pushes volume, pitch and loop changes to the output
  void OnDisable() override;
  void OnDestroy() override;

 private:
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
