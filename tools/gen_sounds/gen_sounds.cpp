// Synthesises the game's sounds and music loops into WAV files (16-bit mono, 44.1 kHz).
//   gen_sounds OUTPUT_DIR
// Everything is made from noise, filters and sine partials with fixed seeds, so a rebuild
// gives the same bytes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  double Uniform() { return double(Next() >> 11) / double(1ull << 53); }  // 0..1
  double Range(double a, double b) { return a + (b - a) * Uniform(); }
  double Noise() { return Uniform() * 2.0 - 1.0; }
};

int Samples(double seconds) { return int(std::lround(seconds * kRate)); }

// RBJ biquad: lowpass, highpass, bandpass (constant peak gain).
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  enum Kind { Low, High, Band };
  void Set(Kind k, double freq, double q) {
    freq = std::clamp(freq, 10.0, kRate * 0.45);
    double w = 2 * kPi * freq / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    double a0 = 1 + alpha;
    switch (k) {
      case Low:
        b0 = (1 - c) / 2;
        b1 = 1 - c;
        b2 = (1 - c) / 2;
        break;
      case High:
        b0 = (1 + c) / 2;
        b1 = -(1 + c);
        b2 = (1 + c) / 2;
        break;
      case Band:
        b0 = alpha;
        b1 = 0;
        b2 = -alpha;
        break;
    }
    a1 = -2 * c;
    a2 = 1 - alpha;
    b0 /= a0;
    b1 /= a0;
    b2 /= a0;
    a1 /= a0;
    a2 /= a0;
  }
  double Run(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

void Mix(Buffer& into, const Buffer& from, int at, double gain = 1.0) {
  if (at < 0) return;
  if (into.size() < from.size() + size_t(at)) into.resize(from.size() + size_t(at), 0.f);
  for (size_t i = 0; i < from.size(); ++i) into[size_t(at) + i] += float(from[i] * gain);
}

// Mixes with wrap-around so a loop's tails land at its start.
void MixLoop(Buffer& loop, const Buffer& from, int at, double gain = 1.0) {
  size_t n = loop.size();
  for (size_t i = 0; i < from.size(); ++i) loop[(size_t(at) + i) % n] += float(from[i] * gain);
}

void Normalize(Buffer& b, double peak) {
  float m = 0.f;
  for (float v : b) m = std::max(m, std::fabs(v));
  if (m <= 0.f) return;
  for (float& v : b) v = float(v * peak / m);
}

// Gentle saturation: lifts the body of transient-heavy sounds without hard clipping.
void Drive(Buffer& b, double amount) {
  Normalize(b, 1.0);
  double k = std::tanh(amount);
  for (float& v : b) v = float(std::tanh(amount * v) / k);
}

// Short linear fades so that nothing starts or ends with a click.
void Fade(Buffer& b, double inSec, double outSec) {
  int in = std::min<int>(Samples(inSec), int(b.size())), out = std::min<int>(Samples(outSec), int(b.size()));
  for (int i = 0; i < in; ++i) b[size_t(i)] *= float(i) / float(in);
  for (int i = 0; i < out; ++i) b[b.size() - 1 - size_t(i)] *= float(i) / float(out);
}

// A decaying sine partial, optionally with a pitch glide (ratio per second) and an attack.
Buffer Partial(double freq, double amp, double decay, double seconds, double attack = 0.001, double glide = 1.0,
               double phase = 0.0) {
  Buffer b(size_t(Samples(seconds)));
  double ph = phase;
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    double f = freq * std::pow(glide, t);
    ph += 2 * kPi * f / kRate;
    double env = std::exp(-t / decay) * std::min(1.0, t / attack);
    b[i] = float(amp * env * std::sin(ph));
  }
  return b;
}

// Filtered noise with an exponential envelope.
Buffer NoiseBurst(Rng& rng, Biquad::Kind kind, double freq, double q, double decay, double seconds,
                  double attack = 0.001, double amp = 1.0) {
  Biquad f;
  f.Set(kind, freq, q);
  Buffer b(size_t(Samples(seconds)));
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    double env = std::exp(-t / decay) * std::min(1.0, t / attack);
    b[i] = float(amp * env * f.Run(rng.Noise()));
  }
  return b;
}

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A struck-glass tinkle: a few inharmonic partials high up.
Buffer Tinkle(Rng& rng, double base, double amp, double decayScale) {
  Buffer out;
  const double ratios[] = {1.0, 2.32, 4.25, 6.63};
  for (double r : ratios) {
    double f = base * r * rng.Range(0.98, 1.02);
    if (f > 16000) continue;
    Mix(out, Partial(f, amp / r, rng.Range(0.03, 0.12) * decayScale, 0.6 * decayScale, 0.0005, 1.0, rng.Range(0, 6.28)),
        0);
  }
  return out;
}

