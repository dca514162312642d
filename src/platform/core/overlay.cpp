// Overlay draw lists.
#include "platform/core/overlay.h"

namespace sr {

void OverlayDraw::Quad(Vec4 rect, Color color, std::string picture) {
  OverlayItem it;
  it.kind = OverlayItem::Kind::Quad;
  it.rect = rect;
  it.color = color;
  it.picture = std::move(picture);
  items.push_back(std::move(it));
}

void OverlayDraw::Label(Vec4 rect, std::string text, int pixelSize, Color color, int alignment) {
  OverlayItem it;
  it.kind = OverlayItem::Kind::Text;
  it.rect = rect;
  it.color = color;
  it.text = std::move(text);
  it.pixelSize = pixelSize;
  it.alignment = alignment;
  items.push_back(std::move(it));
}

}  // namespace sr
