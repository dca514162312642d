// Sound files: RIFF/WAVE with PCM or float samples, and Ogg Vorbis, mixed down to 16-bit mono.
// A file's header is read when it loads and its samples when they are first used.
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/audio/audio.h"
#include "platform/services/quote.h"
#include "platform/services/log.h"

namespace sr {

namespace {
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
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

// What a WAV header says about its samples.
struct Layout {
  int channels = 0, rate = 0, bits = 0;
  bool isFloat = false;
  size_t dataAt = 0, dataSize = 0;  // the data chunk's body within the file
  size_t frameBytes() const { return size_t(bits / 8) * size_t(channels); }
  size_t frames() const { return dataSize / frameBytes(); }
};

// Reads `n` bytes at `at` into `out`; false when the source has fewer.
using ReadAt = std::function<bool(size_t at, size_t n, uint8_t* out)>;

// Walks the chunks of a file of `total` bytes. Only chunk headers and the fmt chunk are read,
// so the data chunk, however long, costs nothing here.
bool ReadLayout(size_t total, const ReadAt& read, const std::string& name, Layout& out, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = name + ": " + why;
    return false;
  };
  uint8_t head[12];
  if (total < 12 || !read(0, 12, head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return fail("not a RIFF/WAVE file");

  int format = 0;
  bool haveData = false;
  size_t pos = 12;
  while (pos + 8 <= total) {
    uint8_t chunk[8];
    if (!read(pos, 8, chunk)) break;
    size_t size = U32(chunk + 4);
    size_t body = pos + 8;
    size_t avail = total - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) return fail("fmt chunk is too short");
      uint8_t fmt[40];
      bool extensible = size >= 40 && avail >= 40;
      if (!read(body, extensible ? 40 : 16, fmt)) return fail("fmt chunk is too short");
      format = U16(fmt);
      out.channels = U16(fmt + 2);
      out.rate = int(U32(fmt + 4));
      out.bits = U16(fmt + 14);
      if (format == 0xFFFE && extensible) format = U16(fmt + 24);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      haveData = true;
      out.dataAt = body;
      out.dataSize = std::min(size, avail);  // a truncated file keeps what it has
    }
    if (size > avail) break;
    pos = body + size + (size & 1);
  }
  if (format == 0) return fail("no fmt chunk");
  if (!haveData) return fail("no data chunk");
  out.isFloat = format == 3;
  if (format != 1 && format != 3)
    return fail("unsupported sample format " + std::to_string(format) + " (PCM or float only)");
  bool bitsOk = out.isFloat ? (out.bits == 32 || out.bits == 64)
                            : (out.bits == 8 || out.bits == 16 || out.bits == 24 || out.bits == 32);
  if (!bitsOk) return fail("unsupported sample size of " + std::to_string(out.bits) + " bits");
  if (out.channels < 1 || out.channels > 16) return fail("bad channel count " + std::to_string(out.channels));
  if (out.rate < 1000 || out.rate > 384000) return fail("bad sample rate " + std::to_string(out.rate));
  return true;
}

int16_t ToSixteenBit(float v) { return int16_t(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f)); }

// Mono 16-bit files (every sound the game ships) map each sample value to one result, so a
// table of all 65536 replaces the per-sample rounding; a first play of the music stays short.
const std::vector<int16_t>& MonoSixteenBitTable() {
  static const std::vector<int16_t> table = [] {
    std::vector<int16_t> t(65536);
    for (int i = 0; i < 65536; ++i) t[size_t(i)] = ToSixteenBit(float(int16_t(uint16_t(i))) / 32768.f);
    return t;
  }();
  return table;
}

