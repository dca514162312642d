// Audio players through the loopback output (what really reaches the mix: overlap, pitch,
// gain, listener pause) and the silent backend's clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr {
// Plays synthetic sine clips through AudioSource players and measures the mixed output for
// loudness, frequency and single tones, or, on the silent backend, follows only the clock that
// ends sounds. A test sets a player's fields, calls Play, runs a world frame so that the changes
// are picked up, and then renders or advances time. The backend and the listener's volume and
// pause are global, so the fixtures set them up and put them back around each test. The WAV tests
// build files byte by byte and compare decoding at once with decoding on first use.
void RegisterAudioComponents();

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = AudioSystem::LoopbackRate();

// Makes a mono clip at 44100 Hz whose peak is amp times full scale. The sample count is cut to a
// whole number, so 0.25 s gives 11025 samples.
std::shared_ptr<AudioClip> Sine(double hz, double seconds, double amp = 0.5) {
  auto c = std::make_shared<AudioClip>();
  c->sampleRate = 44100;
  c->samples.resize(size_t(seconds * c->sampleRate));
  for (size_t i = 0; i < c->samples.size(); ++i)
    c->samples[i] = int16_t(std::lround(amp * 32767.0 * std::sin(2 * kPi * hz * double(i) / c->sampleRate)));
  return c;
}

// A sine of amplitude 0.5 gives about 0.354 here, which is why the tests take 0.1 as clearly
// audible. An empty signal counts as silence.
double Rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += double(v) * v;
  return s.empty() ? 0.0 : std::sqrt(sum / double(s.size()));
}

// Amplitude of one frequency in the signal (Goertzel), comparable across frequencies.
double Tone(const std::vector<float>& s, double hz) {
  // w is the phase step per output sample at the wanted frequency; s1 and s2 carry the filter's
  // last two states from sample to sample.
  double w = 2 * kPi * hz / kRate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
  for (float v : s) {
    double s0 = v + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // Rounding can leave a tiny negative power when the tone is absent, hence the max below. Scaling
  // by 2 / N turns the magnitude into the sine's amplitude, so the signal must not be empty.
  double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  return 2 * std::sqrt(std::max(power, 0.0)) / double(s.size());
}

// Frequency from rising zero crossings, interpolated.
double Frequency(const std::vector<float>& s) {
  double first = -1, last = -1;
  int count = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i - 1] < 0.f && s[i] >= 0.f) {
      // The crossing is placed between the two samples by a straight line: -0.2 at index 4 and 0.6
      // at index 5 cross at 4 + 0.2 / 0.8 = 4.25.
      double at = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
      if (first < 0) first = at;
      last = at;
      ++count;
    }
  // N crossings span N - 1 periods. With fewer than two there is no period to measure, and the
  // result is 0, which is also what silence gives.
  return count > 1 ? (count - 1) * kRate / (last - first) : 0.0;
}

class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AudioSystem::Init(AudioBackend::Loopback));
    AudioListener::SetPause(false);
    AudioListener::SetVolume(1.f);
    player = &world.CreateObject("player").AddComponent<AudioSource>();
  }
  // Runs while the world still exists, so the players outlive the output and are destroyed after
  // it has closed.
  void TearDown() override {
    AudioListener::SetPause(false);
    AudioListener::SetVolume(1.f);
    AudioSystem::Shutdown();
  }
  // One game frame (so that field changes are polled), then `seconds` of mixed output with
  // the first 20 ms dropped: gain and pitch changes are smoothed over a few milliseconds.
  std::vector<float> FrameAndRender(double seconds) {
    world.Frame(1.f / 60.f);
    // The sound's clock is the number of samples rendered, not the frame's 1/60 s, so these 20 ms
    // also count towards how much of a clip has been played.
    AudioSystem::RenderLoopback(kRate / 50);
    return AudioSystem::RenderLoopback(int(seconds * kRate));
  }
  World world;
  AudioSource* player = nullptr;
};

TEST_F(LoopbackTest, APlayedClipReachesTheMixAtItsFrequency) {
  player->clip = Sine(440, 1.0);
  player->Play();
  auto out = FrameAndRender(0.25);
  EXPECT_GT(Rms(out), 0.1);
  EXPECT_NEAR(Frequency(out), 440.0, 3.0);
  EXPECT_TRUE(player->isPlaying());
}

TEST_F(LoopbackTest, AOneShotOverlapsWhatIsPlayingAndAnotherOneShot) {
  // Three sines of amplitude 0.3 add up to 0.9 at most, so the mix stays below full scale and
  // clipping adds no false tones.
  player->clip = Sine(300, 2.0, 0.3);
  player->loop = true;
  player->Play();
  player->PlayOneShot(Sine(1200, 1.0, 0.3));
  player->PlayOneShot(Sine(2000, 1.0, 0.3));
  auto out = FrameAndRender(0.2);
  // Each of these frequencies fits a whole number of cycles into 0.2 s, so none leaks into
  // another's reading. Nothing plays at 800 Hz; it shows the noise floor.
  double base = Tone(out, 300), shotA = Tone(out, 1200), shotB = Tone(out, 2000), absent = Tone(out, 800);
  EXPECT_GT(base, 0.1);
  EXPECT_GT(shotA, 0.1);
  EXPECT_GT(shotB, 0.1);
  EXPECT_NEAR(shotA / base, 1.0, 0.1);
  EXPECT_LT(absent, 0.01);
  // The looping main clip and the two one-shots each hold a voice.
  EXPECT_EQ(AudioSystem::ActiveVoices(), 3);
}

