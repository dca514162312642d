// The GL renderer's text: labels laid out into glyph quads from the UI atlas, and the rows
// of the atlas that new glyphs or pictures changed sent up to its texture.
#include "platform/render/backend/gl_renderer.h"

#include <algorithm>

namespace sr::gl {

void GlRenderer::AddTextInstances(const UiItem& it) {
  glyphQuads_.clear();
  atlas_.LayOut(*it.text, it.pixelSize, it.alignment, it.rect, glyphQuads_);
  for (const UiAtlas::GlyphQuad& g : glyphQuads_) AddUiInstance(g.rect, g.uv, it.color, 0, 1.f);
}

// Only the rows that changed go up: a frame whose labels use glyphs already in the atlas
// uploads nothing. A grown atlas gets a texture of its new size, and the rows it holds go up.
// Rows past those the atlas holds are never sent: nothing samples them, and the driver's
// memory for them is then never touched.
void GlRenderer::UploadAtlas() {
  const int side = atlas_.size();
  // One row past the changed ones: the zero row under a new shelf, read by filtering.
  const int y0 = atlas_.dirtyFirst(), y1 = std::min(atlas_.dirtyEnd() + 1, atlas_.rowsHeld());
  if (y1 <= y0 && side == atlasTexSize_) return;
  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  if (side != atlasTexSize_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    atlasTexSize_ = side;
  }
  if (y1 <= y0) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, side, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                  atlas_.pixels() + size_t(y0) * size_t(side) * 4);
  atlas_.MarkUploaded();
}

}  // namespace sr::gl
