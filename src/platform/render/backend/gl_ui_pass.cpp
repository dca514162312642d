// The GL renderer's UI pass: the canvases and overlays of the shared UI list, one indexed
// draw per batch from a texture of quads.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/render/backend/gl_renderer.h"

namespace sr::gl {

void GlRenderer::DrawQuad(Program& p, Vec4 rect) {
  glUniform4f(p.U("uRect"), rect.x, rect.y, rect.z, rect.w);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  ++stats_.drawCalls;
}

GLuint GlRenderer::PictureTexture(const std::shared_ptr<Picture>& pic) {
  auto it = pictures_.find(pic.get());
  if (it != pictures_.end() && !it->second.owner.expired()) return it->second.tex;
  if (it != pictures_.end()) {
    glDeleteTextures(1, &it->second.tex);
    pictures_.erase(it);
  }
  if (pic->width <= 0 || pic->height <= 0 || pic->rgba.size() < size_t(pic->width) * size_t(pic->height) * 4) return 0;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pic->width, pic->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pic->rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  pictures_[pic.get()] = PictureTex{pic, tex};
  return tex;
}

// Canvases, then overlays (dialogs, the ad screen, the rate box), lowest layer first: the
// list the null renderer also walks. Gathered and sent up before the scene is drawn, while
// the objects the scene's list just walked are still in the cache.
void GlRenderer::PrepareUi(World& world, int w, int h) {
  CollectUi(world, w, h, uiList_, stats_);
  uiInstances_.clear();
  uiRunStart_.clear();
  // The frame is cleared to the colour of a backdrop that hides it whole: neither the backdrop
  // nor what lies under it is drawn.
  uiCover_ = OpaqueCover(uiList_, w, h);
  if (uiList_.items.empty()) return;
  // Coordinates taken before the atlas grew are relative to its old size, so the frame is
  // laid out again (from the cache); one that fills the largest atlas is laid out again in an
  // emptied one, which then holds only what this frame draws.
  bool emptied = false;
  for (;;) {
    FillUiInstances();
    if (atlas_.TakeGrown()) continue;  // it stops growing at its largest
    if (!atlas_.full() || emptied) break;
    atlas_.Reset();
    emptied = true;
  }
  UploadAtlas();

  // Whole rows go up: pad the list to a row's 256 quads.
  int rows = int((uiInstances_.size() + 255) / 256);
  uiInstances_.resize(size_t(rows) * 256);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, quadTex_);
  if (rows > quadRows_) {
    quadRows_ = std::max(rows, quadRows_ * 2);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1024, quadRows_, 0, GL_RGBA, GL_FLOAT, nullptr);
  }
  if (rows > 0) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1024, rows, GL_RGBA, GL_FLOAT, uiInstances_.data());
  }
  EnsureUiIndices(uiInstances_.size());
}

// The frame's quads and glyphs, batch by batch, with their places in the atlas.
void GlRenderer::FillUiInstances() {
  uiInstances_.clear();
  uiRunStart_.clear();
  for (const UiBatch& b : uiList_.batches) {
    uiRunStart_.push_back(uint32_t(uiInstances_.size()));
    // What lies under a whole-window cover is not drawn: the clear stands in for it.
    for (uint32_t i = std::max(b.first, uint32_t(uiCover_ + 1)); i < b.first + b.count; ++i) {
      const UiItem& it = uiList_.items[i];
      if (it.kind == UiItem::Kind::Text) {
        AddTextInstances(it);
        continue;
      }
      Vec4 uv(0.f, 0.f, 1.f, 1.f);
      if (!b.texture) {
        uv = atlas_.WhiteUv();
        if (it.picture && *it.picture && !atlas_.PictureUv(*it.picture, uv)) continue;  // full: laid out again
      }
      AddUiInstance(it.rect, uv, it.color, it.fillMethod, it.fill);
    }
  }
  uiRunStart_.push_back(uint32_t(uiInstances_.size()));
}

// The indices only depend on the quad count: written again only when a list outgrows them.
// They live in the UI's vertex array.
void GlRenderer::EnsureUiIndices(size_t quads) {
  if (uiIboQuads_ >= quads) return;
  uiIboQuads_ = std::max(quads, uiIboQuads_ * 2);
  std::vector<uint32_t> indices(uiIboQuads_ * 6);
  for (uint32_t q = 0; q < uiIboQuads_; ++q) {
    const uint32_t v = q * 4, tri[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
    std::memcpy(&indices[size_t(q) * 6], tri, sizeof tri);
  }
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
}

// One draw per batch.
void GlRenderer::DrawUi(int w, int h) {
  if (uiRunStart_.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(uiVao_);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, quadTex_);
  glActiveTexture(GL_TEXTURE0);
  Program* inUse = nullptr;
  for (size_t k = 0; k < uiList_.batches.size(); ++k) {
    uint32_t first = uiRunStart_[k], count = uiRunStart_[k + 1] - first;
    if (!count) continue;
    const UiBatch& b = uiList_.batches[k];
    if (b.filled && !Ready({{ProgramKind::UiFills, &uiFills_}})) continue;
    Program& p = b.filled ? uiFills_ : uiQuads_;
    if (&p != inUse) {
      glUseProgram(p.id);
      glUniform2f(p.U("uScreen"), float(w), float(h));
      glUniform1i(p.U("uTex"), 0);
      glUniform1i(p.U("uQuads"), 1);
      inUse = &p;
    }
    GLuint tex = b.texture ? PictureTexture(*b.texture) : atlasTex_;
    glBindTexture(GL_TEXTURE_2D, tex ? tex : white_);
    glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(uintptr_t(first) * 6 * sizeof(uint32_t)));
  }
  // What did not fit is drawn from an emptied atlas next frame.
  if (atlas_.full()) atlas_.Reset();
}

}  // namespace sr::gl