// Glass shatter. Under gravity the pieces fall and tinkle on the floor; without it the
// cloud of shards rings longer and drifts off, with no impacts after the break.
Buffer Glass(uint64_t seed, bool gravity) {
  Rng rng(seed);
  Buffer out(size_t(Samples(gravity ? 1.4 : 2.0)), 0.f);
  // The crack: bright noise burst.
  Mix(out, NoiseBurst(rng, Biquad::High, gravity ? 2500 : 3500, 0.7, gravity ? 0.045 : 0.08, 0.5, 0.0008, 1.0), 0);
  Mix(out, NoiseBurst(rng, Biquad::Band, rng.Range(5000, 7500), 1.2, 0.12, 0.6, 0.002, 0.6), Samples(0.004));
  // The ring of many shards.
  int shards = gravity ? 26 : 40;
  for (int i = 0; i < shards; ++i) {
    double onset = rng.Range(0.0, gravity ? 0.06 : 0.15);
    double base = rng.Range(1800, 7000);
    Mix(out, Tinkle(rng, base, rng.Range(0.08, 0.22), gravity ? 1.0 : 2.6), Samples(onset));
  }
  if (gravity) {
    // Pieces hitting the floor: a cluster of ticks, thinning out.
    for (int i = 0; i < 22; ++i) {
      double t = 0.22 + 0.9 * std::pow(rng.Uniform(), 1.7);
      double amp = 0.25 * std::exp(-(t - 0.22) * 2.2) * rng.Range(0.5, 1.0);
      Mix(out, Tinkle(rng, rng.Range(2500, 8000), amp, 0.5), Samples(t));
      Mix(out, NoiseBurst(rng, Biquad::High, 4000, 0.8, 0.006, 0.04, 0.0005, amp * 1.4), Samples(t));
    }
  } else {
    // An airy sigh of the cloud spreading out.
    Buffer air(size_t(Samples(1.8)));
    Biquad f;
    for (size_t i = 0; i < air.size(); ++i) {
      double t = double(i) / kRate;
      if (i % 64 == 0) f.Set(Biquad::Band, 6000 - 2500 * t, 2.0);
      double env = std::sin(std::min(1.0, t / 1.8) * kPi) * 0.22;
      air[i] = float(env * f.Run(rng.Noise()));
    }
    Mix(out, air, Samples(0.02));
  }
  out.resize(size_t(Samples(gravity ? 1.4 : 2.0)));
  Drive(out, 2.5);
  Normalize(out, 0.89);
  Fade(out, 0.0005, 0.08);
  return out;
}

Buffer Hit() {
  Rng rng(11);
  Buffer out;
  Mix(out, Partial(95, 1.0, 0.16, 0.5, 0.002, 0.35), 0);  // thump sliding down
  Mix(out, NoiseBurst(rng, Biquad::Low, 900, 0.7, 0.05, 0.3, 0.001, 0.9), 0);
  Mix(out, NoiseBurst(rng, Biquad::Band, 2200, 1.5, 0.02, 0.15, 0.0005, 0.5), 0);
  Normalize(out, 0.9);
  Fade(out, 0.0005, 0.05);
  return out;
}

Buffer Click() {
  Rng rng(12);
  Buffer out;
  Mix(out, Partial(1900, 0.8, 0.012, 0.08, 0.0003), 0);
  Mix(out, Partial(3100, 0.3, 0.006, 0.08, 0.0003), 0);
  Mix(out, NoiseBurst(rng, Biquad::High, 5000, 0.7, 0.003, 0.03, 0.0002, 0.5), 0);
  Normalize(out, 0.7);
  Fade(out, 0.0002, 0.01);
  return out;
}

