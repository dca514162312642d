// Audio players and the listener over OpenAL Soft, with a silent twin that keeps time.
//
// Every sounding thing is a Voice: a player's main clip, or one of its one-shots. Under an
// OpenAL backend a voice owns an AL source; under Null it only advances a play head by the
// frame's unscaled time so that isPlaying() ends when the clip would have. The players' voices
// and the clips' AL buffers live in this file's tables, keyed by player and by clip, so the
// public types carry no output state. A long clip (music) is not made into one AL buffer: its
// voice decodes the file a piece at a time into a few buffers that the source plays in turn,
// refilled every frame.
#include "platform/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifdef __EMSCRIPTEN__
#include "platform/audio/backend/alext_web.h"
#else
#include <AL/alext.h>
#endif

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <unordered_map>

#include "platform/audio/backend/openal_library.h"
#include "platform/boot.h"
#include "platform/core/block_pool.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr {

namespace {

// Voices and the tables that hold them take kept blocks: a burst of one-shots during play
// reuses the room of the last one.
struct Voice {
  Voice();
  ~Voice();
  static void* operator new(std::size_t bytes) { return blocks::Take(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { blocks::Give(block, bytes); }
  std::shared_ptr<AudioClip> clip;
  float volumeScale = 1.f;
  bool isMain = false;
  // What was last pushed, so that the global hold can be recomputed without the player.
  float gain = 1.f, pitch = 1.f;
  bool loop = false;
  // OpenAL
  ALuint source = 0;
  uint32_t generation = 0;
  bool alHeld = false;  // paused by us (listener pause, suspend, pitch 0)
  // A clip played from its file: the decoder and the AL buffers it takes turns filling.
  std::unique_ptr<SoundStream> stream;
  std::vector<ALuint> streamBuffers;  // made with the source, for its open
  bool streamEnded = false;           // the file ran out (not looping): what is queued plays out
  // Null
  bool playing = false;
  double position = 0.0;  // seconds into the clip
};

// Two seconds queued ahead: a long frame or a slow load does not starve the music.
constexpr int kStreamBuffers = 4;
constexpr double kStreamPieceSeconds = 0.5;

// A player's voices: its main clip (made on the first Play) and its one-shots.
struct PlayerVoices {
  std::unique_ptr<Voice> main;
  std::vector<std::unique_ptr<Voice>, blocks::Allocator<std::unique_ptr<Voice>>> oneShots;
};

// The AL buffer made for a clip on its first play, and the open it belongs to.
struct ClipBuffer {
  ALuint buffer = 0;
  uint32_t generation = 0;
};

struct AudioState {
  AudioBackend backend = AudioBackend::Null;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  uint32_t generation = 0;  // bumped on every OpenAL open: older handles are dead
  bool listenerPaused = false;
  float listenerVolume = 1.f;
  bool suspended = false;
  bool devicePaused = false;  // suspend went through ALC_SOFT_pause_device
  std::set<Voice*, std::less<Voice*>, blocks::Allocator<Voice*>> voices;
  std::unordered_map<const AudioSource*, PlayerVoices, std::hash<const AudioSource*>, std::equal_to<const AudioSource*>,
                     blocks::Allocator<std::pair<const AudioSource* const, PlayerVoices>>>
      players;
  std::vector<ALuint> buffers;
  // Clips may be dropped on the loading thread while the main loop plays others.
  std::mutex clipsLock;
  std::unordered_map<const AudioClip*, ClipBuffer> clips;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  LPALCDEVICEPAUSESOFT devicePause = nullptr;
  LPALCDEVICERESUMESOFT deviceResume = nullptr;
};

// Never destroyed: players in worlds that outlive static destruction may still ask.
AudioState& S() {
  static AudioState* s = new AudioState;
  return *s;
}

bool AlOpen() { return S().context != nullptr; }

bool AlValid(const Voice& v) { return AlOpen() && v.source != 0 && v.generation == S().generation; }

// Sound holds while the listener is paused or output is suspended without a device pause.
bool GlobalHold() { return S().listenerPaused || (S().suspended && !S().devicePaused); }

bool WantsHold(const Voice& v) { return GlobalHold() || v.pitch <= 1e-4f; }

ALuint BufferFor(const AudioClip& clip) {
  auto& s = S();
  std::lock_guard lock(s.clipsLock);
  ClipBuffer& cb = s.clips[&clip];
  if (cb.buffer != 0 && cb.generation == s.generation) return cb.buffer;
  ALuint b = 0;
  alGenBuffers(1, &b);
  const std::vector<int16_t>& samples = clip.samples.vector();  // decodes on the first play
  alBufferData(b, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * sizeof(int16_t)), clip.sampleRate);
  s.buffers.push_back(b);
  cb = {b, s.generation};
  return b;
}

void ApplyHold(Voice& v) {
  if (!AlValid(v)) return;
  ALint state = 0;
  alGetSourcei(v.source, AL_SOURCE_STATE, &state);
  bool hold = WantsHold(v);
  if (hold && state == AL_PLAYING) {
    alSourcePause(v.source);
    v.alHeld = true;
  } else if (!hold && v.alHeld && state == AL_PAUSED) {
    alSourcePlay(v.source);
    v.alHeld = false;
  } else if (!hold) {
    v.alHeld = false;
  }
}

// A streamed voice loops by reading its file again, never by AL_LOOPING, which would replay
// the queue and keep its buffers from ever coming back to be refilled.
ALint AlLooping(const Voice& v, bool loop) { return loop && !v.stream ? AL_TRUE : AL_FALSE; }

void PushParams(Voice& v, float gain, float pitch, bool loop) {
  bool changed = gain != v.gain || pitch != v.pitch || loop != v.loop;
  v.gain = gain;
  v.pitch = pitch;
  v.loop = loop;
  if (!AlValid(v) || !changed) return;
  alSourcef(v.source, AL_GAIN, gain);
  if (pitch > 1e-4f) alSourcef(v.source, AL_PITCH, pitch);
  alSourcei(v.source, AL_LOOPING, AlLooping(v, loop));
  ApplyHold(v);
}

void StopVoice(Voice& v) {
  v.playing = false;
  v.position = 0.0;
  v.alHeld = false;
  if (AlValid(v)) {
    alSourceStop(v.source);
    if (v.stream) alSourcei(v.source, AL_BUFFER, 0);  // hands the queued pieces back
  }
  v.stream.reset();
}

void DeleteStreamBuffers(Voice& v) {
  if (!v.streamBuffers.empty() && AlOpen() && v.generation == S().generation)
    alDeleteBuffers(ALsizei(v.streamBuffers.size()), v.streamBuffers.data());
  v.streamBuffers.clear();
}

// Fills `b` with the stream's next piece, from the start again when looping. False when the
// file has nothing left.
bool FillStreamBuffer(Voice& v, ALuint b) {
  if (!v.stream || v.streamEnded) return false;
  static std::vector<int16_t> piece;  // the main loop's alone
  size_t want = size_t(kStreamPieceSeconds * v.clip->sampleRate);
  piece.resize(want);
  size_t got = v.stream->Read(piece.data(), want);
  while (got < want && v.loop && v.stream->Rewind()) {
    size_t more = v.stream->Read(piece.data() + got, want - got);
    if (more == 0) break;
    got += more;
  }
  if (got < want) v.streamEnded = true;
  if (got == 0) return false;
  alBufferData(b, AL_FORMAT_MONO16, piece.data(), ALsizei(got * sizeof(int16_t)), v.clip->sampleRate);
  return true;
}

// Opens the voice's clip file and queues its first pieces; false (the voice then takes the
// whole clip) when the file cannot be read or no buffers can be had.
bool StartStream(Voice& v) {
  v.stream = SoundStream::Open(v.clip->streamFrom);
  if (!v.stream) {
    Log::Error(v.clip->streamFrom + ": cannot be played from the file; decoding it whole");
    return false;
  }
  v.streamEnded = false;
  if (v.streamBuffers.empty()) {
    v.streamBuffers.assign(kStreamBuffers, 0);
    alGetError();
    alGenBuffers(kStreamBuffers, v.streamBuffers.data());
    if (alGetError() != AL_NO_ERROR) {
      v.streamBuffers.clear();
      v.stream.reset();
      return false;
    }
  }
  alSourcei(v.source, AL_BUFFER, 0);
  for (ALuint b : v.streamBuffers) {
    if (!FillStreamBuffer(v, b)) break;
    alSourceQueueBuffers(v.source, 1, &b);
  }
  return true;
}

// Refills what the source has played; once per frame.
void PumpStream(Voice& v) {
  if (!v.stream || !AlValid(v)) return;
  ALint processed = 0;
  alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
  for (; processed > 0; --processed) {
    ALuint b = 0;
    alSourceUnqueueBuffers(v.source, 1, &b);
    if (FillStreamBuffer(v, b)) alSourceQueueBuffers(v.source, 1, &b);
  }
  ALint state = 0, queued = 0;
  alGetSourcei(v.source, AL_SOURCE_STATE, &state);
  alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
  if (state != AL_STOPPED) return;
  if (queued > 0 && !v.streamEnded) {
    // Starved by a frame longer than the queue: it goes on from where it ran dry.
    alSourcePlay(v.source);
    ApplyHold(v);
  } else {
    StopVoice(v);  // played out: the decoder goes
  }
}

void StartVoice(Voice& v, const std::shared_ptr<AudioClip>& clip, float gain, float pitch, bool loop) {
  StopVoice(v);
  v.clip = clip;
  v.gain = gain;
  v.pitch = pitch;
  v.loop = loop;
  if (!clip || clip->samples.empty()) return;
  if (!AlOpen()) {
    v.playing = true;
    return;
  }
  auto& s = S();
  if (!AlValid(v)) {
    v.source = 0;
    alGetError();  // a stale error must not read as this call's
    alGenSources(1, &v.source);
    if (alGetError() != AL_NO_ERROR || v.source == 0) {
      v.source = 0;
      return;  // out of sources: this sound is dropped
    }
    v.generation = s.generation;
    // Plain 2D sound: no distance model, centred.
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(v.source, AL_POSITION, 0.f, 0.f, 0.f);
    alSourcef(v.source, AL_ROLLOFF_FACTOR, 0.f);
  }
  if (clip->streamFrom.empty() || !StartStream(v)) alSourcei(v.source, AL_BUFFER, ALint(BufferFor(*clip)));
  alSourcef(v.source, AL_GAIN, gain);
  alSourcef(v.source, AL_PITCH, pitch > 1e-4f ? pitch : 1.f);
  alSourcei(v.source, AL_LOOPING, AlLooping(v, loop));
  alSourcePlay(v.source);
  v.alHeld = false;
  ApplyHold(v);
}

bool VoicePlaying(const Voice& v) {
  if (!AlOpen()) return v.playing;
  if (!AlValid(v)) return false;
  if (v.stream && !v.streamEnded) return true;  // even while starved until the next refill
  ALint state = 0;
  alGetSourcei(v.source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING || state == AL_PAUSED;
}

// Null backend clock: the play head moves by real (unscaled) time times the pitch.
void AdvanceNull(Voice& v, double dt) {
  if (AlOpen() || !v.playing || !v.clip || WantsHold(v)) return;
  double len = v.clip->length();
  v.position += dt * double(v.pitch);
  if (v.position < len) return;
  if (v.loop && len > 0.0) v.position = std::fmod(v.position, len);
  else StopVoice(v);
}

void CloseAl() {
  auto& s = S();
  if (s.context) {
    for (Voice* v : s.voices) {
      if (AlValid(*v)) {
        alSourceStop(v->source);
        alDeleteSources(1, &v->source);
      }
      DeleteStreamBuffers(*v);
      v->stream.reset();
      v->source = 0;
      v->playing = false;
      v->alHeld = false;
    }
    if (!s.buffers.empty()) alDeleteBuffers(ALsizei(s.buffers.size()), s.buffers.data());
    s.buffers.clear();
    std::lock_guard lock(s.clipsLock);
    s.clips.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    s.context = nullptr;
  }
  if (s.device) alcCloseDevice(s.device);
  s.device = nullptr;
  s.renderSamples = nullptr;
  s.devicePause = nullptr;
  s.deviceResume = nullptr;
  s.devicePaused = false;
}

// While alive, the process's stderr goes to /dev/null. Opening a device on a machine without
// a sound card makes the sound libraries print a screenful of their own errors; the game says
// it once, in its log, instead.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

bool MakeContext(const ALCint* attrs) {
  auto& s = S();
  s.context = alcCreateContext(s.device, attrs);
  if (!s.context || !alcMakeContextCurrent(s.context)) {
    if (s.context) alcDestroyContext(s.context);
    s.context = nullptr;
    alcCloseDevice(s.device);
    s.device = nullptr;
    return false;
  }
  ++s.generation;
  alListenerf(AL_GAIN, s.listenerVolume);
  alGetError();
  return true;
}

Voice::Voice() { S().voices.insert(this); }

Voice::~Voice() {
  if (AlValid(*this)) {
    alSourceStop(source);
    alDeleteSources(1, &source);
  }
  DeleteStreamBuffers(*this);
  S().voices.erase(this);
}

}  // namespace

AudioClip::AudioClip() = default;

AudioClip::~AudioClip() {
  auto& s = S();
  std::lock_guard lock(s.clipsLock);
  auto it = s.clips.find(this);
  if (it == s.clips.end()) return;
  ClipBuffer cb = it->second;
  s.clips.erase(it);
  if (!AlOpen() || cb.buffer == 0 || cb.generation != s.generation) return;
  // A stopped source may still name the buffer; then it stays until the output closes.
  alGetError();
  alDeleteBuffers(1, &cb.buffer);
  if (alGetError() == AL_NO_ERROR) std::erase(s.buffers, cb.buffer);
}

// ---------------------------------------------------------------- AudioSystem

namespace AudioSystem {

bool Init(AudioBackend backend) {
  Shutdown();
  auto& s = S();
  if (backend == AudioBackend::Null) return true;
  if (std::string why; !LoadOpenAl(why)) {
    Log::Warn("audio: " + why + "; running silent");
    return false;
  }

  if (backend == AudioBackend::Device) {
    bool made = false;
    {
      QuietStderr quiet;
      s.device = alcOpenDevice(nullptr);
      made = s.device && MakeContext(nullptr);
    }
    if (!made) {
      if (s.device) alcCloseDevice(s.device);
      s.device = nullptr;
      Log::Warn("audio: no sound device could be opened; running silent");
      return false;
    }
    if (alcIsExtensionPresent(s.device, "ALC_SOFT_pause_device")) {
      s.devicePause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(s.device, "alcDevicePauseSOFT"));
      s.deviceResume = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(s.device, "alcDeviceResumeSOFT"));
    }
    s.backend = AudioBackend::Device;
    if (s.suspended) {
      s.suspended = false;
      Suspend(true);
    }
    return true;
  }