// Mixes `frames` frames of the data chunk at `data` down to mono into `out`.
void DecodeFrames(const uint8_t* data, size_t frames, const Layout& l, std::vector<int16_t>& out) {
  size_t bytesPerSample = size_t(l.bits / 8);
  size_t frameBytes = l.frameBytes();
  out.resize(frames);
  if (l.channels == 1 && l.bits == 16 && !l.isFloat) {
    const std::vector<int16_t>& table = MonoSixteenBitTable();
    for (size_t i = 0; i < frames; ++i) out[i] = table[U16(data + 2 * i)];
    return;
  }
  for (size_t i = 0; i < frames; ++i) {
    float sum = 0.f;
    for (int c = 0; c < l.channels; ++c)
      sum += SampleAt(data + i * frameBytes + size_t(c) * bytesPerSample, l.bits, l.isFloat);
    out[i] = ToSixteenBit(sum / float(l.channels));
  }
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

struct ClipSamples::Source {
  std::string path;
  Layout layout;
  bool vorbis = false;  // an Ogg Vorbis file: `layout` holds only its channels and rate
};

namespace {
struct VorbisCloser {
  void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};
using Vorbis = std::unique_ptr<stb_vorbis, VorbisCloser>;

// Decodes `frames` frames of the Ogg Vorbis file at `path`, mixed to mono; false when it
// cannot be read or ends early.
bool DecodeVorbis(const std::string& path, size_t frames, std::vector<int16_t>& out) {
  int err = 0;
  Vorbis v(stb_vorbis_open_filename(path.c_str(), &err, nullptr));
  if (!v) return false;
  out.resize(frames);
  size_t done = 0;
  while (done < frames) {
    int want = int(std::min<size_t>(frames - done, 1 << 16));
    int got = stb_vorbis_get_samples_short_interleaved(v.get(), 1, out.data() + done, want);
    if (got <= 0) break;
    done += size_t(got);
  }
  return done == frames;
}
}  // namespace

ClipSamples::ClipSamples() = default;
ClipSamples::~ClipSamples() = default;

size_t ClipSamples::size() const {
  if (undecoded_.load(std::memory_order_acquire)) return deferredFrames_;
  return v_.size();
}

void ClipSamples::Defer(std::unique_ptr<Source> source, size_t frames) {
  std::lock_guard lock(decoding_);
  v_.clear();
  source_ = std::move(source);
  deferredFrames_ = frames;
  undecoded_.store(source_ != nullptr, std::memory_order_release);
}

void ClipSamples::Set(std::vector<int16_t> samples) {
  std::lock_guard lock(decoding_);
  v_ = std::move(samples);
  source_.reset();
  undecoded_.store(false, std::memory_order_release);
}

void ClipSamples::Decode() const {
  std::lock_guard lock(decoding_);
  if (!source_) return;  // another thread got here first
  const Layout& l = source_->layout;
  bool ok = false;
  if (source_->vorbis) {
    ok = DecodeVorbis(source_->path, deferredFrames_, v_);
  } else {
    std::vector<uint8_t> bytes(deferredFrames_ * l.frameBytes());
    File f(std::fopen(source_->path.c_str(), "rb"));
    ok = f && std::fseek(f.get(), long(l.dataAt), SEEK_SET) == 0 &&
         std::fread(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    if (ok) DecodeFrames(bytes.data(), deferredFrames_, l, v_);
  }
  if (!ok) {
    // The file changed or went away since it loaded: the clip keeps its length, silent.
    Log::Error(BareName(source_->path) + ": the sound's samples could not be read; it plays silent");
    v_.assign(deferredFrames_, 0);
  }
  source_.reset();
  undecoded_.store(false, std::memory_order_release);
}

std::shared_ptr<AudioClip> ParseWav(const std::vector<uint8_t>& bytes, const std::string& name, std::string& error) {
  auto read = [&](size_t at, size_t n, uint8_t* out) {
    if (at > bytes.size() || n > bytes.size() - at) return false;
    std::memcpy(out, bytes.data() + at, n);
    return true;
  };
  Layout l;
  if (!ReadLayout(bytes.size(), read, name, l, error)) return nullptr;
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = l.rate;
  std::vector<int16_t> samples;
  DecodeFrames(bytes.data() + l.dataAt, l.frames(), l, samples);
  clip->samples.Set(std::move(samples));
  return clip;
}

std::shared_ptr<AudioClip> LoadWav(const std::string& fullPath, std::string& error) {
  File f(std::fopen(fullPath.c_str(), "rb"));
  long total = -1;
  if (f && std::fseek(f.get(), 0, SEEK_END) == 0) total = std::ftell(f.get());
  if (!f || total < 0) {
    error = BareName(fullPath) + ": cannot open the sound file";
    return nullptr;
  }
  auto read = [&](size_t at, size_t n, uint8_t* out) {
    return std::fseek(f.get(), long(at), SEEK_SET) == 0 && std::fread(out, 1, n, f.get()) == n;
  };
  Layout l;
  if (!ReadLayout(size_t(total), read, fullPath, l, error)) return nullptr;
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = l.rate;
  size_t frames = l.frames();
  clip->samples.Defer(std::make_unique<ClipSamples::Source>(ClipSamples::Source{fullPath, l}), frames);
  return clip;
}

namespace {
// What loading an Ogg Vorbis file needs of it: its three header packets' kinds, the stream's
// layout from the first, and its length from the last page's sample count. Read from the
// pages alone, without the decoder, whose set-up of the codebooks costs a third of a
// millisecond a file and is only wanted once the samples are: a scene names a dozen sounds.
// The length is found as the decoder finds it, so the two always agree.
struct OggVorbisHead {
  int channels = 0, rate = 0;
  size_t frames = 0;
};

// The checksum of an Ogg page (polynomial 0x04c11db7, no reflection, starting from 0), carried
// on from `crc` over `n` more bytes.
uint32_t OggCrc(uint32_t crc, const uint8_t* p, size_t n) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xffu];
  return crc;
}

struct OggPage {
  uint8_t flags = 0;  // 1: continues a packet, 2: first page, 4: last page
  uint64_t granule = 0;
  size_t at = 0, bodyAt = 0, end = 0;  // where it and its segments start and where it ends, in the buffer
  std::vector<uint8_t> lacing;
};

// The page that starts at `at` in `bytes`, when one does there whole and (unless `checkSum` is
// off) its checksum holds.
bool OggPageAt(const std::vector<uint8_t>& bytes, size_t at, OggPage& page, bool checkSum = true) {
  if (at > bytes.size() || bytes.size() - at < 27) return false;
  const uint8_t* h = bytes.data() + at;
  if (std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) return false;
  size_t segments = h[26];
  if (bytes.size() - at < 27 + segments) return false;
  size_t body = 0;
  for (size_t i = 0; i < segments; ++i) body += h[27 + i];
  size_t length = 27 + segments + body;
  if (bytes.size() - at < length) return false;
  // Its checksum is taken with the checksum's own four bytes as zeros.
  static const uint8_t kZeros[4] = {};
  if (checkSum && OggCrc(OggCrc(OggCrc(0, h, 22), kZeros, 4), h + 26, length - 26) != U32(h + 22)) return false;
  page.at = at;
  page.flags = h[5];
  page.granule = uint64_t(U32(h + 6)) | uint64_t(U32(h + 10)) << 32;
  page.lacing.assign(h + 27, h + 27 + segments);
  page.bodyAt = at + 27 + segments;
  page.end = at + length;
  return true;
}

bool ReadOggVorbisHead(size_t total, const ReadAt& read, OggVorbisHead& out, std::string& why) {
  auto fail = [&](const char* what) {
    why = what;
    return false;
  };
  // The header packets, page by page from the start: the identification (1), the comment (3)
  // and the set-up (5), each opening with its kind and "vorbis"; audio starts on the page after.
  std::vector<uint8_t> page;
  size_t at = 0, audioAt = 0;
  int packet = 0;  // header packets begun
  bool inPacket = false;
  while (audioAt == 0) {
    uint8_t h[27 + 255];
    if (total - at < 27 || !read(at, 27, h)) return fail(packet == 0 ? "no Ogg page" : "cut short in its headers");
    size_t segments = h[26];
    if (total - at < 27 + segments || !read(at + 27, segments, h + 27)) return fail("cut short in its headers");
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += h[27 + i];
    if (total - at < 27 + segments + body) return fail("cut short in its headers");
    page.resize(27 + segments + body);
    std::memcpy(page.data(), h, 27 + segments);
    if (!read(at + 27 + segments, body, page.data() + 27 + segments)) return fail("cut short in its headers");
    OggPage p;
    if (!OggPageAt(page, 0, p)) return fail("a broken Ogg page in its headers");
    if (at == 0 && !(p.flags & 2)) return fail("its first page does not open a stream");
    size_t pos = p.bodyAt;
    for (uint8_t lace : p.lacing) {
      if (!inPacket) {
        static const uint8_t kinds[] = {1, 3, 5};
        if (lace < 7 || page[pos] != kinds[packet] || std::memcmp(&page[pos + 1], "vorbis", 6) != 0)
          return fail("not Vorbis headers");
        if (packet == 0) {
          // The identification packet: version 0, channels, rate, two block sizes, framing bit.
          const uint8_t* id = &page[pos];
          if (lace != 30 || U32(id + 7) != 0 || id[11] == 0 || id[11] > 16 || U32(id + 12) == 0 || (id[29] & 1) == 0)
            return fail("a bad identification header");
          int small = id[28] & 15, large = id[28] >> 4;
          if (small < 6 || small > 13 || large < 6 || large > 13 || small > large)
            return fail("a bad identification header");
          out.channels = id[11];
          out.rate = int(std::min<uint32_t>(U32(id + 12), 0x7fffffffu));
        }
        ++packet;
        inPacket = true;
      }
      pos += lace;
      if (lace < 255) {
        inPacket = false;
        if (packet == 3) break;
      }
    }
    at += page.size();
    if (packet == 3 && !inPacket) audioAt = at;
  }

  // The length: the sample count of the last page, found from 64 KB before the end as the
  // decoder looks for it (a page holds less than that), a byte at a time past broken pages.
  size_t from = total >= 65536 && total - 65536 >= audioAt ? total - 65536 : audioAt;
  std::vector<uint8_t> tail(total - from);
  if (!tail.empty() && !read(from, tail.size(), tail.data())) return fail("cannot read its end");
  auto findPage = [&](size_t start, OggPage& p) {
    for (size_t i = start; i + 27 <= tail.size(); ++i)
      if (tail[i] == 'O' && OggPageAt(tail, i, p)) return true;
    return false;
  };
  // Pages that follow one another end to end are taken on their headers and only the last
  // one's checksum is worked out; where that fails, the walk is made again checking every page.
  auto walk = [&](bool trustLinks, OggPage& last) {
    if (!findPage(0, last)) return false;
    for (OggPage next; !(last.flags & 4);) {
      if (trustLinks && OggPageAt(tail, last.end, next, false)) last = next;
      else if (findPage(last.end, next)) last = next;
      else break;
    }
    return true;
  };
  OggPage last;
  if (!walk(true, last) || !OggPageAt(tail, last.at, last)) {
    if (!walk(false, last)) return fail("no last page");
  }
  if (last.granule == ~uint64_t(0)) return fail("no length on its last page");
  out.frames = size_t(std::min<uint64_t>(last.granule, 0xfffffffeu));
  return true;
}
}  // namespace