// A mellow organ-like note: a few harmonics with a soft attack and release.
Buffer Tone(double freq, double seconds, double amp, double attack = 0.01, double release = 0.15, double vibrato = 0.0,
            int harmonics = 4) {
  Buffer b(size_t(Samples(seconds + release)));
  double ph = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    double f = freq * (1.0 + vibrato * std::sin(2 * kPi * 5.5 * t));
    ph += 2 * kPi * f / kRate;
    double env = std::min(1.0, t / attack);
    if (t > seconds) env *= std::exp(-(t - seconds) / (release / 4));
    double s = 0;
    for (int h = 1; h <= harmonics; ++h) s += std::sin(ph * h) / (h * h);
    b[i] = float(amp * env * s);
  }
  return b;
}

// A bell: inharmonic partials with long decays.
Buffer Bell(double freq, double amp, double decay) {
  Buffer out;
  const double ratios[] = {1.0, 2.0, 2.76, 4.07, 5.4};
  const double gains[] = {1.0, 0.5, 0.35, 0.2, 0.1};
  for (int i = 0; i < 5; ++i)
    Mix(out, Partial(freq * ratios[i], amp * gains[i], decay / (1 + i * 0.6), decay * 5, 0.001), 0);
  return out;
}

Buffer GameOver() {
  Buffer out;
  const int notes[] = {67, 64, 60, 55};
  for (int i = 0; i < 4; ++i)
    Mix(out, Tone(NoteHz(notes[i]), i == 3 ? 0.9 : 0.28, 0.5, 0.01, 0.3, i == 3 ? 0.006 : 0.0, 5), Samples(0.32 * i));
  Mix(out, Partial(NoteHz(43), 0.4, 0.5, 1.6, 0.02), Samples(0.96));
  Normalize(out, 0.85);
  Fade(out, 0.001, 0.2);
  return out;
}

Buffer Pickup() {
  Buffer out;
  const int notes[] = {76, 81, 88};
  for (int i = 0; i < 3; ++i) Mix(out, Bell(NoteHz(notes[i]), 0.5, 0.12), Samples(0.06 * i));
  Normalize(out, 0.8);
  out.resize(size_t(Samples(0.7)));
  Fade(out, 0.0005, 0.15);
  return out;
}

Buffer JingleWin() {
  Buffer out;
  const int notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) {
    Mix(out, Tone(NoteHz(notes[i]), 0.14, 0.35, 0.005, 0.2), Samples(0.13 * i));
    Mix(out, Bell(NoteHz(notes[i] + 12), 0.12, 0.15), Samples(0.13 * i));
  }
  // The final chord, held.
  for (int n : {72, 76, 79, 84}) Mix(out, Tone(NoteHz(n), 0.9, 0.22, 0.02, 0.6, 0.004), Samples(0.55));
  Mix(out, Tone(NoteHz(48), 0.9, 0.3, 0.02, 0.6), Samples(0.55));
  Normalize(out, 0.85);
  Fade(out, 0.001, 0.3);
  return out;
}

Buffer JingleLose() {
  Buffer out;
  const int notes[] = {64, 63, 62, 61};
  for (int i = 0; i < 4; ++i)
    Mix(out, Tone(NoteHz(notes[i]), i == 3 ? 0.85 : 0.3, 0.45, 0.02, 0.25, i == 3 ? 0.012 : 0.003, 6),
        Samples(0.36 * i));
  Mix(out, Tone(NoteHz(37), 0.85, 0.3, 0.03, 0.3), Samples(1.08));
  Normalize(out, 0.85);
  Fade(out, 0.001, 0.25);
  return out;
}

Buffer BoxBreak() {
  Rng rng(14);
  Buffer out;
  Mix(out, Partial(120, 0.8, 0.09, 0.4, 0.002, 0.5), 0);
  for (int i = 0; i < 7; ++i) {
    double t = i == 0 ? 0.0 : rng.Range(0.0, 0.25);
    Mix(out,
        NoiseBurst(rng, Biquad::Band, rng.Range(500, 1600), 3.0, rng.Range(0.01, 0.04), 0.2, 0.0005,
                   rng.Range(0.6, 1.4)),
        Samples(t));
  }
  // Splinters rattling down.
  for (int i = 0; i < 10; ++i)
    Mix(out, NoiseBurst(rng, Biquad::Band, rng.Range(1500, 3500), 4.0, 0.008, 0.05, 0.0005, rng.Range(0.2, 0.5)),
        Samples(rng.Range(0.2, 0.6)));
  Drive(out, 2.0);
  Normalize(out, 0.9);
  Fade(out, 0.0005, 0.05);
  return out;
}

