// What the GL renderer's passes share: its programs, GPU-side records and the renderer
// itself. Each pass lives in its own source beside this header.
#pragma once
#include "platform/backend_only.h"

#ifdef __EMSCRIPTEN__
#include "platform/render/backend/gles3.h"
#else
#include "platform/render/backend/gl_library.h"
#endif

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/render/backend/ui_atlas.h"
#include "platform/render/draw_list.h"

namespace sr::gl {

struct Program {
  GLuint id = 0;
  bool failed = false;  // its build failed once (logged); it is not tried again
  std::map<std::string, GLint> uniforms;
  GLint U(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    GLint loc = glGetUniformLocation(id, name);
    uniforms[name] = loc;
    return loc;
  }
};

// The renderer's programs: the scene's (meshes and ropes; glass), the screen program
// (particles, flares), the lower levels' stretch, the UI quads' and the partly filled ones'.
enum class ProgramKind { Mesh, Glass, Screen, Stretch, UiQuads, UiFills };

// Compiles and links each wanted program into its Program, all compiles issued before any
// status is asked for. `desktop`: GL 3.3 core, else GLES 3.0. False, with the first log, when
// one fails.
bool BuildPrograms(bool desktop, const std::vector<std::pair<ProgramKind, Program*>>& wanted, std::string& error);

struct GpuMesh {
  std::weak_ptr<Mesh> owner;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  Vec3 boxHalf{0.f};  // half extents when the mesh is a plain box (glass edges), else zero
};

struct Instance {
  float model[16];
  float color[4];
  float emission[4];
};
static_assert(sizeof(Instance) == 96);

// One vertex of a merged run, already in the world: the normal as the instanced path's vertex
// stage would have made it, the mesh's own normal for the glass edge, and the item's colours.
struct MergedVertex {
  float pos[3];
  float normal[3];
  float meshNormal[3];
  float color[4];
  float emission[4];
};
static_assert(sizeof(MergedVertex) == 68);

// One UI quad, four texels of the quad texture: rect in pixels, colour, texture coordinates,
// fill method, share and a radial fill's edge direction.
struct UiInstance {
  float rect[4];
  float color[4];
  float uv[4];
  float fill[4];
};
static_assert(sizeof(UiInstance) == 64);

struct PictureTex {
  std::weak_ptr<Picture> owner;
  GLuint tex = 0;
};

class GlRenderer : public Renderer {
 public:
  ~GlRenderer() override;
  bool Init(std::string& error);
  void Render(World& world, int w, int h) override;
  bool ReadPixels(int w, int h, std::vector<uint8_t>& rgba) override;

 private:
  // The GL objects the frames draw with, made once by Init.
  void MakeWhiteTexture();
  void MakeQuadStream();
  void MakeParticleStreams();
  void MakeInstanceStream();
  void MakeLineStream();
  void MakeMergedStreams();
  void MakeUiObjects();
  void MakeAtlasTexture();
  // gl_mesh_pass.cpp
  GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh);
  void DrawMeshes(const std::vector<MeshItem>& items, const std::vector<MeshRun>& runs, bool transparent);
  void WriteMerged(const std::vector<MeshItem>& items, const MeshRun& run);
  void DrawLines();
  void DrawParticles();
  void DrawFlares(int w, int h);
  void EnsureEnvironment(Vec3 sky, Vec3 ground);
  // gl_ui_pass.cpp
  void PrepareUi(World& world, int w, int h);
  void FillUiInstances();
  void DrawUi(int w, int h);
  void EnsureUiIndices(size_t quads);
  void DrawQuad(Program& p, Vec4 rect);
  GLuint PictureTexture(const std::shared_ptr<Picture>& pic);
  void AddUiInstance(Vec4 rect, Vec4 uv, const Color& color, int fillMethod, float fill) {
    UiInstance& in = uiInstances_.emplace_back();
    std::memcpy(in.rect, &rect[0], sizeof in.rect);
    std::memcpy(in.uv, &uv[0], sizeof in.uv);
    std::memcpy(in.color, &color[0], sizeof in.color);
    in.fill[0] = float(fillMethod);
    in.fill[1] = fill;
    // A radial fill's edge, clockwise from the top: worked out once a quad, not once a pixel.
    const float angle = fillMethod == 2 ? fill * 6.2831853f : 0.f;
    in.fill[2] = std::sin(angle);
    in.fill[3] = -std::cos(angle);
  }
  // gl_text.cpp
  void AddTextInstances(const UiItem& text);
  void UploadAtlas();
  // gl_renderer.cpp
  bool Ready(std::initializer_list<std::pair<ProgramKind, Program*>> programs);
  void SetSceneUniforms(Program& p, Vec3 sky, Vec3 ground);
  void SweepMeshes();
  bool EnsureTarget(int w, int h);

  // Built when a frame first needs them: a menu never compiles the scene's programs.
  Program mesh_, glass_, ui_, stretch_, uiQuads_, uiFills_;
  bool desktop_ = true;                     // GL 3.3 core; false: GLES 3.0
  GLuint white_ = 0;                        // 1x1 texture behind plain coloured images
  GLuint env_ = 0;                          // what glass reflects: a small equirectangular map of the scene's colours
  std::array<float, 15> envKey_{};          // the colours it was made from; compared every frame, so no heap
  GLuint quadVao_ = 0, quadVbo_ = 0;        // unit quad 0..1 (screen-space)
  GLuint particleVao_ = 0, cornerVbo_ = 0;  // corners -0.5..0.5 + instance stream
  GLuint instanceVbo_ = 0;
  size_t instanceCap_ = 0;
  GLuint particleVbo_ = 0;
  size_t particleCap_ = 0;
  GLuint lineVao_ = 0, lineVbo_ = 0;
  // Merged runs: one vertex and one index stream, rewritten each list, that keep their storage.
  GLuint mergedVao_ = 0, mergedVbo_ = 0, mergedIbo_ = 0;
  size_t mergedCap_ = 0, mergedIndexCap_ = 0;
  std::vector<MergedVertex> merged_;
  std::vector<uint32_t> mergedIndices_;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const Picture*, PictureTex> pictures_;
  // The UI: one list per frame, shared with the null renderer, drawn from instances.
  FrameUi uiList_;
  UiAtlas atlas_;
  GLuint atlasTex_ = 0;
  int atlasTexSize_ = 0;  // the texture's side; the atlas may have grown past it
  GLuint uiVao_ = 0, quadTex_ = 0;
  int quadRows_ = 0;  // rows of the quad texture, 1024 texels (256 quads) each
  GLuint uiIbo_ = 0;  // two triangles over each quad's four corners, for every quad of the texture
  size_t uiIboQuads_ = 0;
  int uiCover_ = -1;  // the frame's UI item that hides all before it (OpaqueCover), -1 if none
  std::vector<UiInstance> uiInstances_;
  std::vector<uint32_t> uiRunStart_;  // first instance of each batch, then one past the last
  std::vector<UiAtlas::GlyphQuad> glyphQuads_;
  GLuint fbo_ = 0, fboColor_ = 0, fboDepth_ = 0;  // the colour is a texture, drawn up to the window
  int fboW_ = 0, fboH_ = 0;
  GLint fboFilter_ = GL_LINEAR;  // how the colour is read when stretched
  uint64_t frame_ = 0;
  FrameScene scene_;
  std::vector<FlareQuad> flares_;  // the frame's visible flares, storage kept
  std::vector<Instance> instances_;
  std::vector<float> scratch_;
};

}  // namespace sr::gl