TEST_F(LoopbackTest, PlayRestartsInsteadOfOverlapping) {
  player->clip = Sine(500, 2.0);
  player->Play();
  // Only 0.12 s of the 2 s clip has been used, so it would still be heard below if Play merely
  // added a second voice.
  FrameAndRender(0.1);
  player->clip = Sine(900, 2.0);
  player->Play();
  auto out = FrameAndRender(0.2);
  EXPECT_LT(Tone(out, 500), 0.01);
  EXPECT_GT(Tone(out, 900), 0.2);
}

TEST_F(LoopbackTest, AFinishedOneShotLeavesTheMainClipPlaying) {
  player->clip = Sine(300, 3.0);
  player->Play();
  player->PlayOneShot(Sine(1200, 0.1));
  FrameAndRender(0.3);
  // The one-shot ran out during rendering; this frame gives the players an update after its end
  // before the voices are counted.
  world.Frame(1.f / 60.f);
  EXPECT_EQ(AudioSystem::ActiveVoices(), 1);
  EXPECT_TRUE(player->isPlaying());
  player->Stop();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_LT(Rms(FrameAndRender(0.1)), 1e-4);
}

struct PitchCase {
  float pitch;
  const char* name;
};

// LoopbackTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PitchTest : public LoopbackTest, public ::testing::WithParamInterface<PitchCase> {};