Buffer Whoosh() {
  Rng rng(15);
  Buffer out(size_t(Samples(0.7)));
  Biquad f;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / kRate, u = t / 0.7;
    if (i % 32 == 0) f.Set(Biquad::Band, 300 + 2500 * std::sin(u * kPi), 1.5);
    double env = std::pow(std::sin(u * kPi), 2.0);
    out[i] = float(env * f.Run(rng.Noise()));
  }
  Normalize(out, 0.8);
  Fade(out, 0.005, 0.02);
  return out;
}

// A plucked rope twang (Karplus-Strong) over a short creak.
Buffer Rope() {
  Rng rng(16);
  int period = int(kRate / 98.0);
  std::vector<float> line(static_cast<size_t>(period), 0.f);
  for (float& v : line) v = float(rng.Noise());
  // No DC in the excitation: the string would otherwise ring around an offset.
  float mean = 0.f;
  for (float v : line) mean += v / float(line.size());
  for (float& v : line) v -= mean;
  Buffer out(size_t(Samples(1.0)));
  size_t idx = 0;
  float last = 0.f;
  for (size_t i = 0; i < out.size(); ++i) {
    float cur = line[idx];
    float next = 0.996f * 0.5f * (cur + last);
    last = cur;
    line[idx] = next;
    idx = (idx + 1) % line.size();
    out[i] = cur;
  }
  Buffer creak;
  for (int i = 0; i < 18; ++i)
    Mix(creak, NoiseBurst(rng, Biquad::Band, 700 + i * 15, 8.0, 0.004, 0.02, 0.0005, 0.6), Samples(0.012 * i));
  Mix(out, creak, 0, 0.5);
  Normalize(out, 0.8);
  Fade(out, 0.001, 0.2);
  return out;
}

// ---- music

Buffer Pad(const std::vector<int>& chord, double seconds, double amp) {
  Buffer out(size_t(Samples(seconds + 1.2)), 0.f);
  for (int n : chord)
    for (double detune : {-0.004, 0.0, 0.004}) {
      double f = NoteHz(n) * (1 + detune);
      double ph = detune * 1000;
      for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        double env = std::min(1.0, t / 0.6) * (t > seconds ? std::exp(-(t - seconds) / 0.35) : 1.0);
        ph += 2 * kPi * f / kRate;
        out[i] += float(amp * env * (std::sin(ph) + 0.2 * std::sin(2 * ph)) / 3.0);
      }
    }
  return out;
}

Buffer Pluck(double freq, double amp, double decay) {
  Buffer out;
  Mix(out, Partial(freq, amp, decay, decay * 6, 0.002), 0);
  Mix(out, Partial(freq * 2, amp * 0.35, decay * 0.5, decay * 3, 0.002), 0);
  Mix(out, Partial(freq * 3, amp * 0.12, decay * 0.3, decay * 2, 0.002), 0);
  return out;
}

Buffer MusicCalm() {
  // 75 beats a minute, 4 bars of 4: 12.8 s.
  const double beat = 0.8;
  Buffer loop(size_t(Samples(16 * beat)), 0.f);
  const std::vector<std::vector<int>> chords = {{60, 64, 67, 71}, {57, 60, 64, 67}, {53, 57, 60, 64}, {55, 59, 62, 67}};
  const int bass[] = {36, 33, 29, 31};
  for (int bar = 0; bar < 4; ++bar) {
    int at = Samples(bar * 4 * beat);
    MixLoop(loop, Pad(chords[size_t(bar)], 4 * beat, 0.16), at);
    MixLoop(loop, Pluck(NoteHz(bass[bar]), 0.35, 0.5), at);
    MixLoop(loop, Pluck(NoteHz(bass[bar]), 0.2, 0.4), at + Samples(2.5 * beat));
    // A soft arpeggio in eighths, up and down the chord.
    const int order[] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int e = 0; e < 8; ++e) {
      int note = chords[size_t(bar)][size_t(order[e])] + 12;
      MixLoop(loop, Pluck(NoteHz(note), e % 2 ? 0.07 : 0.1, 0.25), at + Samples(e * beat / 2));
    }
  }
  // A slow bell melody over the chords: (beat, midi note, beats held).
  const double melody[][3] = {{0, 76, 1.5}, {1.5, 79, 0.5}, {2, 83, 2},  {4, 81, 1},  {5, 79, 1},  {6, 76, 2},
                              {8, 77, 1.5}, {9.5, 76, 0.5}, {10, 72, 2}, {12, 74, 1}, {13, 79, 1}, {14, 74, 2}};
  for (auto& m : melody) {
    MixLoop(loop, Bell(NoteHz(int(m[1])), 0.12, 0.35 * m[2]), Samples(m[0] * beat));
    MixLoop(loop, Tone(NoteHz(int(m[1])), m[2] * beat * 0.9, 0.05, 0.05, 0.4, 0.004, 2), Samples(m[0] * beat));
  }
  Normalize(loop, 0.7);
  return loop;
}

