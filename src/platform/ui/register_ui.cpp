// Registers this module's component kinds and the "picture" asset loader (PNG through stb).
#include <stb/stb_image.h>

#include <cstring>

#include "platform/boot.h"
#include "platform/services/quote.h"
#include "platform/core/registry.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"

namespace sr {

constexpr int kMaxPictureSide = 16384;

struct PicturePixels::Source {
  std::string path;
  int width = 0, height = 0;  // as the header gave them when the picture loaded
};

PicturePixels::PicturePixels() = default;
PicturePixels::~PicturePixels() = default;

size_t PicturePixels::size() const {
  if (undecoded_.load(std::memory_order_acquire)) return deferredBytes_;
  return v_.size();
}

void PicturePixels::Defer(std::unique_ptr<Source> source, size_t bytes) {
  std::lock_guard lock(decoding_);
  v_.clear();
  source_ = std::move(source);
  deferredBytes_ = bytes;
  undecoded_.store(source_ != nullptr, std::memory_order_release);
}

void PicturePixels::Set(std::vector<uint8_t> bytes) {
  std::lock_guard lock(decoding_);
  v_ = std::move(bytes);
  source_.reset();
  undecoded_.store(false, std::memory_order_release);
}

void PicturePixels::Decode() const {
  std::lock_guard lock(decoding_);
  if (!source_) return;  // another thread got here first
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load(source_->path.c_str(), &w, &h, &channels, 4);
  if (data && w == source_->width && h == source_->height) {
    v_.assign(data, data + deferredBytes_);
  } else {
    // The file changed or went away since it loaded: the picture keeps its size, clear.
    Log::Error(BareName(source_->path) + ": the picture's pixels could not be read; it draws clear");
    v_.assign(deferredBytes_, 0);
  }
  if (data) stbi_image_free(data);
  source_.reset();
  undecoded_.store(false, std::memory_order_release);
}

namespace {
// Validation wants every fault found now, not at the first draw.
bool decodeOnLoad = false;
}  // namespace

void SetPicturesDecodedOnLoad(bool on) { decodeOnLoad = on; }

// Reads the PNG's header only; the pixels are decoded when first drawn (unless validating).
std::shared_ptr<Asset> LoadPicture(const std::string& fullPath, std::string& error) {
  int w = 0, h = 0, channels = 0;
  if (!stbi_info(fullPath.c_str(), &w, &h, &channels) || w <= 0 || h <= 0) {
    const char* why = stbi_failure_reason();
    error = std::string("cannot read picture: ") + (why ? why : "unknown reason");
    return nullptr;
  }
  // The header alone is trusted here, so it must not promise more than a texture can hold.
  if (w > kMaxPictureSide || h > kMaxPictureSide) {
    error = "cannot read picture: " + std::to_string(w) + " x " + std::to_string(h) + " pixels, at most " +
            std::to_string(kMaxPictureSide) + " a side";
    return nullptr;
  }
  auto p = std::make_shared<Picture>();
  p->width = w;
  p->height = h;
  if (decodeOnLoad) {
    int dw = 0, dh = 0, dc = 0;
    stbi_uc* data = stbi_load(fullPath.c_str(), &dw, &dh, &dc, 4);
    if (!data || dw != w || dh != h) {
      const char* why = stbi_failure_reason();
      error = std::string("cannot read picture: ") + (why ? why : "unknown reason");
      if (data) stbi_image_free(data);
      return nullptr;
    }
    p->rgba.Set(std::vector<uint8_t>(data, data + size_t(w) * size_t(h) * 4));
    stbi_image_free(data);
    return p;
  }
  auto source = std::make_unique<PicturePixels::Source>();
  source->path = fullPath;
  source->width = w;
  source->height = h;
  p->rgba.Defer(std::move(source), size_t(w) * size_t(h) * 4);
  return p;
}

void RegisterUiComponents() {
  auto& r = Registry::Get();
  r.Register<Canvas>();
  r.Register<RectTransform>();
  r.Register<Image>();
  r.Register<Text>();
  r.Register<Button>();
  AssetStore::Get().RegisterLoader("picture", LoadPicture);
}
}  // namespace sr
