// Draws a World: the 3D view of its main camera, its effects, then its UI canvases on top.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace sr {

class World;

struct RenderStats {
  int drawCalls = 0;      // glDraw* calls of the last frame (3D, effects and UI)
  int meshInstances = 0;  // mesh renderers drawn
  int culled = 0;         // mesh renderers outside the view
  int particles = 0;
  int uiElements = 0;
  int uiDrawCalls = 0;  // of drawCalls, those of the UI and the overlays
  int triangles = 0;
};

// Made by the start-up code (platform/boot.h: CreateGLRenderer, CreateNullRenderer).
class Renderer {
 public:
  virtual ~Renderer() = default;

  virtual void Render(World& world, int pixelWidth, int pixelHeight) = 0;
  // The last frame's pixels, tightly packed RGBA, top row first. False without GL.
  virtual bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) = 0;
  const RenderStats& stats() const { return stats_; }

 protected:
  RenderStats stats_;
};

}  // namespace sr