Buffer MusicTense() {
  // 128 beats a minute, 8 bars of 4: 15 s.
  const double beat = 60.0 / 128.0;
  Rng rng(21);
  Buffer loop(size_t(Samples(32 * beat)), 0.f);
  const int roots[] = {45, 41, 38, 40};  // A, F, D, E
  const std::vector<std::vector<int>> stabs = {{69, 72, 76}, {65, 69, 72}, {62, 65, 69}, {64, 68, 71}};
  for (int bar = 0; bar < 8; ++bar) {
    int chord = (bar / 2) % 4;
    int at = Samples(bar * 4 * beat);
    for (int e = 0; e < 8; ++e) {
      int t = at + Samples(e * beat / 2);
      // Driving bass: a filtered saw in eighths, octave jumps on the offbeat.
      double f = NoteHz(roots[chord] + (e % 2 ? 12 : 0));
      Buffer b(size_t(Samples(beat / 2)));
      Biquad lp;
      lp.Set(Biquad::Low, 700, 1.2);
      double ph = 0;
      for (size_t i = 0; i < b.size(); ++i) {
        double tt = double(i) / kRate;
        ph += f / kRate;
        double saw = 2 * (ph - std::floor(ph)) - 1;
        b[i] = float(0.3 * std::exp(-tt / 0.12) * std::min(1.0, tt / 0.003) * lp.Run(saw));
      }
      MixLoop(loop, b, t);
      // Hat on the offbeats.
      if (e % 2) MixLoop(loop, NoiseBurst(rng, Biquad::High, 8000, 0.7, 0.02, 0.08, 0.0005, 0.12), t);
    }
    for (int k = 0; k < 4; ++k) {
      int t = at + Samples(k * beat);
      MixLoop(loop, Partial(110, 0.55, 0.07, 0.3, 0.001, 0.3), t);                                     // kick
      if (k % 2) MixLoop(loop, NoiseBurst(rng, Biquad::Band, 1800, 0.8, 0.06, 0.25, 0.001, 0.25), t);  // snare
    }
    // Stabs on beat 1 and the "and" of 2.
    for (double pos : {0.0, 1.5})
      for (int n : stabs[size_t(chord)]) MixLoop(loop, Pluck(NoteHz(n), 0.08, 0.18), at + Samples(pos * beat));
    // A high pulse that rises every other bar, for urgency.
    if (bar % 2) MixLoop(loop, Tone(NoteHz(stabs[size_t(chord)][2] + 12), 4 * beat, 0.035, 1.2, 0.2, 0.003, 3), at);
    // A sixteenth-note arpeggio lead in the second half of the loop.
    if (bar >= 4)
      for (int k = 0; k < 16; ++k) {
        int n = stabs[size_t(chord)][size_t(k % 3)] + 12 * (1 + (k / 3) % 2);
        MixLoop(loop, Pluck(NoteHz(n), k % 4 == 0 ? 0.06 : 0.04, 0.08), at + Samples(k * beat / 4));
      }
  }
  Normalize(loop, 0.7);
  return loop;
}

// A second box: a metal crate's panels buckling and ringing, bolts skittering.
Buffer BoxBreakMetal() {
  Rng rng(17);
  Buffer out;
  Mix(out, Partial(85, 0.9, 0.12, 0.5, 0.002, 0.6), 0);
  Mix(out, NoiseBurst(rng, Biquad::Low, 1200, 0.8, 0.04, 0.3, 0.0005, 0.8), 0);
  // Panel modes: inharmonic, long, slightly detuned pairs that beat.
  const double modes[] = {310, 497, 733, 1190, 1660, 2410};
  for (double m : modes)
    for (double dt : {1.0, 1.007})
      Mix(out, Partial(m * dt * rng.Range(0.97, 1.03), 0.16, rng.Range(0.15, 0.45), 1.2, 0.001),
          Samples(rng.Range(0, 0.01)));
  for (int i = 0; i < 8; ++i) {
    double t = 0.15 + rng.Range(0.0, 0.5);
    Mix(out, Partial(rng.Range(2800, 5200), 0.18, 0.03, 0.15, 0.0005), Samples(t));
    Mix(out, NoiseBurst(rng, Biquad::High, 3000, 0.8, 0.004, 0.03, 0.0005, 0.3), Samples(t));
  }
  Drive(out, 1.6);
  Normalize(out, 0.9);
  out.resize(size_t(Samples(1.1)));
  Fade(out, 0.0005, 0.15);
  return out;
}