  // Loopback: mono float at a fixed rate, no limiter, so that gains read back linearly.
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    Log::Warn("audio: the loopback output is not available; running silent");
    return false;
  }
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  s.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  s.device = open ? open(nullptr) : nullptr;
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                          ALC_MONO_SOFT,
                          ALC_FORMAT_TYPE_SOFT,
                          ALC_FLOAT_SOFT,
                          ALC_FREQUENCY,
                          LoopbackRate(),
                          ALC_HRTF_SOFT,
                          ALC_FALSE,
                          ALC_OUTPUT_LIMITER_SOFT,
                          ALC_FALSE,
                          0};
  if (!s.device || !s.renderSamples || !MakeContext(attrs)) {
    if (s.device) alcCloseDevice(s.device);
    s.device = nullptr;
    s.renderSamples = nullptr;
    Log::Warn("audio: the loopback output could not be opened; running silent");
    return false;
  }
  s.backend = AudioBackend::Loopback;
  return true;
}

void Shutdown() {
  CloseAl();
  auto& s = S();
  for (Voice* v : s.voices) StopVoice(*v);
  s.backend = AudioBackend::Null;
}

AudioBackend backend() { return S().backend; }

std::vector<float> RenderLoopback(int frames) {
  auto& s = S();
  if (s.backend != AudioBackend::Loopback || frames <= 0 || !s.renderSamples) return {};
  std::vector<float> out(size_t(frames), 0.f);
  s.renderSamples(s.device, out.data(), frames);
  return out;
}