// Game code writes the field directly each step; the next frame must carry it to the mix.
TEST_P(PitchTest, PitchWrittenAfterPlayScalesTheFrequency) {
  player->clip = Sine(440, 3.0);
  player->Play();
  player->pitch = GetParam().pitch;
  auto out = FrameAndRender(0.3);
  // The tolerance is one percent of the expected frequency, for example 880 plus or minus 8.8 Hz
  // at pitch 2.
  EXPECT_NEAR(Frequency(out), 440.0 * GetParam().pitch, 440.0 * GetParam().pitch * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Pitches, PitchTest,
                         ::testing::Values(PitchCase{0.5f, "half"}, PitchCase{1.f, "unchanged"},
                                           PitchCase{1.5f, "fifth_up"}, PitchCase{2.f, "octave_up"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoopbackTest, PitchZeroHoldsTheSoundAndARaisedPitchResumesIt) {
  player->clip = Sine(440, 3.0);
  player->Play();
  player->pitch = 0.f;
  EXPECT_LT(Rms(FrameAndRender(0.2)), 1e-4);
  // A held sound still counts as playing although nothing of it reaches the mix.
  EXPECT_TRUE(player->isPlaying());
  player->pitch = 1.f;
  EXPECT_NEAR(Frequency(FrameAndRender(0.2)), 440.0, 3.0);
}

struct GainCase {
  float volume;
  float listener;
  const char* name;
};

class GainTest : public LoopbackTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(GainTest, GainFollowsPlayerAndListenerVolume) {
  player->clip = Sine(440, 3.0);
  player->Play();
  // The loudness at full gain is measured first, so the check below compares a ratio and does not
  // depend on the clip's absolute level.
  double full = Rms(FrameAndRender(0.2));
  ASSERT_GT(full, 0.1);
  player->volume = GetParam().volume;
  AudioListener::SetVolume(GetParam().listener);
  double now = Rms(FrameAndRender(0.2));
  // The two volumes multiply: one half on both sides must leave a quarter of the loudness.
  EXPECT_NEAR(now / full, double(GetParam().volume) * GetParam().listener, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Volumes, GainTest,
                         ::testing::Values(GainCase{1.f, 1.f, "full"}, GainCase{0.5f, 1.f, "half_player"},
                                           GainCase{0.25f, 1.f, "quarter_player"}, GainCase{1.f, 0.5f, "half_listener"},
                                           GainCase{0.5f, 0.5f, "both_half"}, GainCase{0.f, 1.f, "muted"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoopbackTest, OneShotsFollowThePlayersVolume) {
  // The second argument scales this one-shot alone, on top of the player's volume.
  player->PlayOneShot(Sine(440, 3.0), 0.5f);
  double before = Rms(FrameAndRender(0.2));
  // Changed while the one-shot is already sounding, so the new volume has to reach running voices
  // as well as later ones.
  player->volume = 0.5f;
  double after = Rms(FrameAndRender(0.2));
  // Clip amplitude 0.5 times one-shot volume 0.5, over the square root of 2 for a sine's RMS, is
  // about 0.177.
  EXPECT_NEAR(before, 0.5 * 0.5 / std::sqrt(2.0), 0.02);
  EXPECT_NEAR(after / before, 0.5, 0.02);
}

TEST_F(LoopbackTest, APausedListenerIsSilentAndResumesWhereItWas) {
  player->clip = Sine(440, 3.0);
  player->Play();
  FrameAndRender(0.1);
  AudioListener::SetPause(true);
  // Half a second is rendered in the pause, yet the clip keeps its place and its playing state.
  EXPECT_LT(Rms(FrameAndRender(0.5)), 1e-4);
  EXPECT_TRUE(player->isPlaying());
  // Sounds started during the pause wait for it too.
  player->PlayOneShot(Sine(1500, 1.0));
  EXPECT_LT(Rms(FrameAndRender(0.2)), 1e-4);
  AudioListener::SetPause(false);
  auto out = FrameAndRender(0.2);
  EXPECT_GT(Tone(out, 440), 0.2);
  EXPECT_GT(Tone(out, 1500), 0.2);
}

TEST_F(LoopbackTest, SuspendedOutputIsSilentWithoutTouchingTheListenerPause) {
  player->clip = Sine(440, 3.0);
  player->Play();
  // Suspending is a state apart from the listener's pause: the output falls silent while paused()
  // stays false.
  AudioSystem::Suspend(true);
  EXPECT_LT(Rms(FrameAndRender(0.2)), 1e-4);
  EXPECT_FALSE(AudioListener::paused());
  AudioSystem::Suspend(false);
  EXPECT_GT(Rms(FrameAndRender(0.2)), 0.1);
}

TEST_F(LoopbackTest, AClipEndsAfterItsLengthUnlessLooping) {
  player->clip = Sine(440, 0.25);
  player->Play();
  // With the dropped 20 ms this renders 0.32 s, past the end of the 0.25 s clip. The looping run
  // below renders 0.62 s, more than two full passes.
  FrameAndRender(0.3);
  EXPECT_FALSE(player->isPlaying());
  player->loop = true;
  player->Play();
  FrameAndRender(0.6);
  EXPECT_TRUE(player->isPlaying());
}

// Music plays from its file a piece at a time: what reaches the mix is the file's own samples,
// on past the first pieces queued, around the loop and to its end, and the clip's samples
// are never decoded whole.
TEST_F(LoopbackTest, LongOggMusicStreamsFromItsFileAroundTheLoopAndToItsEnd) {
  std::string err;
  std::string path = std::string(SR_GENERATED_ASSET_DIR) + "/sounds/music_calm.ogg";
  auto clip = LoadSound(path, err);
  ASSERT_TRUE(clip) << err;
  ASSERT_EQ(clip->streamFrom, path);
  auto reference = LoadSound(path, err);
  const std::vector<int16_t>& want = reference->samples.vector();
  ASSERT_EQ(clip->sampleRate, kRate);

  player->clip = clip;
  player->loop = true;
  player->Play();
  // Game frames of 1/60 s, the mix read back after each; then some seconds of it set beside
  // the file's samples at the same place (mod the length: it loops).
  std::vector<float> out;
  const size_t frame = kRate / 60;
  auto play = [&](double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) {
      world.Frame(1.f / 60.f);
      auto piece = AudioSystem::RenderLoopback(int(frame));
      out.insert(out.end(), piece.begin(), piece.end());
    }
  };
  play(clip->length() + 3.0);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_FALSE(clip->samples.decoded()) << "played from the file, never held whole";
  auto mismatch = [&](size_t from, size_t count) {
    double diff = 0, level = 0;
    for (size_t i = from; i < from + count; ++i) {
      double w = double(want[i % want.size()]) / 32768.0;
      diff += (double(out[i]) - w) * (double(out[i]) - w);
      level += w * w;
    }
    return std::sqrt(diff / std::max(level, 1e-9));
  };
  for (double at : {0.5, 3.0, double(clip->length()) - 1.0, double(clip->length()) + 1.0}) {
    SCOPED_TRACE(at);
    EXPECT_LT(mismatch(size_t(at * kRate), size_t(kRate / 2)), 0.05);
  }

  player->loop = false;
  play(clip->length() + 1.0);
  EXPECT_FALSE(player->isPlaying()) << "without the loop it ends with the file";
  EXPECT_LT(Rms(AudioSystem::RenderLoopback(kRate / 10)), 1e-4);
}

TEST_F(LoopbackTest, DisablingThePlayerOrItsObjectStopsIt) {
  player->clip = Sine(440, 3.0);
  player->loop = true;
  player->Play();
  player->SetEnabled(false);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_LT(Rms(FrameAndRender(0.1)), 1e-4);
  player->SetEnabled(true);
  // Started again so that switching off the whole object, the second way to stop a player, is
  // tried on one that is playing.
  player->Play();
  player->gameObject().SetActive(false);
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(LoopbackTest, PlayOnAwakeStartsAtStartAndAgainWhenReenabled) {
  auto& obj = world.CreateObject("music");
  auto& music = obj.AddComponent<AudioSource>();
  music.clip = Sine(440, 3.0);
  music.playOnAwake = true;
  EXPECT_FALSE(music.isPlaying());  // set up after creation, plays at its first frame
  world.Frame(1.f / 60.f);
  EXPECT_TRUE(music.isPlaying());
  // No frame runs between these calls and the check, so reactivating the object must itself start
  // the sound again.
  obj.SetActive(false);
  obj.SetActive(true);
  EXPECT_TRUE(music.isPlaying());
}

TEST_F(LoopbackTest, SwitchingBackendsKeepsPlayersUsable) {
  player->clip = Sine(440, 3.0);
  player->Play();
  AudioSystem::Shutdown();
  // Closing the output ends its sounds, but the player component stays valid and can play again
  // once an output is open.
  EXPECT_FALSE(player->isPlaying());
  ASSERT_TRUE(AudioSystem::Init(AudioBackend::Loopback));
  player->Play();  // the clip's old buffer belonged to the closed output
  EXPECT_NEAR(Frequency(FrameAndRender(0.2)), 440.0, 3.0);
}

// ---------------------------------------------------------------- silent backend

class NullAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioSystem::Init(AudioBackend::Null);
    player = &world.CreateObject("player").AddComponent<AudioSource>();
  }
  // The pause flag is global and outlives the world, so a test that fails halfway must not leave
  // it set for the next one.
  void TearDown() override {
    AudioListener::SetPause(false);
    AudioSystem::Shutdown();
  }
  World world;
  AudioSource* player = nullptr;
};

TEST_F(NullAudioTest, IsPlayingLastsForTheClipsLengthAtItsPitch) {
  struct Case {
    float pitch;
    float stillPlayingAt, endedBy;
  };
  // The 0.5 s clip lasts 0.5 s divided by the pitch: 0.5, 0.25 and 1.0 s. Each pair of times lies
  // just before and just after that end.
  for (Case c : {Case{1.f, 0.45f, 0.55f}, Case{2.f, 0.2f, 0.3f}, Case{0.5f, 0.9f, 1.1f}}) {
    SCOPED_TRACE(c.pitch);
    player->clip = Sine(440, 0.5);
    player->pitch = c.pitch;
    player->Play();
    world.Advance(c.stillPlayingAt);
    EXPECT_TRUE(player->isPlaying());
    world.Advance(c.endedBy - c.stillPlayingAt);
    EXPECT_FALSE(player->isPlaying());
  }
}

TEST_F(NullAudioTest, ClocksRunInRealTimeAndHoldWhilePaused) {
  player->clip = Sine(440, 0.5);
  player->Play();
  world.time().timeScale = 0.f;  // the game's pause does not stop sound
  world.Advance(0.3f);
  AudioListener::SetPause(true);
  // If the pause counted, 1.3 s would have passed and the clip would be over. Held, it stands at
  // 0.3 s and ends only after the further 0.3 s below.
  world.Advance(1.f);
  EXPECT_TRUE(player->isPlaying());
  AudioListener::SetPause(false);
  world.Advance(0.3f);
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(NullAudioTest, LoopsAndOneShotsKeepTime) {
  player->clip = Sine(440, 0.2);
  player->loop = true;
  player->Play();
  player->PlayOneShot(Sine(880, 0.5));
  // One second is five passes of the 0.2 s loop and twice the length of the one-shot.
  world.Advance(1.f);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(AudioSystem::ActiveVoices(), 1);  // the one-shot is over
  player->Stop();
  EXPECT_FALSE(player->isPlaying());
}

// A machine without a sound card: the device fails to open, the game runs silent and says so
// once. Run in a fresh process so that OpenAL reads the driver list set here.
TEST(AudioDeviceDeathTest, NoSoundDeviceRunsSilentWithOneLogLine) {
  // This style starts the test binary anew for the child instead of only forking, so no state of
  // an already loaded audio library is carried over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A failed expectation inside the child would not be reported by the parent, so the findings are
  // collected in booleans and sent back as the exit code. Init must return false and still leave
  // the silent backend in place.
  EXPECT_EXIT(
      {
        setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
        LogCapture capture;
        bool opened = AudioSystem::Init(AudioBackend::Device);
        bool silent = AudioSystem::backend() == AudioBackend::Null;
        World w;
        auto& p = w.CreateObject("p").AddComponent<AudioSource>();
        p.clip = Sine(440, 0.2);
        p.Play();
        bool playing = p.isPlaying();
        w.Advance(0.3f);
        bool ended = !p.isPlaying();
        std::exit(!opened && silent && playing && ended && capture.lines().size() == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A scene that sets a gain or rate out of range is refused at load, not clamped in silence.
TEST(AudioSourceKindTest, SceneChecksRefuseOutOfRangeVolumeAndPitch) {
  RegisterAudioComponents();
  const ComponentKind* kind = Registry::Get().Find("AudioSource");
  ASSERT_TRUE(kind);
  struct Case {
    float volume, pitch;
    size_t problems;
  };
  // Zero is allowed for both fields. The last case breaks both limits and must give two problems,
  // so one bad field does not hide the other.
  for (Case c : {Case{1.f, 1.f, 0}, Case{0.f, 0.f, 0}, Case{1.5f, 1.f, 1}, Case{0.5f, -1.f, 1}, Case{-0.1f, 9.f, 2}}) {
    AudioSource a;
    a.volume = c.volume;
    a.pitch = c.pitch;
    std::vector<std::string> problems;
    for (auto& check : kind->checks) check(a, problems);
    EXPECT_EQ(problems.size(), c.problems) << c.volume << " " << c.pitch;
  }
}

// ---------------------------------------------------------------- WAV files

std::vector<uint8_t> WavBytes(int channels, int bits, int format, const std::vector<double>& frames) {
  std::vector<uint8_t> b;
  // Appends the low n bytes of v, lowest first, as WAV files store numbers: 22050 is 0x5622 and
  // becomes 22 56 in hex.
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  int bytes = bits / 8;
  // Four stereo frames of 16 bits take 4 * 2 * 2 = 16 bytes.
  uint32_t dataSize = uint32_t(frames.size() * size_t(channels * bytes));
  tag("RIFF");
  // The RIFF size counts what follows this field: 36 bytes of headers and then the samples.
  put(36 + dataSize, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  // Format 1 is integer PCM and 3 is floating point.
  put(uint32_t(format), 2);
  put(uint32_t(channels), 2);
  put(22050, 4);
  put(uint32_t(22050 * channels * bytes), 4);
  put(uint32_t(channels * bytes), 2);
  put(uint32_t(bits), 2);
  tag("data");
  put(dataSize, 4);
  for (double v : frames)
    for (int c = 0; c < channels; ++c) {
      double s = c == 0 ? v : -v * 0.5;  // stereo: a different right channel
      if (format == 3) {
        float f = float(s);
        uint32_t u;
        // Copies the float's bit pattern into an integer so that put can write it byte by byte.
        std::memcpy(&u, &f, 4);
        put(u, 4);
      } else if (bits == 8) {
        // Eight-bit WAV samples are unsigned with silence at 128, unlike the wider signed ones:
        // -1.0 becomes 1 and 1.0 becomes 255.
        put(uint32_t(std::lround(s * 127 + 128)), 1);
      } else {
        // Full scale is the largest signed value of the width, 32767 for 16 bits. Negative samples
        // go through int32_t, so their low bytes are the two's complement form.
        put(uint32_t(int32_t(std::lround(s * ((1 << (bits - 1)) - 1)))), bytes);
      }
    }
  return b;
}

TEST(WavTest, ReadsCommonLayoutsAsMonoSixteenBit) {
  struct Case {
    int channels, bits, format;
  };
  for (Case c : {Case{1, 16, 1}, Case{1, 8, 1}, Case{1, 24, 1}, Case{1, 32, 3}, Case{2, 16, 1}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.bits << " bit fmt " << c.format);
    std::string err;
    auto clip = ParseWav(WavBytes(c.channels, c.bits, c.format, {0.0, 0.5, -0.5, 1.0}), "t.wav", err);
    ASSERT_TRUE(clip) << err;
    EXPECT_EQ(clip->sampleRate, 22050);
    // One sample per frame, so the stereo file gives four and not eight.
    ASSERT_EQ(clip->samples.size(), 4u);
    // For 0.5 the channels hold 0.5 and -0.25, whose mean is 0.125. A reader that took only the
    // left channel would give 0.5 and fail.
    double scale = c.channels == 2 ? 0.25 : 1.0;  // (v - v/2) / 2
    // The tolerance leaves room for the coarse steps of 8-bit samples, about 0.008 each.
    EXPECT_NEAR(clip->samples[1] / 32767.0, 0.5 * scale, 0.01);
    EXPECT_NEAR(clip->samples[2] / 32767.0, -0.5 * scale, 0.01);
  }
}

TEST(WavTest, RefusesWhatItCannotReadWithTheFileNamed) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* message;
  };
  auto noData = WavBytes(1, 16, 1, {});
  // 12 bytes of RIFF header and 24 of fmt chunk remain; the data chunk's own header is cut away.
  noData.resize(36);  // fmt chunk only
  auto adpcm = WavBytes(1, 16, 2, {0.1});
  const Case cases[] = {{{'n', 'o', 'p', 'e'}, "not a RIFF/WAVE file"},
                        {noData, "no data chunk"},
                        {adpcm, "unsupported sample format 2"}};
  for (const Case& c : cases) {
    std::string err;
    EXPECT_FALSE(ParseWav(c.bytes, "sounds/bad.wav", err));
    EXPECT_NE(err.find("sounds/bad.wav"), std::string::npos) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  std::string err;
  EXPECT_FALSE(LoadWav("/nonexistent/x.wav", err));
  EXPECT_NE(err.find("/nonexistent/x.wav"), std::string::npos);
}

// Scene files name sounds relative to the asset roots; the generated folder is one of them.
TEST(WavTest, TheGeneratedSoundsLoadThroughTheAssetStore) {
  RegisterAudioComponents();
  for (const char* name : {"glass_1.ogg", "glass_float_1.ogg", "hit.wav", "click.wav", "music_calm.ogg",
                           "music_tense.ogg", "music_course_12.ogg"}) {
    std::string err;
    auto clip =
        std::dynamic_pointer_cast<AudioClip>(AssetStore::Get().Load("sound", std::string("sounds/") + name, err));
    ASSERT_TRUE(clip) << err;
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_GT(clip->length(), 0.05f) << name;
  }
}

// What the sound generator writes, before the music is compressed for the game.
std::string SoundMaster(const std::string& name) {
  return std::string(SR_GENERATED_ASSET_DIR) + "/../sound-masters/" + name + ".wav";
}

// The generator's contract: 16-bit mono 44.1 kHz files, and music that loops without a click.
TEST(WavTest, GeneratedSoundsAreSixteenBitMonoAndMusicLoopsSeamlessly) {
  const char* names[] = {"glass_1",       "glass_2",   "glass_3", "glass_4",   "glass_float_1", "glass_float_2",
                         "glass_float_3", "hit",       "click",   "game_over", "pickup",        "jingle_win",
                         "jingle_lose",   "box_break", "whoosh",  "rope",      "music_calm",    "music_tense"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string path = SoundMaster(name);
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 44u);
    auto u16 = [&](size_t at) { return int(bytes[at] | bytes[at + 1] << 8); };
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 1);  // mono
    EXPECT_EQ(u16(24) | u16(26) << 16, 44100);
    EXPECT_EQ(u16(34), 16);  // bits
    std::string err;
    auto clip = ParseWav(bytes, path, err);
    ASSERT_TRUE(clip) << err;
    if (std::string(name).rfind("music_", 0) == 0) {
      EXPECT_GE(clip->length(), 8.f);
      EXPECT_LE(clip->length(), 16.f);
      // Wrapping from the last sample to the first is no bigger a step than the music takes.
      int wrap = std::abs(int(clip->samples.back()) - int(clip->samples.front()));
      EXPECT_LT(wrap, 1500);
    } else {
      EXPECT_LT(std::abs(int(clip->samples.front())), 64);  // starts and ends quietly
      EXPECT_LT(std::abs(int(clip->samples.back())), 64);
    }
  }
}

// ---------------------------------------------------------------- WAV files read on first use

// A folder of sound files for one test, removed with everything in it.
class WavFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "sr_wav_test.XXXXXX").string();
    ASSERT_TRUE(mkdtemp(t.data()));
    dir = t;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  std::filesystem::path dir;
};

// Inserts a chunk the reader must step over (odd-sized, so with a pad byte) before the data.
std::vector<uint8_t> WithChunkBeforeData(std::vector<uint8_t> b) {
  // The size field says 3, but the chunk takes four bytes after its header. A reader that skipped
  // only 3 would look for the next chunk one byte early.
  const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  // Offset 36 is the end of the fmt chunk, where the data chunk's header starts.
  b.insert(b.begin() + 36, std::begin(list), std::end(list));
  return b;
}

TEST_F(WavFileTest, AFileDecodedOnFirstUseMatchesTheSameBytesReadAtOnce) {
  const std::vector<double> frames = {0.0, 0.25, -0.5, 0.75, -1.0, 0.5, 0.1};
  auto truncated = WavBytes(2, 16, 1, frames);
  // Seven stereo frames are 28 bytes; 23 remain, which is five whole frames and three bytes of the
  // sixth. The header still announces 28.
  truncated.resize(truncated.size() - 5);  // the last frames cut off mid-way
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"mono16", WavBytes(1, 16, 1, frames)},
      {"stereo24", WavBytes(2, 24, 1, frames)},
      {"stereo_float", WavBytes(2, 32, 3, frames)},
      {"mono8_list", WithChunkBeforeData(WavBytes(1, 8, 1, frames))},
      {"truncated", truncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    // The bytes parsed in memory serve as the reference for the file that is decoded later.
    auto atOnce = ParseWav(c.bytes, c.name, err);
    ASSERT_TRUE(atOnce) << err;
    auto loaded = LoadWav(Write(std::string(c.name) + ".wav", c.bytes), err);
    ASSERT_TRUE(loaded) << err;
    // Length and size come from the header alone.
    EXPECT_FALSE(loaded->samples.decoded());
    EXPECT_EQ(loaded->samples.size(), atOnce->samples.size());
    EXPECT_FLOAT_EQ(loaded->length(), atOnce->length());
    EXPECT_EQ(loaded->sampleRate, atOnce->sampleRate);
    // Asking for the size, length or rate must not set off the decoding; the call to vector()
    // below does.
    EXPECT_FALSE(loaded->samples.decoded());
    EXPECT_EQ(loaded->samples.vector(), atOnce->samples.vector());
    EXPECT_TRUE(loaded->samples.decoded());
  }
}

// Every 16-bit value, as one mono file and as both channels of a stereo one (which takes the
// general mixing path): each gives v / 32768 scaled to 32767 and rounded half away from zero.
TEST(WavTest, EverySixteenBitValueDecodesAsTheMixingFormulaGives) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    // Built without frames to get a valid header; the samples are appended by hand so that no
    // rounding in the helper touches them.
    std::vector<uint8_t> b = WavBytes(channels, 16, 1, {});
    for (int i = 0; i < 65536; ++i)
      for (int c = 0; c < channels; ++c) b.push_back(uint8_t(i)), b.push_back(uint8_t(i >> 8));
    uint32_t dataSize = uint32_t(65536 * 2 * channels);
    // Offset 40 holds the data size, which was written as 0 and must now cover the appended bytes.
    for (int k = 0; k < 4; ++k) b[40 + size_t(k)] = uint8_t(dataSize >> (8 * k));
    std::string err;
    auto clip = ParseWav(b, "all.wav", err);
    ASSERT_TRUE(clip) << err;
    ASSERT_EQ(clip->samples.size(), 65536u);
    // Mismatches are counted, so a broken decoder gives one failure per channel count and not
    // thousands.
    int wrong = 0;
    for (int i = 0; i < 65536; ++i) {
      // The cast reads the bit pattern as signed: 65535 is -1, and 32768 is -32768, which scales
      // to -1.0 and decodes to -32767.
      float v = std::clamp(float(int16_t(uint16_t(i))) / 32768.f, -1.f, 1.f);
      if (clip->samples[size_t(i)] != int16_t(std::lround(v * 32767.f))) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(WavFileTest, AFileGoneBeforeItsFirstUseGivesSilenceOfItsLengthAndSaysSo) {
  std::string err;
  std::string path = Write("gone.wav", WavBytes(1, 16, 1, {0.5, 0.5, 0.5, 0.5}));
  auto clip = LoadWav(path, err);
  ASSERT_TRUE(clip) << err;
  // Removed after the header was read but before any sample was asked for.
  std::filesystem::remove(path);
  LogCapture log;
  ASSERT_EQ(clip->samples.size(), 4u);
  // The length announced by the header is kept, filled with zeros, so code that relies on the size
  // still works.
  EXPECT_EQ(clip->samples.vector(), std::vector<int16_t>(4, 0));
  EXPECT_TRUE(log.Contains(path)) << (log.lines().empty() ? "" : log.lines()[0]);
}

// The shipped music and long effects are Ogg Vorbis made from the generator's masters: read
// on first use, as long as its master to the sample, and close to it. A lossy copy is judged
// by its noise level where the sound is tonal; the shatters are mostly noise, which the coder
// keeps by its loudness rather than its waveform, so every sound is also held to its master's
// loudness, 10 ms at a time.
TEST(VorbisTest, TheShippedOggSoundsDecodeToTheirMastersOnFirstUse) {
  struct Case {
    const char* name;
    double minSnrDb;
  };
  for (const Case& c :
       {Case{"music_calm", 15}, Case{"music_course_00", 15}, Case{"music_course_12", 15}, Case{"game_over", 15},
        Case{"box_break_metal", 6}, Case{"glass_1", 6}, Case{"glass_float_4", 6}}) {
    SCOPED_TRACE(c.name);
    std::string err;
    auto master = LoadWav(SoundMaster(c.name), err);
    ASSERT_TRUE(master) << err;
    std::string path = std::string(SR_GENERATED_ASSET_DIR) + "/sounds/" + c.name + ".ogg";
    auto clip = LoadSound(path, err);
    ASSERT_TRUE(clip) << err;
    EXPECT_FALSE(clip->samples.decoded());
    EXPECT_EQ(clip->sampleRate, 44100);
    ASSERT_EQ(clip->samples.size(), master->samples.size());
    const std::vector<int16_t>& got = clip->samples.vector();
    EXPECT_TRUE(clip->samples.decoded());
    const std::vector<int16_t>& want = master->samples.vector();
    double signal = 0, noise = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      double d = double(got[i]) - double(want[i]);
      signal += double(want[i]) * double(want[i]);
      noise += d * d;
    }
    EXPECT_GT(10.0 * std::log10(signal / std::max(noise, 1.0)), c.minSnrDb) << "signal to noise, dB";
    // Loudness where the master is not near silence (above -40 dB of full scale).
    constexpr size_t kWindow = 441;
    int loud = 0, off = 0;
    for (size_t at = 0; at + kWindow <= want.size(); at += kWindow) {
      double w = 0, g = 0;
      for (size_t i = at; i < at + kWindow; ++i) {
        w += double(want[i]) * double(want[i]);
        g += double(got[i]) * double(got[i]);
      }
      double wantRms = std::sqrt(w / kWindow), gotRms = std::sqrt(g / kWindow);
      if (wantRms < 32767.0 * 0.01) continue;
      ++loud;
      if (std::fabs(20.0 * std::log10(std::max(gotRms, 1.0) / wantRms)) > 1.5) ++off;
    }
    EXPECT_GT(loud, 20);
    EXPECT_LE(off, loud / 50) << "of " << loud << " windows, louder or softer than the master by over 1.5 dB";
  }
}

// Only short effects ship as WAV: anything longer than a second is compressed, and no sound
// ships in both forms (a scene naming the stale one would still load it).
TEST(VorbisTest, NoShippedWavIsLongerThanASecondNorHasAnOggTwin) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(SR_GENERATED_ASSET_DIR) / "sounds";
  int wavs = 0, oggs = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    fs::path p = entry.path();
    if (p.extension() == ".ogg") ++oggs;
    if (p.extension() != ".wav") continue;
    ++wavs;
    SCOPED_TRACE(p.filename().string());
    std::string err;
    auto clip = LoadWav(p.string(), err);
    ASSERT_TRUE(clip) << err;
    EXPECT_LE(clip->length(), 1.0f + 1e-3f);
    EXPECT_FALSE(fs::exists(fs::path(p).replace_extension(".ogg")));
  }
  EXPECT_GT(wavs, 0);
  EXPECT_GT(oggs, 17);  // the music loops and the long effects
}

// A load reads an Ogg file's pages, not its codebooks: every shipped sound still comes out
// with the rate and the length to the sample that the decoder itself finds.
TEST(VorbisTest, EveryShippedOggLoadsWithTheDecodersRateAndLength) {
  namespace fs = std::filesystem;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(SR_GENERATED_ASSET_DIR) / "sounds")) {
    if (entry.path().extension() != ".ogg") continue;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    int vorbisError = 0;
    stb_vorbis* v = stb_vorbis_open_filename(path.c_str(), &vorbisError, nullptr);
    ASSERT_TRUE(v) << vorbisError;
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const size_t frames = stb_vorbis_stream_length_in_samples(v);
    stb_vorbis_close(v);
    std::string err;
    auto clip = LoadSound(path, err);
    ASSERT_TRUE(clip) << err;
    EXPECT_EQ(clip->sampleRate, int(info.sample_rate));
    EXPECT_EQ(clip->samples.size(), frames);
    EXPECT_FALSE(clip->samples.decoded());
    ++checked;
  }
  EXPECT_GT(checked, 17);
}