// A breakable box in another take: the crack and splinters of a different grain.
Buffer BoxBreakVariant(uint64_t seed) {
  Rng rng(seed);
  Buffer out;
  Mix(out, Partial(rng.Range(100, 140), 0.8, 0.08, 0.4, 0.002, 0.5), 0);
  for (int i = 0; i < 9; ++i)
    Mix(out,
        NoiseBurst(rng, Biquad::Band, rng.Range(400, 1900), 3.0, rng.Range(0.008, 0.04), 0.2, 0.0005,
                   rng.Range(0.5, 1.3)),
        Samples(i == 0 ? 0.0 : rng.Range(0.0, 0.3)));
  for (int i = 0; i < 12; ++i)
    Mix(out, NoiseBurst(rng, Biquad::Band, rng.Range(1400, 3800), 4.0, 0.007, 0.05, 0.0005, rng.Range(0.2, 0.5)),
        Samples(rng.Range(0.2, 0.7)));
  Drive(out, 2.0);
  Normalize(out, 0.9);
  Fade(out, 0.0005, 0.05);
  return out;
}

// The camera rolling: a long low swell that turns with a slow band sweep.
Buffer Roll() {
  Rng rng(18);
  const double len = 1.6;
  Buffer out(size_t(Samples(len)));
  Biquad f, g;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / kRate, u = t / len;
    if (i % 32 == 0) {
      f.Set(Biquad::Band, 180 + 900 * u, 2.5);
      g.Set(Biquad::Band, 1400 - 700 * u, 4.0);
    }
    double env = std::pow(std::sin(u * kPi), 1.5);
    double n = rng.Noise();
    out[i] = float(env * (f.Run(n) + 0.4 * g.Run(n)) + env * 0.25 * std::sin(2 * kPi * (55 + 20 * u) * t));
  }
  Normalize(out, 0.75);
  Fade(out, 0.01, 0.05);
  return out;
}

// A push: a soft shove of air and a muffled knock on the body pushed.
Buffer Push() {
  Rng rng(19);
  Buffer out(size_t(Samples(0.5)));
  Biquad f;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / kRate, u = t / 0.5;
    if (i % 32 == 0) f.Set(Biquad::Band, 900 - 600 * u, 1.2);
    out[i] = float(std::exp(-t / 0.12) * std::min(1.0, t / 0.01) * f.Run(rng.Noise()));
  }
  Mix(out, Partial(140, 0.9, 0.06, 0.3, 0.002, 0.6), 0);
  Mix(out, NoiseBurst(rng, Biquad::Low, 600, 0.7, 0.03, 0.15, 0.001, 0.6), 0);
  Normalize(out, 0.85);
  Fade(out, 0.0005, 0.05);
  return out;
}

// Menu clicks other than the plain one: back (lower, two ticks) and a toggle (a bright blip).
Buffer ClickBack() {
  Rng rng(13);
  Buffer out;
  Mix(out, Partial(1300, 0.7, 0.012, 0.08, 0.0003), 0);
  Mix(out, Partial(950, 0.6, 0.014, 0.08, 0.0003), Samples(0.045));
  Mix(out, NoiseBurst(rng, Biquad::High, 4000, 0.7, 0.003, 0.03, 0.0002, 0.4), 0);
  Normalize(out, 0.7);
  Fade(out, 0.0002, 0.01);
  return out;
}

Buffer ClickToggle() {
  Buffer out;
  Mix(out, Partial(2400, 0.6, 0.02, 0.1, 0.0005, 1.6), 0);
  Mix(out, Partial(3600, 0.2, 0.01, 0.08, 0.0005), 0);
  Normalize(out, 0.65);
  Fade(out, 0.0003, 0.02);
  return out;
}