void Suspend(bool suspended) {
  auto& s = S();
  if (s.suspended == suspended) return;
  s.suspended = suspended;
  if (s.backend == AudioBackend::Device && s.devicePause && s.deviceResume) {
    if (suspended) s.devicePause(s.device);
    else s.deviceResume(s.device);
    s.devicePaused = suspended;
    return;
  }
  for (Voice* v : s.voices) ApplyHold(*v);
}

bool suspended() { return S().suspended; }

int ActiveVoices() {
  int n = 0;
  for (Voice* v : S().voices)
    if (VoicePlaying(*v)) ++n;
  return n;
}

}  // namespace AudioSystem

// ---------------------------------------------------------------- AudioListener

namespace AudioListener {

void SetPause(bool paused) {
  auto& s = S();
  if (s.listenerPaused == paused) return;
  s.listenerPaused = paused;
  for (Voice* v : s.voices) ApplyHold(*v);
}

bool paused() { return S().listenerPaused; }

void SetVolume(float v) {
  auto& s = S();
  s.listenerVolume = std::clamp(std::isfinite(v) ? v : 1.f, 0.f, 1.f);
  if (AlOpen()) alListenerf(AL_GAIN, s.listenerVolume);
}

float volume() { return S().listenerVolume; }

}  // namespace AudioListener

