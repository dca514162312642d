// WAV reading: RIFF/WAVE with PCM or float samples, mixed down to 16-bit mono.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/audio/audio.h"

namespace sr {

namespace {
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// One sample of `bits` at p as -1..1.
float SampleAt(const uint8_t* p, int bits, bool isFloat) {
  if (isFloat) {
    if (bits == 32) {
      float f;
      std::memcpy(&f, p, 4);
      return std::isfinite(f) ? f : 0.f;
    }
    double d;
    std::memcpy(&d, p, 8);
    return std::isfinite(d) ? float(d) : 0.f;
  }
  switch (bits) {
    case 8: return (float(p[0]) - 128.f) / 128.f;
    case 16: return float(int16_t(U16(p))) / 32768.f;
    case 24: {
      int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      return float(v) / 8388608.f;
    }
    default: return float(int32_t(U32(p))) / 2147483648.f;
  }
}
}  // namespace

std::shared_ptr<AudioClip> ParseWav(const std::vector<uint8_t>& bytes, const std::string& name,
                                    std::string& error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    error = name + ": " + why;
    return nullptr;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("not a RIFF/WAVE file");

  int format = 0, channels = 0, rate = 0, bits = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + pos;
    size_t size = U32(chunk + 4);
    size_t body = pos + 8;
    size_t avail = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) return fail("fmt chunk is too short");
      format = U16(chunk + 8);
      channels = U16(chunk + 10);
      rate = int(U32(chunk + 12));
      bits = U16(chunk + 22);
      if (format == 0xFFFE && size >= 40 && avail >= 40) format = U16(chunk + 32);  // extensible
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = std::min(size, avail);  // a truncated file keeps what it has
    }
    if (size > avail) break;
    pos = body + size + (size & 1);
  }
  if (format == 0) return fail("no fmt chunk");
  if (!data) return fail("no data chunk");
  bool isFloat = format == 3;
  if (format != 1 && format != 3) return fail("unsupported sample format " + std::to_string(format) + " (PCM or float only)");
  bool bitsOk = isFloat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!bitsOk) return fail("unsupported sample size of " + std::to_string(bits) + " bits");
  if (channels < 1 || channels > 16) return fail("bad channel count " + std::to_string(channels));
  if (rate < 1000 || rate > 384000) return fail("bad sample rate " + std::to_string(rate));

  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = rate;
  size_t bytesPerSample = size_t(bits / 8);
  size_t frameBytes = bytesPerSample * size_t(channels);
  size_t frames = dataSize / frameBytes;
  clip->samples.resize(frames);
  for (size_t i = 0; i < frames; ++i) {
    float sum = 0.f;
    for (int c = 0; c < channels; ++c) sum += SampleAt(data + i * frameBytes + size_t(c) * bytesPerSample, bits, isFloat);
    float v = std::clamp(sum / float(channels), -1.f, 1.f);
    clip->samples[i] = int16_t(std::lround(v * 32767.f));
  }
  return clip;
}

std::shared_ptr<AudioClip> LoadWav(const std::string& fullPath, std::string& error) {
  std::ifstream in(fullPath, std::ios::binary);
  if (!in) {
    error = fullPath + ": cannot open the sound file";
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseWav(bytes, fullPath, error);
}

}  // namespace sr