// A menu page sliding across: a short airy swish that rises and falls with the 1/3 s slide.
Buffer PageSlide() {
  Rng rng(20);
  const double len = 0.36;
  Buffer out(size_t(Samples(len)));
  Biquad f;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / kRate, u = t / len;
    if (i % 16 == 0) f.Set(Biquad::Band, 1800 + 3500 * u, 1.4);
    out[i] = float(std::pow(std::sin(u * kPi), 2.0) * f.Run(rng.Noise()));
  }
  Normalize(out, 0.6);
  Fade(out, 0.003, 0.02);
  return out;
}

// ---- one loop per course: each its own tempo, key, mode and arrangement, from one recipe.

struct CourseTune {
  int bpm;
  int root;  // midi note of the key's tonic in the bass octave
  bool minor;
  int drums;  // 0: none, 1: kick and hats, 2: full kit, 3: full kit with sixteenth hats
  uint64_t seed;
};

// Tutorial first (00), then course 01 onwards: calmer and slower at the start, faster and
// busier as courses get harder.
const CourseTune kTunes[] = {
    {84, 43, false, 0, 300},  {96, 45, true, 1, 301},   {104, 41, false, 1, 302}, {110, 38, true, 2, 303},
    {116, 40, false, 2, 304}, {120, 42, true, 2, 305},  {124, 36, false, 2, 306}, {128, 44, true, 3, 307},
    {132, 39, true, 3, 308},  {136, 46, false, 3, 309}, {140, 37, true, 3, 310},  {146, 41, true, 3, 311},
    {152, 43, true, 3, 312},
};

Buffer MusicCourse(const CourseTune& tune) {
  const double beat = 60.0 / tune.bpm;
  const int bars = 8;
  Rng rng(tune.seed);
  Buffer loop(size_t(Samples(bars * 4 * beat)), 0.f);
  const int major[] = {0, 2, 4, 5, 7, 9, 11}, minorScale[] = {0, 2, 3, 5, 7, 8, 10};
  const int* scale = tune.minor ? minorScale : major;
  auto degree = [&](int d) { return tune.root + 12 * (d / 7) + scale[d % 7]; };
  // Progressions in scale degrees, one chord per bar pair or per bar.
  const int progressions[][4] = {{0, 5, 3, 4}, {0, 3, 5, 4}, {0, 4, 5, 3}, {5, 3, 0, 4}, {0, 6, 5, 4}};
  const int* prog = progressions[tune.seed % 5];
  const bool chordPerBar = tune.bpm < 115;
  for (int bar = 0; bar < bars; ++bar) {
    int deg = prog[chordPerBar ? bar % 4 : (bar / 2) % 4];
    std::vector<int> chord = {degree(deg + 14), degree(deg + 16), degree(deg + 18)};
    int at = Samples(bar * 4 * beat);
    if (chordPerBar || bar % 2 == 0) MixLoop(loop, Pad(chord, (chordPerBar ? 4 : 8) * beat, 0.11), at);
    // Bass: on the beats for slow tunes, driving eighths for fast ones.
    int steps = tune.bpm < 115 ? 4 : 8;
    for (int e = 0; e < steps; ++e) {
      int note = degree(deg) + (steps == 8 && e % 2 ? 12 : 0);
      MixLoop(loop, Pluck(NoteHz(note), e == 0 ? 0.32 : 0.22, steps == 8 ? 0.12 : 0.3),
              at + Samples(e * 4 * beat / steps));
    }
    // Arpeggio in eighths or sixteenths, its pattern fixed per tune.
    int arpSteps = tune.drums >= 3 ? 16 : 8;
    for (int k = 0; k < arpSteps; ++k) {
      int n = chord[size_t((k + int(tune.seed)) % 3)] + 12 * ((k / 3) % 2);
      MixLoop(loop, Pluck(NoteHz(n), k % 4 == 0 ? 0.06 : 0.04, arpSteps == 16 ? 0.07 : 0.14),
              at + Samples(k * 4 * beat / arpSteps));
    }
    // Drums.
    for (int k = 0; k < 4 && tune.drums > 0; ++k) {
      int t = at + Samples(k * beat);
      if (tune.drums >= 2 || k % 2 == 0) MixLoop(loop, Partial(105, 0.5, 0.07, 0.3, 0.001, 0.3), t);
      if (tune.drums >= 2 && k % 2) MixLoop(loop, NoiseBurst(rng, Biquad::Band, 1900, 0.8, 0.06, 0.25, 0.001, 0.22), t);
      int hats = tune.drums >= 3 ? 4 : 2;
      for (int hsub = 0; hsub < hats; ++hsub)
        if (hats == 4 || hsub == 1)
          MixLoop(loop, NoiseBurst(rng, Biquad::High, 8000, 0.7, 0.015, 0.06, 0.0005, hsub % 2 ? 0.1 : 0.06),
                  t + Samples(hsub * beat / hats));
    }
  }
  // A melody over the second half, walked on the scale in steps and small leaps.
  int pos = 7 * 2 + 7;  // two octaves above the bass, on the tonic
  for (int step = 0; step < bars * 2; ++step) {
    if (step < bars) continue;  // the first half breathes
    double start = step * 2 * beat;
    int move = int(rng.Range(-2.99, 3.0));
    pos = std::clamp(pos + move, 7 * 2 + 2, 7 * 4);
    double held = rng.Uniform() < 0.3 ? 1.0 : 2.0;
    for (double sub = 0; sub < 2.0; sub += held) {
      MixLoop(loop, Bell(NoteHz(degree(pos)), 0.08, 0.25 * held), Samples(start + sub * beat));
      MixLoop(loop, Tone(NoteHz(degree(pos)), held * beat * 0.85, 0.04, 0.03, 0.25, 0.004, 2),
              Samples(start + sub * beat));
      if (held == 1.0) pos = std::clamp(pos + (rng.Uniform() < 0.5 ? 1 : -1), 7 * 2 + 2, 7 * 4);
    }
  }
  Normalize(loop, 0.7);
  return loop;
}