// ---------------------------------------------------------------- AudioSource

namespace {
float CleanGain(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; }
float CleanPitch(float p) { return std::isfinite(p) ? std::clamp(p, 0.f, 8.f) : 1.f; }
constexpr size_t kMaxOneShots = 16;  // per player; the oldest gives way
}  // namespace

void AudioSource::Describe(Fields<AudioSource>& f) {
  f.Asset("clip", &AudioSource::clip, "sound");
  f.Add("loop", &AudioSource::loop);
  f.Add("volume", &AudioSource::volume);
  f.Add("pitch", &AudioSource::pitch);
  f.Add("playOnAwake", &AudioSource::playOnAwake);
  f.Check([](AudioSource& a, std::vector<std::string>& problems) {
    if (!(a.volume >= 0.f && a.volume <= 1.f)) problems.push_back("volume: must be between 0 and 1");
    if (!(a.pitch >= 0.f && a.pitch <= 8.f)) problems.push_back("pitch: must be between 0 and 8");
  });
}

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() { S().players.erase(this); }

namespace {
// The player's voices, or null when it has never sounded.
PlayerVoices* VoicesOf(const AudioSource* a) {
  auto& players = S().players;
  auto it = players.find(a);
  return it == players.end() ? nullptr : &it->second;
}

void ReapOneShots(PlayerVoices& pv) {
  std::erase_if(pv.oneShots, [](const std::unique_ptr<Voice>& v) { return !VoicePlaying(*v); });
}
}  // namespace

