// The OpenGL renderer: lit, fogged meshes drawn instanced, glass, particles, ropes, flares,
// then the UI canvases. Only what GLES 3.0 also has is used. This file holds the frame and
// the renderer's life; the passes and programs have files of their own.
#include "platform/render/backend/gl_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/boot.h"
#include "platform/fx/fx.h"
#include "platform/services/log.h"

namespace sr::gl {

GlRenderer::~GlRenderer() {
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [k, p] : pictures_) glDeleteTextures(1, &p.tex);
  glDeleteTextures(1, &atlasTex_);
  glDeleteTextures(1, &quadTex_);
  GLuint bufs[] = {quadVbo_, cornerVbo_, instanceVbo_, particleVbo_, lineVbo_, mergedVbo_, mergedIbo_, uiIbo_};
  glDeleteBuffers(8, bufs);
  GLuint vaos[] = {quadVao_, particleVao_, lineVao_, uiVao_, mergedVao_};
  glDeleteVertexArrays(5, vaos);
  if (fbo_) {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &fboColor_);
    glDeleteRenderbuffers(1, &fboDepth_);
  }
  glDeleteTextures(1, &white_);
  if (env_) glDeleteTextures(1, &env_);
  for (Program* p : {&mesh_, &glass_, &ui_, &stretch_, &uiQuads_, &uiFills_})
    if (p->id) glDeleteProgram(p->id);
}

bool GlRenderer::Init(std::string& error) {
#ifdef __EMSCRIPTEN__
  desktop_ = false;  // WebGL2
#else
  desktop_ = epoxy_is_desktop_gl();
#endif
  // The UI's program at once, so a driver that cannot build ours is found at start; the others
  // at the first frame that draws with them, each compile and link a few milliseconds of start-up
  // under a software rasteriser.
  if (!BuildPrograms(desktop_, {{ProgramKind::UiQuads, &uiQuads_}}, error)) return false;

  MakeWhiteTexture();
  MakeQuadStream();
  MakeParticleStreams();
  MakeInstanceStream();
  MakeLineStream();
  MakeMergedStreams();
  MakeUiObjects();
  MakeAtlasTexture();

  std::string fontError;
  if (!atlas_.OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fontError)) Log::Warn(fontError);
  return true;
}

// A 1x1 white texture: what a mesh without a picture samples.
void GlRenderer::MakeWhiteTexture() {
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// The unit quad the lens flares are drawn with.
void GlRenderer::MakeQuadStream() {
  const float quad[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  glGenVertexArrays(1, &quadVao_);
  glBindVertexArray(quadVao_);
  glGenBuffers(1, &quadVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

// Particles: a corner per vertex, their centres and colours per instance.
void GlRenderer::MakeParticleStreams() {
  const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  glGenVertexArrays(1, &particleVao_);
  glBindVertexArray(particleVao_);
  glGenBuffers(1, &cornerVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, cornerVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &particleVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  // Room for a busy room from the start, as the meshes' instances have, so the first frames
  // do not regrow it.
  particleCap_ = 2048 * 8 * sizeof(float);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particleCap_), nullptr, GL_STREAM_DRAW);
  for (GLuint a = 1; a <= 2; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<void*>(uintptr_t((a - 1) * 4 * sizeof(float))));
    glVertexAttribDivisor(a, 1);
  }
}

// The meshes' per-instance stream, with room for a busy room from the start.
void GlRenderer::MakeInstanceStream() {
  glGenBuffers(1, &instanceVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  instanceCap_ = 1024 * sizeof(Instance);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCap_), nullptr, GL_STREAM_DRAW);
}

// Ropes: position + normal per vertex, the per-instance inputs left as constant attributes.
void GlRenderer::MakeLineStream() {
  glGenVertexArrays(1, &lineVao_);
  glBindVertexArray(lineVao_);
  glGenBuffers(1, &lineVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
}

// Merged runs: world-space vertices with their colours, read per vertex.
void GlRenderer::MakeMergedStreams() {
  glGenVertexArrays(1, &mergedVao_);
  glBindVertexArray(mergedVao_);
  glGenBuffers(1, &mergedVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, mergedVbo_);
  mergedCap_ = 16384 * sizeof(MergedVertex);  // a burst of a few hundred shards
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mergedCap_), nullptr, GL_STREAM_DRAW);
  const std::pair<GLuint, size_t> mergedAttributes[] = {{0, offsetof(MergedVertex, pos)},
                                                        {1, offsetof(MergedVertex, normal)},
                                                        {2, offsetof(MergedVertex, meshNormal)},
                                                        {6, offsetof(MergedVertex, color)},
                                                        {7, offsetof(MergedVertex, emission)}};
  for (auto [a, offset] : mergedAttributes) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, a >= 6 ? 4 : 3, GL_FLOAT, GL_FALSE, sizeof(MergedVertex), reinterpret_cast<void*>(offset));
  }
  glGenBuffers(1, &mergedIbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mergedIbo_);
  mergedIndexCap_ = 32768 * sizeof(uint32_t);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mergedIndexCap_), nullptr, GL_STREAM_DRAW);
  glBindVertexArray(0);
}