// A page broken past the headers: in the middle (walked over), or the last one (whose
// checksum fails, so the page before it ends the stream). Either way the length is the one
// the decoder finds in the same file.
TEST_F(WavFileTest, AnOggFileBrokenPastItsHeadersLoadsWithTheDecodersLength) {
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(std::string(SR_GENERATED_ASSET_DIR) + "/sounds/music_calm.ogg", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(bytes.size(), 4096u);
  struct Case {
    const char* name;
    size_t at;
  };
  for (const Case& c : {Case{"middle.ogg", bytes.size() * 2 / 3}, Case{"last.ogg", bytes.size() - 1}}) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> broken = bytes;
    broken[c.at] ^= 0x5a;
    std::string path = Write(c.name, broken);
    int vorbisError = 0;
    stb_vorbis* v = stb_vorbis_open_filename(path.c_str(), &vorbisError, nullptr);
    ASSERT_TRUE(v) << vorbisError;
    const size_t frames = stb_vorbis_stream_length_in_samples(v);
    stb_vorbis_close(v);
    std::string err;
    auto clip = LoadSound(path, err);
    ASSERT_TRUE(clip) << err;
    EXPECT_EQ(clip->samples.size(), frames);
    EXPECT_GT(frames, 0u);
  }
}

TEST_F(WavFileTest, AnOggFileThatIsNotVorbisIsRefusedWithTheFileNamed) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> riff = WavBytes(1, 16, 44100, {0.1, 0.2});
  std::vector<uint8_t> truncated;
  {
    std::ifstream in(std::string(SR_GENERATED_ASSET_DIR) + "/sounds/music_calm.ogg", std::ios::binary);
    truncated.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    truncated.resize(std::min<size_t>(truncated.size(), 40));  // the first page's header only
  }
  std::vector<uint8_t> badSum;
  {
    std::ifstream in(std::string(SR_GENERATED_ASSET_DIR) + "/sounds/glass_1.ogg", std::ios::binary);
    badSum.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    badSum[40] ^= 0x20;  // inside the identification packet: the first page's checksum fails
  }
  for (const Case& c : {Case{"empty.ogg", {}}, Case{"text.ogg", {'h', 'e', 'l', 'l', 'o'}}, Case{"riff.ogg", riff},
                        Case{"cut.ogg", truncated}, Case{"checksum.ogg", badSum}}) {
    SCOPED_TRACE(c.name);
    std::string err;
    std::string path = Write(c.name, c.bytes);
    EXPECT_FALSE(LoadSound(path, err));
    EXPECT_EQ(err.rfind(path + ": ", 0), 0u) << err;
  }
  std::string err;
  EXPECT_FALSE(LoadSound((dir / "missing.ogg").string(), err));
  EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
}