bool WriteWav(const std::string& path, const Buffer& b) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto u32 = [&](uint32_t v) {
    uint8_t x[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(x, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    uint8_t x[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(x, 1, 2, f);
  };
  uint32_t dataBytes = uint32_t(b.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  std::vector<int16_t> pcm(b.size());
  for (size_t i = 0; i < b.size(); ++i) pcm[i] = int16_t(std::lround(std::clamp(b[i], -1.f, 1.f) * 32767.f));
  for (int16_t s : pcm) u16(uint16_t(s));
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_sounds OUTPUT_DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  struct Item {
    const char* name;
    std::function<Buffer()> make;
  };
  const std::vector<Item> items = {
      {"glass_1", [] { return Glass(1, true); }},
      {"glass_2", [] { return Glass(2, true); }},
      {"glass_3", [] { return Glass(3, true); }},
      {"glass_4", [] { return Glass(4, true); }},
      {"glass_float_1", [] { return Glass(101, false); }},
      {"glass_float_2", [] { return Glass(102, false); }},
      {"glass_float_3", [] { return Glass(103, false); }},
      {"hit", Hit},
      {"click", Click},
      {"game_over", GameOver},
      {"pickup", Pickup},
      {"jingle_win", JingleWin},
      {"jingle_lose", JingleLose},
      {"box_break", BoxBreak},
      {"whoosh", Whoosh},
      {"rope", Rope},
      {"music_calm", MusicCalm},
      {"music_tense", MusicTense},
      {"glass_5", [] { return Glass(5, true); }},
      {"glass_6", [] { return Glass(6, true); }},
      {"glass_float_4", [] { return Glass(104, false); }},
      {"box_break_2", [] { return BoxBreakVariant(22); }},
      {"box_break_metal", BoxBreakMetal},
      {"roll", Roll},
      {"push", Push},
      {"click_back", ClickBack},
      {"click_toggle", ClickToggle},
      {"page_slide", PageSlide},
  };
  std::vector<Item> all = items;
  std::vector<std::string> names;
  for (size_t i = 0; i < sizeof kTunes / sizeof kTunes[0]; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "music_course_%02zu", i);
    names.push_back(name);
  }
  for (size_t i = 0; i < names.size(); ++i) all.push_back({names[i].c_str(), [i] { return MusicCourse(kTunes[i]); }});
  // The loops take most of the time: make the files on a few threads.
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < all.size();) {
      std::string path = dir + "/" + all[i].name + ".wav";
      if (!WriteWav(path, all[i].make())) {
        std::fprintf(stderr, "gen_sounds: cannot write %s\n", path.c_str());
        failed = true;
      }
    }
  };
  std::vector<std::thread> threads;
  try {
    for (int t = 0; t < 4; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No threads to be had (the browser build's tools run under node without them): the
    // calling thread takes what is left.
  }
  work();
  for (auto& t : threads) t.join();
  return failed ? 1 : 0;
}
