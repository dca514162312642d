// The hidden GL window and renderer the drawing benchmarks measure with.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/boot.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace sr {

// Never shown, no vsync: a benchmark draws as fast as the machine goes.
inline Window::Options HiddenWindow(int width, int height) {
  Window::Options o;
  o.width = width;
  o.height = height;
  o.hidden = true;
  o.vsync = false;
  return o;
}

// A hidden window with the GL renderer; SDL's offscreen driver when there is no display.
// False, with the reason on stderr, when either cannot be made.
inline bool OpenBenchGl(int width, int height, std::unique_ptr<Window>& window, std::unique_ptr<Renderer>& renderer) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::string error;
  window = OpenWindow(HiddenWindow(width, height), error);
  if (window) renderer = CreateGLRenderer(error);
  if (!renderer) std::fprintf(stderr, "bench: no GL window and renderer: %s\n", error.c_str());
  return renderer != nullptr;
}

}  // namespace sr