namespace {
std::atomic<bool> decodersCheckedAtLoad{false};
}  // namespace

void SetSoundDecodersCheckedAtLoad(bool on) { decodersCheckedAtLoad.store(on, std::memory_order_relaxed); }

struct SoundStream::Decoder {
  stb_vorbis* v = nullptr;
};

std::unique_ptr<SoundStream> SoundStream::Open(const std::string& path) {
  int err = 0;
  stb_vorbis* v = stb_vorbis_open_filename(path.c_str(), &err, nullptr);
  if (!v) return nullptr;
  return std::unique_ptr<SoundStream>(new SoundStream(new Decoder{v}));
}

SoundStream::~SoundStream() {
  stb_vorbis_close(d_->v);
  delete d_;
}

size_t SoundStream::Read(int16_t* out, size_t frames) {
  size_t done = 0;
  while (done < frames) {
    int want = int(std::min<size_t>(frames - done, 1 << 16));
    int got = stb_vorbis_get_samples_short_interleaved(d_->v, 1, out + done, want);
    if (got <= 0) break;
    done += size_t(got);
  }
  return done;
}

bool SoundStream::Rewind() { return stb_vorbis_seek_start(d_->v) != 0; }

std::shared_ptr<AudioClip> LoadVorbis(const std::string& fullPath, std::string& error) {
  File f(std::fopen(fullPath.c_str(), "rb"));
  long total = -1;
  if (f && std::fseek(f.get(), 0, SEEK_END) == 0) total = std::ftell(f.get());
  if (!f || total < 0) {
    error = fullPath + ": cannot open the sound file";
    return nullptr;
  }
  // The headers and, for a short sound, its last page lie in the first 64 KB: one read.
  std::vector<uint8_t> start(std::min<size_t>(size_t(total), 65536));
  if (std::fseek(f.get(), 0, SEEK_SET) != 0 || std::fread(start.data(), 1, start.size(), f.get()) != start.size())
    start.clear();
  auto read = [&](size_t at, size_t n, uint8_t* out) {
    if (at <= start.size() && n <= start.size() - at) {
      if (n > 0) std::memcpy(out, start.data() + at, n);
      return true;
    }
    return std::fseek(f.get(), long(at), SEEK_SET) == 0 && std::fread(out, 1, n, f.get()) == n;
  };
  OggVorbisHead head;
  std::string why;
  if (!ReadOggVorbisHead(size_t(total), read, head, why)) {
    error = fullPath + ": not an Ogg Vorbis file we can read (" + why + ")";
    return nullptr;
  }
  if (head.rate < 1000 || head.rate > 384000) {
    error = fullPath + ": bad sample rate " + std::to_string(head.rate);
    return nullptr;
  }
  if (decodersCheckedAtLoad.load(std::memory_order_relaxed)) {
    int err = 0;
    Vorbis v(stb_vorbis_open_filename(fullPath.c_str(), &err, nullptr));
    if (!v) {
      error = fullPath + ": not an Ogg Vorbis file we can read (its decoder refuses the headers, error " +
              std::to_string(err) + ")";
      return nullptr;
    }
  }
  size_t frames = head.frames;
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = head.rate;
  auto source = std::make_unique<ClipSamples::Source>();
  source->path = fullPath;
  source->layout.channels = head.channels;
  source->layout.rate = head.rate;
  source->vorbis = true;
  clip->samples.Defer(std::move(source), frames);
  // Music and other long sounds play from the file; short ones are decoded at their first play.
  constexpr double kStreamedFromSeconds = 4.0;
  if (double(frames) >= kStreamedFromSeconds * double(head.rate)) clip->streamFrom = fullPath;
  return clip;
}

std::shared_ptr<AudioClip> LoadSound(const std::string& fullPath, std::string& error) {
  auto endsWith = [&](const char* ext) {
    size_t n = std::strlen(ext);
    return fullPath.size() >= n && fullPath.compare(fullPath.size() - n, n, ext) == 0;
  };
  return endsWith(".ogg") ? LoadVorbis(fullPath, error) : LoadWav(fullPath, error);
}

}  // namespace sr