void AudioSource::Play() {
  if (!isActiveAndEnabled()) return;
  PlayerVoices& pv = S().players[this];
  if (!pv.main) {
    pv.main = std::make_unique<Voice>();
    pv.main->isMain = true;
  }
  StartVoice(*pv.main, clip, CleanGain(volume), CleanPitch(pitch), loop);
}

void AudioSource::Stop() {
  PlayerVoices* pv = VoicesOf(this);
  if (!pv) return;
  if (pv->main) StopVoice(*pv->main);
  pv->oneShots.clear();
}

bool AudioSource::isPlaying() const {
  const PlayerVoices* pv = VoicesOf(this);
  if (!pv) return false;
  if (pv->main && VoicePlaying(*pv->main)) return true;
  for (auto& v : pv->oneShots)
    if (VoicePlaying(*v)) return true;
  return false;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  if (!c || !isActiveAndEnabled()) return;
  PlayerVoices& pv = S().players[this];
  ReapOneShots(pv);
  if (pv.oneShots.size() >= kMaxOneShots) pv.oneShots.erase(pv.oneShots.begin());
  auto v = std::make_unique<Voice>();
  v->volumeScale = CleanGain(volumeScale);
  StartVoice(*v, c, CleanGain(volume) * v->volumeScale, CleanPitch(pitch), false);
  pv.oneShots.push_back(std::move(v));
}

void AudioSource::Start() {
  everStarted_ = true;
  if (playOnAwake && clip) Play();
}

void AudioSource::OnEnable() {
  // The first play waits for Start so that code which adds the player can set it up first.
  if (everStarted_ && playOnAwake && clip) Play();
}

void AudioSource::Update() {
  PlayerVoices* pv = VoicesOf(this);
  if (!pv) return;
  // Volume, pitch and loop as they are now, to every voice.
  float g = CleanGain(volume), p = CleanPitch(pitch);
  if (pv->main) PushParams(*pv->main, g, p, loop);
  for (auto& v : pv->oneShots) PushParams(*v, g * v->volumeScale, p, false);
  if (pv->main) PumpStream(*pv->main);
  for (auto& v : pv->oneShots) PumpStream(*v);
  if (!AlOpen()) {
    double dt = world().time().unscaledDeltaTime;
    if (pv->main) AdvanceNull(*pv->main, dt);
    for (auto& v : pv->oneShots) AdvanceNull(*v, dt);
  }
  ReapOneShots(*pv);
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { S().players.erase(this); }

}  // namespace sr