// UI: no vertex streams; the quads come from the quad texture by vertex number.
void GlRenderer::MakeUiObjects() {
  glGenVertexArrays(1, &uiVao_);
  glBindVertexArray(uiVao_);
  glGenBuffers(1, &uiIbo_);
  glBindVertexArray(0);
  glGenTextures(1, &quadTex_);
  glBindTexture(GL_TEXTURE_2D, quadTex_);
  quadRows_ = 8;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1024, quadRows_, 0, GL_RGBA, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// The UI atlas's texture, its first size, and the largest size the driver allows it.
void GlRenderer::MakeAtlasTexture() {
  glGenTextures(1, &atlasTex_);
  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas_.size(), atlas_.size(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  atlasTexSize_ = atlas_.size();
  GLint largestTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
  atlas_.SetLargestSize(std::min(int(largestTexture), UiAtlas::kLargestSize));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// True once every program asked for is built; a build that fails is logged and never tried
// again, and what would have drawn with it is left out.
bool GlRenderer::Ready(std::initializer_list<std::pair<ProgramKind, Program*>> programs) {
  std::vector<std::pair<ProgramKind, Program*>> missing;
  for (auto [kind, p] : programs) {
    if (p->failed) return false;
    if (!p->id) missing.push_back({kind, p});
  }
  if (missing.empty()) return true;
  std::string error;
  if (BuildPrograms(desktop_, missing, error)) return true;
  Log::Error("renderer: " + error);
  for (auto [kind, p] : missing) p->failed = true;
  return false;
}

// What both scene programs read the same: the camera, the light, the surroundings and the
// fog. Leaves `p` in use.
void GlRenderer::SetSceneUniforms(Program& p, Vec3 sky, Vec3 ground) {
  glUseProgram(p.id);
  Mat4 vp = scene_.proj * scene_.view;
  glUniformMatrix4fv(p.U("uViewProj"), 1, GL_FALSE, &vp[0][0]);
  glUniform3fv(p.U("uEye"), 1, &scene_.eye[0]);
  glUniform3fv(p.U("uToLight"), 1, &scene_.toLight[0]);
  glUniform3fv(p.U("uLightColor"), 1, &scene_.lightColor[0]);
  glUniform3fv(p.U("uSky"), 1, &sky[0]);
  glUniform3fv(p.U("uGround"), 1, &ground[0]);
  const Color bg = scene_.background;
  glUniform3f(p.U("uFogColor"), bg.r, bg.g, bg.b);
  // Without effects the fog is a plain linear band that starts later.
  float fogStart = Quality::effects() ? scene_.fogStart : scene_.fogStart + (scene_.fogEnd - scene_.fogStart) * 0.3f;
  glUniform2f(p.U("uFog"), fogStart, scene_.fogEnd);
  glUniform1i(p.U("uEnv"), 1);
  glUniform1i(p.U("uRim"), Quality::effects() ? 1 : 0);
}

void GlRenderer::SweepMeshes() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.owner.expired()) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->second.owner.expired()) {
      glDeleteTextures(1, &it->second.tex);
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
}

bool GlRenderer::EnsureTarget(int w, int h) {
  if (fbo_ && fboW_ == w && fboH_ == h) return true;
  if (!fbo_) {
    glGenFramebuffers(1, &fbo_);
    glGenTextures(1, &fboColor_);
    glGenRenderbuffers(1, &fboDepth_);
  }
  glBindTexture(GL_TEXTURE_2D, fboColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, fboFilter_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, fboFilter_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, fboDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fboColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fboDepth_);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  fboW_ = w;
  fboH_ = h;
  return ok;
}

void GlRenderer::Render(World& world, int w, int h) {
  stats_ = RenderStats{};
  ++frame_;
  if (w <= 0 || h <= 0) return;
  if (frame_ % 120 == 0) SweepMeshes();
  CollectScene(world, float(w) / float(h), scene_, stats_);
  PrepareUi(world, w, h);

  // Lower quality levels shade fewer pixels and stretch the picture back up. Under a UI
  // backdrop that hides the whole window (a menu's) nothing of the scene shows: the frame starts
  // from the backdrop's colour, a clear where the backdrop's quad would shade every pixel.
  const bool covered = uiCover_ >= 0;
  float scale = covered ? 1.f : SceneRenderScale(scene_);
  int rw = std::max(1, int(float(w) * scale)), rh = std::max(1, int(float(h) * scale));
  bool offscreen = (rw != w || rh != h) && Ready({{ProgramKind::Stretch, &stretch_}}) && EnsureTarget(rw, rh);
  if (!offscreen) {
    rw = w;
    rh = h;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? fbo_ : 0);
  glViewport(0, 0, rw, rh);
  Color bg = covered ? uiList_.items[size_t(uiCover_)].color : scene_.background;
  glClearColor(bg.r, bg.g, bg.b, 1.f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // One blend for every pass, premultiplied: the shaders scale their colour by their alpha,
  // and what is added to the picture (sparks, flares) leaves alpha at zero. A software
  // rasteriser builds a shader variant for each blend it meets, so one blend costs fewer at the
  // first frame; the alpha of the target stays 1 under it.
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  if (scene_.hasCamera && !covered && Ready({{ProgramKind::Mesh, &mesh_}, {ProgramKind::Glass, &glass_}})) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the mirrored view (see Camera::View)
    Vec3 sky = Vec3(0.32f, 0.36f, 0.44f) + Vec3(bg) * 0.5f;
    Vec3 ground = Vec3(0.2f, 0.19f, 0.18f) + Vec3(bg) * 0.35f;
    EnsureEnvironment(sky, ground);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, env_);
    glActiveTexture(GL_TEXTURE0);
    SetSceneUniforms(glass_, sky, ground);
    SetSceneUniforms(mesh_, sky, ground);
    glUniform1i(mesh_.U("uPremul"), 0);
    DrawMeshes(scene_.opaque, scene_.opaqueRuns, false);
    glDisable(GL_CULL_FACE);
    DrawLines();
    // Glass: the faces towards the camera, blended, writing no depth.
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glUseProgram(glass_.id);
    glUniform1i(glass_.U("uPremul"), 1);
    glUseProgram(mesh_.id);
    glUniform1i(mesh_.U("uPremul"), 1);
    DrawMeshes(scene_.transparent, scene_.transparentRuns, true);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    DrawParticles();
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    DrawFlares(rw, rh);
  }
  glViewport(0, 0, w, h);
  if (offscreen) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_BLEND);  // the picture replaces the window's pixels, alpha and all
    glUseProgram(stretch_.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fboColor_);
    const GLint filter = Quality::smoothStretch() ? GL_LINEAR : GL_NEAREST;
    if (filter != fboFilter_) {
      fboFilter_ = filter;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    glUniform1i(stretch_.U("uTex"), 0);
    glBindVertexArray(uiVao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glEnable(GL_BLEND);
    ++stats_.drawCalls;
  }
  DrawUi(w, h);
  glBindVertexArray(0);
}

bool GlRenderer::ReadPixels(int w, int h, std::vector<uint8_t>& rgba) {
  if (w <= 0 || h <= 0) return false;
  // Read into the caller's picture and turned over in place: one buffer of the window's size to
  // fill and walk rather than two.
  rgba.resize(size_t(w) * size_t(h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  if (glGetError() != GL_NO_ERROR) return false;
  // GL rows run bottom-up.
  const size_t row = size_t(w) * 4;
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* top = &rgba[size_t(y) * row];
    std::swap_ranges(top, top + row, &rgba[size_t(h - 1 - y) * row]);
  }
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

}  // namespace sr::gl

namespace sr {

std::unique_ptr<Renderer> CreateGLRenderer(std::string& error) {
  auto r = std::make_unique<gl::GlRenderer>();
  if (!r->Init(error)) return nullptr;
  return r;
}

}  // namespace sr