// An Ogg page's checksum (polynomial 0x04c11db7, unreflected, from 0), so a test can break a
// header packet and leave its page sound.
uint32_t OggPageCrc(const std::vector<uint8_t>& b, size_t at, size_t length) {
  uint32_t crc = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t byte = (i >= 22 && i < 26) ? 0 : b[at + i];
    crc ^= uint32_t(byte) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

// A game load leaves the codebooks to the first play (start-up time); validate sets the
// decoder up at load, so a designer's broken sound is refused there, named.
TEST_F(WavFileTest, ValidateRefusesAnOggWhoseCodebooksAreBrokenThoughItsPagesAreSound) {
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(std::string(SR_GENERATED_ASSET_DIR) + "/sounds/music_calm.ogg", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const uint8_t setup[] = {0x05, 'v', 'o', 'r', 'b', 'i', 's'};
  auto found = std::search(bytes.begin(), bytes.end(), std::begin(setup), std::end(setup));
  ASSERT_NE(found, bytes.end());
  const size_t at = size_t(found - bytes.begin());
  // The codebooks' count and the first one's sync pattern ("BCV") follow the packet's name.
  bytes[at + 8] ^= 0xff;
  bytes[at + 9] ^= 0xff;
  const uint8_t oggs[] = {'O', 'g', 'g', 'S'};
  auto page = std::find_end(bytes.begin(), found, std::begin(oggs), std::end(oggs));
  ASSERT_NE(page, found);
  const size_t start = size_t(page - bytes.begin());
  size_t length = 27 + bytes[start + 26];
  for (size_t i = 0; i < bytes[start + 26]; ++i) length += bytes[start + 27 + i];
  const uint32_t crc = OggPageCrc(bytes, start, length);
  for (int i = 0; i < 4; ++i) bytes[start + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
  const std::string path = Write("codebooks.ogg", bytes);

  std::string err;
  EXPECT_TRUE(LoadSound(path, err)) << err;  // the game's load: pages and headers only
  SetSoundDecodersCheckedAtLoad(true);
  err.clear();
  EXPECT_FALSE(LoadSound(path, err));
  SetSoundDecodersCheckedAtLoad(false);
  EXPECT_EQ(err.rfind(path + ": ", 0), 0u) << err;
  EXPECT_NE(err.find("decoder"), std::string::npos) << err;
}

TEST_F(WavFileTest, HeaderFaultsAreFoundAtLoadWithTheFileNamed) {
  auto noData = WavBytes(1, 16, 1, {});
  noData.resize(36);
  auto shortFmt = WavBytes(1, 16, 1, {0.1});
  // 30 bytes leave only 10 of the 16 bytes that the fmt chunk announces.
  shortFmt.resize(30);  // the fmt chunk cut off
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {{"empty", {}, "not a RIFF/WAVE file"},
                        {"nodata", noData, "no data chunk"},
                        {"shortfmt", shortFmt, "fmt chunk is too short"},
                        {"float16", WavBytes(1, 16, 3, {0.1}), "unsupported sample size of 16 bits"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    std::string path = Write(std::string(c.name) + ".wav", c.bytes);
    EXPECT_FALSE(LoadWav(path, err));
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST_F(LoopbackTest, AClipLoadedFromAFileIsDecodedWhenItFirstPlays) {
  std::vector<double> frames(size_t(kRate / 2));
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = 0.5 * std::sin(2 * kPi * 440.0 * double(i) / kRate);
  auto bytes = WavBytes(1, 16, 1, frames);
  bytes[24] = uint8_t(kRate & 0xFF), bytes[25] = uint8_t(kRate >> 8);  // 44100 Hz, not the helper's 22050
  std::string path =
      (std::filesystem::temp_directory_path() / ("sr_wav_play_" + std::to_string(getpid()) + ".wav")).string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  std::string err;
  auto clip = LoadWav(path, err);
  if (!clip) std::filesystem::remove(path);
  ASSERT_TRUE(clip) << err;
  EXPECT_FALSE(clip->samples.decoded());
  player->clip = clip;
  player->Play();
  std::filesystem::remove(path);  // what played once no longer needs its file
  EXPECT_TRUE(clip->samples.decoded());
  auto out = FrameAndRender(0.25);
  EXPECT_GT(Rms(out), 0.1);
  EXPECT_NEAR(Frequency(out), 440.0, 3.0);
}

// The output's tables are keyed by clip: a clip made where a freed one lived must not play the
// freed one's sound.
TEST_F(LoopbackTest, EachNewClipPlaysItsOwnSoundAfterOthersAreFreed) {
  // Neighbouring frequencies lie far more than the 3 Hz tolerance apart, so hearing the previous
  // clip again would fail.
  for (double hz : {440.0, 880.0, 660.0, 330.0, 550.0}) {
    SCOPED_TRACE(hz);
    player->clip = Sine(hz, 1.0);
    player->Play();
    auto out = FrameAndRender(0.25);
    EXPECT_NEAR(Frequency(out), hz, 3.0);
    player->Stop();
    // Drops the reference the player holds, so the clip can be freed and the next one may get the
    // same address.
    player->clip.reset();
  }
}

}  // namespace
}  // namespace sr
