// What a sound costs to load and to play for the first time: reading a file's header (all a
// scene load pays), decoding it on first use (what a first play pays on a sound device), and
// the general mixing path that stereo and other sample sizes take, on the longest music file
// (Ogg Vorbis, as the game ships it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/audio/audio.h"

using namespace sr;

namespace {
const std::string kMusic = std::string(SR_GENERATED_ASSET_DIR) + "/sounds/music_course_00.ogg";

std::shared_ptr<AudioClip> Load(benchmark::State& state) {
  std::string err;
  auto clip = LoadSound(kMusic, err);
  if (!clip) state.SkipWithError(err.c_str());
  return clip;
}

void HeaderOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto clip = Load(state);
    if (!clip) return;
    benchmark::DoNotOptimize(clip->length());
  }
}
BENCHMARK(HeaderOnly)->Unit(benchmark::kMicrosecond);

void HeaderAndFirstUse(benchmark::State& state) {
  for (auto _ : state) {
    auto clip = Load(state);
    if (!clip) return;
    benchmark::DoNotOptimize(clip->samples.vector().data());
  }
}
BENCHMARK(HeaderAndFirstUse)->Unit(benchmark::kMicrosecond);

// The same number of samples as two channels, so that every one goes through the mixer.
void StereoFromMemory(benchmark::State& state) {
  auto mono = Load(state);
  if (!mono) return;
  const auto& s = mono->samples.vector();
  std::vector<uint8_t> b = {'R',  'I',  'F', 'F', 0, 0, 0,  0, 'W', 'A', 'V',  'E',  'f', 'm',
                            't',  ' ',  16,  0,   0, 0, 1,  0, 2,   0,   0x44, 0xAC, 0,   0,
                            0x10, 0xB1, 2,   0,   4, 0, 16, 0, 'd', 'a', 't',  'a'};
  uint32_t size = uint32_t(s.size() / 2 * 4);
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(size >> (8 * k)));
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    for (size_t j = i; j < i + 2; ++j) b.push_back(uint8_t(uint16_t(s[j]))), b.push_back(uint8_t(uint16_t(s[j]) >> 8));
  for (auto _ : state) {
    std::string err;
    auto clip = ParseWav(b, "stereo", err);
    benchmark::DoNotOptimize(clip->samples.vector().data());
  }
}
BENCHMARK(StereoFromMemory)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
