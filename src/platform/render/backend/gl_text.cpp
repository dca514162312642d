// The GL renderer's text: labels laid out into glyph quads from the UI atlas, and the rows
// of the atlas that new glyphs or pictures changed sent up to its texture.
#include "platform/render/backend/gl_renderer.h"

namespace sr::gl {

void GlRenderer::AddTextInstances(const UiItem& it) {
  glyphQuads_.clear();
  atlas_.LayOut(*it.text, it.pixelSize, it.alignment, it.rect, glyphQuads_);
  for (const UiAtlas::GlyphQuad& g : glyphQuads_) AddUiInstance(g.rect, g.uv, it.color, 0, 1.f);
}

// Only the rows that changed go up: a frame whose labels use glyphs already in the atlas
// uploads nothing.
// A grown atlas goes up whole into a texture of its new size.
void GlRenderer::UploadAtlas() {
  const int side = atlas_.size();
  if (side != atlasTexSize_) {
    glBindTexture(GL_TEXTURE_2D, atlasTex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas_.pixels());
    atlasTexSize_ = side;
    atlas_.MarkUploaded();
    return;
  }
  if (atlas_.dirtyEnd() <= atlas_.dirtyFirst()) return;
  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  int y0 = atlas_.dirtyFirst(), rows = atlas_.dirtyEnd() - y0;
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, side, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                  atlas_.pixels() + size_t(y0) * size_t(side) * 4);
  atlas_.MarkUploaded();
}

}  // namespace sr::gl
