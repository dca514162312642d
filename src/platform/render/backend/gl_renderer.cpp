// The OpenGL renderer: lit, fogged meshes drawn instanced, glass, particles, ropes, flares,
// then the UI canvases. Only what GLES 3.0 also has is used.
#ifdef __EMSCRIPTEN__
#include "platform/render/backend/gles3.h"
#else
#include <epoxy/gl.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/fx/fx.h"
#include "platform/render/draw_list.h"
#include "platform/render/backend/ui_atlas.h"
#include "platform/services/log.h"
#include "platform/ui/ui_system.h"

namespace sr {
namespace {

const char* kMeshVs = R"(
in vec3 aPos;
in vec3 aNormal;
in vec4 iM0;
in vec4 iM1;
in vec4 iM2;
in vec4 iM3;
in vec4 iColor;
in vec4 iEmission;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec3 vEmission;
out vec3 vLocal;
out vec3 vLocalNormal;
out vec3 vScale;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  // For rotation times scale, the inverse transpose is the matrix over the squared scales.
  vec3 s2 = vec3(dot(iM0.xyz, iM0.xyz), dot(iM1.xyz, iM1.xyz), dot(iM2.xyz, iM2.xyz));
  vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
  vColor = iColor;
  vEmission = iEmission.rgb * iEmission.a;
  vLocal = aPos;
  vLocalNormal = aNormal;
  vScale = sqrt(s2);
  gl_Position = uViewProj * w;
}
)";

// Glass is drawn premultiplied (blend ONE, ONE_MINUS_SRC_ALPHA): the faint tinted body covers
// what is behind by its alpha, while the reflection and the highlights are added on top, so
// a clear pane can mirror the room brightly without turning opaque.
const char* kMeshFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec3 vEmission;
in vec3 vLocal;
in vec3 vLocalNormal;
in vec3 vScale;
uniform vec3 uEye;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform int uGlass;
uniform int uRim;
uniform int uPremul;
uniform vec3 uBoxHalf;
uniform sampler2D uEnv;
out vec4 fragColor;
vec3 Env(vec3 d) {
  vec2 uv = vec2(atan(d.x, d.z) * 0.15915494 + 0.5, acos(clamp(d.y, -1.0, 1.0)) * 0.31830989);
  return texture(uEnv, uv).rgb;
}
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 v = normalize(uEye - vWorld);
  float diff = max(dot(n, uToLight), 0.0);
  vec3 amb = mix(uGround, uSky, n.y * 0.5 + 0.5);
  vec3 base = vColor.rgb;
  vec3 col;
  float alpha = vColor.a;
  vec3 added = vec3(0.0);
  if (uGlass == 1) {
    float facing = abs(dot(n, v));
    float fresnel = 0.04 + 0.96 * pow(1.0 - facing, 3.0);
    vec3 h = normalize(uToLight + v);
    float highlight = pow(max(dot(n, h), 0.0), 160.0);
    // The edge: on a box, a band along the face's border; on a shard, its broken sides.
    float edge = 0.0;
    if (uBoxHalf.x > 0.0) {
      vec3 d = (uBoxHalf - abs(vLocal)) * vScale;
      float mid = d.x + d.y + d.z - min(d.x, min(d.y, d.z)) - max(d.x, max(d.y, d.z));
      edge = 1.0 - smoothstep(0.0, 0.03, mid);
      edge += 0.25 * (1.0 - smoothstep(0.03, 0.12, mid));
    } else if (abs(vLocalNormal.z) < 0.5) {
      edge = 0.8;
    }
    float a = alpha * 0.35 + edge * 0.35;
    vec3 body = base * (amb * 0.8 + uLightColor * diff * 0.4) + edge * mix(base, vec3(1.0), 0.6) * 0.9;
    float reflectivity = uRim == 1 ? mix(0.26, 0.95, fresnel) : 0.2;
    vec3 env = Env(reflect(-v, n));
    added = env * reflectivity + highlight * uLightColor * 1.5 + vEmission;
    col = body;
    alpha = clamp(a + reflectivity * 0.25, 0.0, 1.0);
  } else {
    vec3 h = normalize(uToLight + v);
    float highlight = pow(max(dot(n, h), 0.0), 24.0) * 0.15;
    col = base * (amb + uLightColor * diff) + vEmission + highlight * uLightColor;
  }
  float dist = length(uEye - vWorld);
  float fog = clamp((dist - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  fog = fog * fog * (3.0 - 2.0 * fog);
  if (uPremul == 1) {
    // Into the fog a transparent face fades out: the fog is what lies behind it.
    fragColor = vec4((col * alpha + added) * (1.0 - fog), alpha * (1.0 - fog));
    return;
  }
  col = mix(col + added, uFogColor, fog);
  fragColor = vec4(col, alpha);
}
)";

// Screen quads: UI images and glyphs (rect, colour, texture coordinates and one of the three
// fill methods, read from a float texture: an instance is 64 quads, so a software rasteriser
// that runs its vertex pipeline once per instance is not paid per quad), lens
// flares (a soft core, a halo and a horizontal streak, added to what is behind), and the
// particles (camera-facing soft dots, one instance each, fading into the fog). One program
// for all three keeps start-up short: every program costs a compile, a link and, on a
// software rasteriser, a few milliseconds more at its first draw.
const char* kScreenVs = R"(
in vec2 aCorner;
in vec4 iPosSize;
in vec4 iColor;
uniform highp sampler2D uQuads;
uniform int uQuadFirst;
uniform int uQuadCount;
uniform int uMode;
uniform vec4 uRect;
uniform vec2 uScreen;
uniform vec4 uUv;
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vLocal;
out vec2 vUv;
out vec4 vColor;
out float vDist;
flat out vec2 vFill;
void main() {
  vFill = vec2(0.0, 1.0);
  if (uMode == 0) {
    int quad = gl_InstanceID * 64 + gl_VertexID / 6;
    vDist = 0.0;
    if (quad >= uQuadCount) {  // the last instance's spare corners: nothing to draw
      gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
      vLocal = vec2(0.0);
      vUv = vec2(0.0);
      vColor = vec4(0.0);
      return;
    }
    int k = gl_VertexID % 6;
    vec2 corner = vec2(k == 1 || k == 2 || k == 4 ? 1.0 : 0.0, k == 2 || k == 4 || k == 5 ? 1.0 : 0.0);
    int t = (uQuadFirst + quad) * 4;
    ivec2 at = ivec2(t % 1024, t / 1024);
    vec4 rect = texelFetch(uQuads, at, 0);
    vec4 uv = texelFetch(uQuads, at + ivec2(2, 0), 0);
    vec2 q = rect.xy + corner * rect.zw;
    gl_Position = vec4(q.x / uScreen.x * 2.0 - 1.0, 1.0 - q.y / uScreen.y * 2.0, 0.0, 1.0);
    vLocal = corner;
    vUv = mix(uv.xy, uv.zw, corner);
    vColor = texelFetch(uQuads, at + ivec2(1, 0), 0);
    vFill = texelFetch(uQuads, at + ivec2(3, 0), 0).xy;
    return;
  }
  if (uMode == 2) {
    vec4 vp = uView * vec4(iPosSize.xyz, 1.0);
    vp.xy += aCorner * iPosSize.w;
    vLocal = aCorner;
    vUv = vec2(0.0);
    vColor = iColor;
    vDist = -vp.z;
    gl_Position = uProj * vp;
    return;
  }
  vec2 p = uRect.xy + aCorner * uRect.zw;
  gl_Position = vec4(p.x / uScreen.x * 2.0 - 1.0, 1.0 - p.y / uScreen.y * 2.0, 0.0, 1.0);
  vLocal = aCorner;
  vUv = mix(uUv.xy, uUv.zw, aCorner);
  vColor = vec4(0.0);
  vDist = 0.0;
}
)";

const char* kUiFs = R"(
in vec2 vLocal;
in vec2 vUv;
in vec4 vColor;
in float vDist;
flat in vec2 vFill;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform int uMode;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
  if (uMode == 2) {
    float r = length(vLocal) * 2.0;
    float a = clamp(1.0 - r, 0.0, 1.0);
    a = a * a;
    float fog = clamp((vDist - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * a * (1.0 - fog));
    return;
  }
  if (uMode == 1) {
    vec2 d = (vLocal - vec2(0.5)) * 2.0;
    float r = length(d);
    float core = exp(-r * r * 18.0);
    float halo = exp(-r * r * 3.0) * 0.35;
    float ring = exp(-pow((r - 0.7) * 9.0, 2.0)) * 0.12;
    float streak = exp(-abs(d.y) * 40.0) * exp(-abs(d.x) * 1.5) * 0.6;
    fragColor = vec4(uColor.rgb * (core + halo + ring + streak) * uColor.a, 1.0);
    return;
  }
  float fill = vFill.y;
  if (fill < 1.0) {
    if (vFill.x < 0.5 && vLocal.x > fill) discard;
    if (vFill.x > 0.5 && vFill.x < 1.5 && 1.0 - vLocal.y > fill) discard;
    if (vFill.x > 1.5) {
      vec2 d = vLocal - vec2(0.5);
      float a = atan(d.x, -d.y);
      if (a < 0.0) a += 6.2831853;
      if (a / 6.2831853 > fill) discard;
    }
  }
  fragColor = vColor * texture(uTex, vUv);
}
)";

struct Program {
  GLuint id = 0;
  std::map<std::string, GLint> uniforms;
  GLint U(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    GLint loc = glGetUniformLocation(id, name);
    uniforms[name] = loc;
    return loc;
  }
};

struct ProgramSource {
  Program* prog;
  const char* vs;
  const char* fs;
  std::vector<const char*> attributes;
};

// Every compile and link is issued before any status is asked for: a driver that compiles on
// threads of its own works on all of them at once, and none waits on a query in between.
bool BuildPrograms(const char* header, const std::vector<ProgramSource>& list, std::string& error) {
#ifndef __EMSCRIPTEN__
  if (epoxy_has_gl_extension("GL_KHR_parallel_shader_compile"))
    glMaxShaderCompilerThreadsKHR(0xFFFFFFFFu);
  else if (epoxy_has_gl_extension("GL_ARB_parallel_shader_compile"))
    glMaxShaderCompilerThreadsARB(0xFFFFFFFFu);
#endif
  std::vector<GLuint> shaders;
  for (const ProgramSource& p : list)
    for (auto [type, body] : {std::pair{GL_VERTEX_SHADER, p.vs}, std::pair{GL_FRAGMENT_SHADER, p.fs}}) {
      GLuint sh = glCreateShader(type);
      const char* parts[] = {header, body};
      glShaderSource(sh, 2, parts, nullptr);
      glCompileShader(sh);
      shaders.push_back(sh);
    }
  for (size_t i = 0; i < list.size(); ++i) {
    Program& prog = *list[i].prog;
    prog.id = glCreateProgram();
    glAttachShader(prog.id, shaders[2 * i]);
    glAttachShader(prog.id, shaders[2 * i + 1]);
    for (size_t a = 0; a < list[i].attributes.size(); ++a)
      glBindAttribLocation(prog.id, GLuint(a), list[i].attributes[a]);
    glLinkProgram(prog.id);
  }
  bool ok = true;
  char log[2048] = {};
  for (size_t i = 0; i < shaders.size() && ok; ++i) {
    GLint compiled = 0;
    glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
      glGetShaderInfoLog(shaders[i], sizeof log, nullptr, log);
      error = std::string("shader: ") + log;
      ok = false;
    }
  }
  for (size_t i = 0; i < list.size() && ok; ++i) {
    GLint linked = 0;
    glGetProgramiv(list[i].prog->id, GL_LINK_STATUS, &linked);
    if (!linked) {
      glGetProgramInfoLog(list[i].prog->id, sizeof log, nullptr, log);
      error = std::string("program: ") + log;
      ok = false;
    }
  }
  // Attached shaders live on with their programs; deleting them here only marks them.
  for (GLuint sh : shaders) glDeleteShader(sh);
  return ok;
}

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

// One UI quad, four texels of the quad texture: rect in pixels, colour, texture coordinates,
// fill method and share.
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
  GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh);
  void SweepMeshes();
  void DrawMeshes(const std::vector<MeshItem>& items, bool glass);
  void DrawLines();
  void DrawParticles();
  void DrawFlares(int w, int h);
  bool Occluded(Vec3 target) const;
  void DrawUi(World& world, int w, int h);
  void AddUiInstance(Vec4 rect, Vec4 uv, const Color& color, int fillMethod, float fill);
  void UploadAtlas();
  void DrawQuad(Program& p, Vec4 rect);
  GLuint PictureTexture(const std::shared_ptr<Picture>& pic);
  bool EnsureTarget(int w, int h);
  void EnsureEnvironment(Vec3 sky, Vec3 ground);

  Program mesh_, ui_;
  GLuint white_ = 0;  // 1x1 texture behind plain coloured images
  GLuint env_ = 0;    // what glass reflects: a small equirectangular map of the scene's colours
  std::vector<float> envKey_;  // the colours it was made from
  GLuint quadVao_ = 0, quadVbo_ = 0;          // unit quad 0..1 (screen-space)
  GLuint particleVao_ = 0, cornerVbo_ = 0;     // corners -0.5..0.5 + instance stream
  GLuint instanceVbo_ = 0;
  size_t instanceCap_ = 0;
  GLuint particleVbo_ = 0;
  size_t particleCap_ = 0;
  GLuint lineVao_ = 0, lineVbo_ = 0;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const Picture*, PictureTex> pictures_;
  // The UI: one list per frame, shared with the null renderer, drawn from instances.
  FrameUi uiList_;
  UiAtlas atlas_;
  GLuint atlasTex_ = 0;
  GLuint uiVao_ = 0, quadTex_ = 0;
  int quadRows_ = 0;  // rows of the quad texture, 1024 texels (256 quads) each
  std::vector<UiInstance> uiInstances_;
  std::vector<uint32_t> uiRunStart_;  // first instance of each batch, then one past the last
  std::vector<UiAtlas::GlyphQuad> glyphQuads_;
  GLuint fbo_ = 0, fboColor_ = 0, fboDepth_ = 0;
  int fboW_ = 0, fboH_ = 0;
  uint64_t frame_ = 0;
  FrameScene scene_;
  std::vector<Instance> instances_;
  std::vector<float> scratch_;
};

GlRenderer::~GlRenderer() {
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [k, p] : pictures_) glDeleteTextures(1, &p.tex);
  glDeleteTextures(1, &atlasTex_);
  glDeleteTextures(1, &quadTex_);
  GLuint bufs[] = {quadVbo_, cornerVbo_, instanceVbo_, particleVbo_, lineVbo_};
  glDeleteBuffers(5, bufs);
  GLuint vaos[] = {quadVao_, particleVao_, lineVao_, uiVao_};
  glDeleteVertexArrays(4, vaos);
  if (fbo_) {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &fboColor_);
    glDeleteRenderbuffers(1, &fboDepth_);
  }
  glDeleteTextures(1, &white_);
  if (env_) glDeleteTextures(1, &env_);
  for (Program* p : {&mesh_, &ui_})
    if (p->id) glDeleteProgram(p->id);
}

bool GlRenderer::Init(std::string& error) {
#ifdef __EMSCRIPTEN__
  const bool desktop = false;  // WebGL2
#else
  const bool desktop = epoxy_is_desktop_gl();
#endif
  const char* header = desktop ? "#version 330 core\n"
                                             : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  if (!BuildPrograms(header,
                     {{&mesh_, kMeshVs, kMeshFs, {"aPos", "aNormal", "iM0", "iM1", "iM2", "iM3", "iColor", "iEmission"}},
                      {&ui_, kScreenVs, kUiFs, {"aCorner", "iPosSize", "iColor"}}},
                     error))
    return false;

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

  const float quad[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  glGenVertexArrays(1, &quadVao_);
  glBindVertexArray(quadVao_);
  glGenBuffers(1, &quadVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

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
  // Both streams start with room for a busy room, so the first frames do not regrow them.
  particleCap_ = 2048 * 8 * sizeof(float);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particleCap_), nullptr, GL_STREAM_DRAW);
  for (GLuint a = 1; a <= 2; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<void*>(uintptr_t((a - 1) * 4 * sizeof(float))));
    glVertexAttribDivisor(a, 1);
  }

  glGenBuffers(1, &instanceVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  instanceCap_ = 1024 * sizeof(Instance);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCap_), nullptr, GL_STREAM_DRAW);

  // Ropes: position + normal per vertex, the per-instance inputs left as constant attributes.
  glGenVertexArrays(1, &lineVao_);
  glBindVertexArray(lineVao_);
  glGenBuffers(1, &lineVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);

  // UI: no vertex streams; the quads come from the quad texture by vertex and instance number.
  glGenVertexArrays(1, &uiVao_);
  glGenTextures(1, &quadTex_);
  glBindTexture(GL_TEXTURE_2D, quadTex_);
  quadRows_ = 8;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1024, quadRows_, 0, GL_RGBA, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenTextures(1, &atlasTex_);
  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, UiAtlas::kSize, UiAtlas::kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  std::string fontError;
  if (!atlas_.OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fontError)) Log::Warn(fontError);
  return true;
}

GpuMesh* GlRenderer::Upload(const std::shared_ptr<Mesh>& mesh) {
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end()) {
    if (!it->second.owner.expired()) return &it->second;
    // A new mesh where a freed one lived: rebuild.
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    meshes_.erase(it);
  }
  GpuMesh g;
  g.owner = mesh;
  std::vector<float> verts;
  verts.reserve(mesh->positions.size() * 6);
  for (size_t i = 0; i < mesh->positions.size(); ++i) {
    Vec3 p = mesh->positions[i];
    Vec3 n = i < mesh->normals.size() ? mesh->normals[i] : Vec3(0, 1, 0);
    verts.insert(verts.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
  }
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(float)), verts.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  // Instance attributes 2..7 read the shared instance stream; offsets are set per draw.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  for (GLuint a = 2; a <= 7; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  g.count = GLsizei(mesh->indices.size());
  // A box (every corner of its bounds, 24 vertices) gets its glass edge drawn from its bounds.
  if (mesh->positions.size() == 24) {
    Vec3 hi(0.f);
    for (const Vec3& p : mesh->positions) hi = glm::max(hi, glm::abs(p));
    bool box = true;
    for (const Vec3& p : mesh->positions)
      box = box && glm::all(glm::lessThan(glm::abs(glm::abs(p) - hi), Vec3(1e-5f)));
    if (box) g.boxHalf = hi;
  }
  return &(meshes_[mesh.get()] = g);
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

// One instanced draw per run of items sharing a mesh: opaque items are grouped by mesh, and
// transparent ones by mesh with each group back to front. Strict back-to-front order across
// meshes would split every shard into its own draw; faint glass hides the difference.
void GlRenderer::DrawMeshes(const std::vector<MeshItem>& items, bool transparent) {
  if (items.empty()) return;
  instances_.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const MeshItem& it = items[i];
    std::memcpy(instances_[i].model, &it.model[0][0], sizeof instances_[i].model);
    std::memcpy(instances_[i].color, &it.color[0], sizeof instances_[i].color);
    std::memcpy(instances_[i].emission, &it.emission[0], sizeof instances_[i].emission);
  }
  size_t bytes = instances_.size() * sizeof(Instance);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // A fresh store every time: rewriting one the last frame still reads would stall.
  instanceCap_ = std::max(bytes, instanceCap_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCap_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances_.data());

  glUniform1i(mesh_.U("uRim"), Quality::effects() ? 1 : 0);
  size_t start = 0;
  while (start < items.size()) {
    size_t end = start + 1;
    // Glass and tinted-but-solid transparent items share a mesh but not a shading path.
    while (end < items.size() && items[end].mesh->get() == items[start].mesh->get() &&
           items[end].glass == items[start].glass)
      ++end;
    GpuMesh* g = Upload(*items[start].mesh);
    glBindVertexArray(g->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (GLuint a = 0; a < 6; ++a) {
      size_t offset = start * sizeof(Instance) + (a < 4 ? a * 16 : 64 + (a - 4) * 16);
      glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offset));
    }
    glUniform1i(mesh_.U("uGlass"), transparent && items[start].glass ? 1 : 0);
    glUniform3fv(mesh_.U("uBoxHalf"), 1, &g->boxHalf[0]);
    glDrawElementsInstanced(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr, GLsizei(end - start));
    ++stats_.drawCalls;
    stats_.triangles += int(g->count / 3 * GLsizei(end - start));
    start = end;
  }
}

// Ropes as strips that turn their face to the camera along their whole length.
void GlRenderer::DrawLines() {
  if (scene_.lines.empty()) return;
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  for (GLuint a = 2; a <= 7; ++a) glDisableVertexAttribArray(a);
  const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (GLuint a = 0; a < 4; ++a) glVertexAttrib4fv(2 + a, identity[a]);
  glUniform1i(mesh_.U("uGlass"), 0);
  for (const LineRenderer* line : scene_.lines) {
    const auto& pts = line->positions;
    if (pts.size() < 2) continue;
    scratch_.clear();
    for (size_t i = 0; i < pts.size(); ++i) {
      Vec3 tangent = pts[std::min(i + 1, pts.size() - 1)] - pts[i > 0 ? i - 1 : 0];
      Vec3 toEye = scene_.eye - pts[i];
      Vec3 side = glm::cross(tangent, toEye);
      float len = glm::length(side);
      side = len > 1e-6f ? side / len * (line->width * 0.5f) : Vec3(line->width * 0.5f, 0, 0);
      Vec3 n = glm::length(toEye) > 1e-6f ? glm::normalize(toEye) : Vec3(0, 0, -1);
      // A rope is round: bend the strip's normals outwards so it shades like a cord.
      Vec3 sn = glm::length(side) > 0.f ? glm::normalize(side) : Vec3(1, 0, 0);
      Vec3 a = pts[i] - side, b = pts[i] + side;
      Vec3 na = glm::normalize(n - sn * 0.8f), nb = glm::normalize(n + sn * 0.8f);
      scratch_.insert(scratch_.end(), {a.x, a.y, a.z, na.x, na.y, na.z, b.x, b.y, b.z, nb.x, nb.y, nb.z});
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratch_.size() * sizeof(float)), scratch_.data(), GL_STREAM_DRAW);
    glVertexAttrib4fv(6, &line->color[0]);
    glVertexAttrib4f(7, 0, 0, 0, 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(pts.size() * 2));
    ++stats_.drawCalls;
  }
}

void GlRenderer::DrawParticles() {
  scratch_.clear();
  for (const ParticleSystem* ps : scene_.particles)
    for (const auto& p : ps->particles()) {
      float t = p.life > 0.f ? std::clamp(p.age / p.life, 0.f, 1.f) : 1.f;
      float size = p.size * (1.f + (ps->sizeOverLife - 1.f) * t);
      Color c = ps->startColor;
      scratch_.insert(scratch_.end(), {p.pos.x, p.pos.y, p.pos.z, size, c.r, c.g, c.b, c.a * (1.f - t)});
    }
  size_t count = scratch_.size() / 8;
  stats_.particles = int(count);
  if (!count) return;
  glUseProgram(ui_.id);
  glUniform1i(ui_.U("uMode"), 2);
  glUniformMatrix4fv(ui_.U("uView"), 1, GL_FALSE, &scene_.view[0][0]);
  glUniformMatrix4fv(ui_.U("uProj"), 1, GL_FALSE, &scene_.proj[0][0]);
  glUniform2f(ui_.U("uFog"), scene_.fogStart, scene_.fogEnd);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  size_t bytes = scratch_.size() * sizeof(float);
  particleCap_ = std::max(bytes, particleCap_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particleCap_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), scratch_.data());
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(count));
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  ++stats_.drawCalls;
}

void GlRenderer::DrawQuad(Program& p, Vec4 rect) {
  glUniform4f(p.U("uRect"), rect.x, rect.y, rect.z, rect.w);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  ++stats_.drawCalls;
}

void GlRenderer::DrawFlares(int w, int h) {
  if (scene_.flares.empty() || !Quality::effects() || !scene_.hasCamera) return;
  glUseProgram(ui_.id);
  glBindVertexArray(quadVao_);
  glUniform2f(ui_.U("uScreen"), float(w), float(h));
  glUniform4f(ui_.U("uUv"), 0, 0, 1, 1);
  glUniform1i(ui_.U("uMode"), 1);
  glBlendFunc(GL_ONE, GL_ONE);
  Mat4 vp = scene_.proj * scene_.view;
  for (const LensFlare* f : scene_.flares) {
    if (f->brightness <= 0.f) continue;
    if (Occluded(f->transform().position())) continue;
    Vec4 clip = vp * Vec4(f->transform().position(), 1.f);
    if (clip.w <= 0.f) continue;
    Vec2 ndc = Vec2(clip) / clip.w;
    Vec2 px((ndc.x * 0.5f + 0.5f) * float(w), (0.5f - ndc.y * 0.5f) * float(h));
    // Far flares sink into the fog like everything else.
    float dist = glm::length(f->transform().position() - scene_.eye);
    float fog = std::clamp((dist - scene_.fogStart) / (scene_.fogEnd - scene_.fogStart), 0.f, 1.f);
    float size = float(h) * 0.2f * std::min(f->brightness, 4.f);
    float intensity = std::min(1.f, f->brightness) * (1.f - fog);
    if (intensity <= 0.f) continue;
    glUniform4f(ui_.U("uColor"), f->color.r, f->color.g, f->color.b, intensity);
    DrawQuad(ui_, Vec4(px.x - size * 0.5f, px.y - size * 0.5f, size, size));
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// A flare behind a wall must not shine through it: the segment from the eye to the flare
// against the local bounds of every opaque mesh (a handful of slab tests per flare).
bool GlRenderer::Occluded(Vec3 target) const {
  for (const MeshItem& it : scene_.opaque) {
    const Mesh& m = **it.mesh;
    if (m.positions.empty()) continue;
    Vec3 lo(1e30f), hi(-1e30f);
    for (const Vec3& p : m.positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    Mat4 inv = glm::inverse(it.model);
    Vec3 a = Vec3(inv * Vec4(scene_.eye, 1.f)), b = Vec3(inv * Vec4(target, 1.f));
    // The flare's own lamp holds it: that mesh does not hide it.
    if (glm::all(glm::greaterThanEqual(b, lo)) && glm::all(glm::lessThanEqual(b, hi))) continue;
    Vec3 d = b - a;
    float t0 = 0.f, t1 = 1.f;
    bool miss = false;
    for (int k = 0; k < 3 && !miss; ++k) {
      if (std::abs(d[k]) < 1e-9f) {
        miss = a[k] < lo[k] || a[k] > hi[k];
        continue;
      }
      float ta = (lo[k] - a[k]) / d[k], tb = (hi[k] - a[k]) / d[k];
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
      miss = t0 > t1;
    }
    if (!miss) return true;
  }
  return false;
}

GLuint GlRenderer::PictureTexture(const std::shared_ptr<Picture>& pic) {
  auto it = pictures_.find(pic.get());
  if (it != pictures_.end() && !it->second.owner.expired()) return it->second.tex;
  if (it != pictures_.end()) {
    glDeleteTextures(1, &it->second.tex);
    pictures_.erase(it);
  }
  if (pic->width <= 0 || pic->height <= 0 || pic->rgba.size() < size_t(pic->width) * size_t(pic->height) * 4)
    return 0;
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

void GlRenderer::AddUiInstance(Vec4 rect, Vec4 uv, const Color& color, int fillMethod, float fill) {
  UiInstance& in = uiInstances_.emplace_back();
  std::memcpy(in.rect, &rect[0], sizeof in.rect);
  std::memcpy(in.uv, &uv[0], sizeof in.uv);
  std::memcpy(in.color, &color[0], sizeof in.color);
  in.fill[0] = float(fillMethod);
  in.fill[1] = fill;
  in.fill[2] = in.fill[3] = 0.f;
}

// Only the rows that changed go up: a frame whose labels use glyphs already in the atlas
// uploads nothing.
void GlRenderer::UploadAtlas() {
  if (atlas_.dirtyEnd() <= atlas_.dirtyFirst()) return;
  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  int y0 = atlas_.dirtyFirst(), rows = atlas_.dirtyEnd() - y0;
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, UiAtlas::kSize, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                  atlas_.pixels() + size_t(y0) * UiAtlas::kSize * 4);
  atlas_.MarkUploaded();
}

// Canvases, then overlays (dialogs, the ad screen, the rate box), lowest layer first: the
// list the null renderer also walks, one instanced draw per batch.
void GlRenderer::DrawUi(World& world, int w, int h) {
  CollectUi(world, w, h, uiList_, stats_);
  if (uiList_.items.empty()) return;
  uiInstances_.clear();
  uiRunStart_.clear();
  for (const UiBatch& b : uiList_.batches) {
    uiRunStart_.push_back(uint32_t(uiInstances_.size()));
    for (uint32_t i = b.first; i < b.first + b.count; ++i) {
      const UiItem& it = uiList_.items[i];
      if (it.kind == UiItem::Kind::Text) {
        glyphQuads_.clear();
        atlas_.LayOut(*it.text, it.pixelSize, it.alignment, it.rect, glyphQuads_);
        for (const UiAtlas::GlyphQuad& g : glyphQuads_) AddUiInstance(g.rect, g.uv, it.color, 0, 1.f);
        continue;
      }
      Vec4 uv(0.f, 0.f, 1.f, 1.f);
      if (!b.texture) {
        uv = atlas_.WhiteUv();
        if (it.picture && *it.picture && !atlas_.PictureUv(*it.picture, uv)) continue;  // full: next frame
      }
      AddUiInstance(it.rect, uv, it.color, it.fillMethod, it.fill);
    }
  }
  uiRunStart_.push_back(uint32_t(uiInstances_.size()));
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

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glUseProgram(ui_.id);
  glBindVertexArray(uiVao_);
  glUniform2f(ui_.U("uScreen"), float(w), float(h));
  glUniform1i(ui_.U("uTex"), 0);
  glUniform1i(ui_.U("uQuads"), 1);
  glUniform1i(ui_.U("uMode"), 0);
  glActiveTexture(GL_TEXTURE0);
  for (size_t k = 0; k < uiList_.batches.size(); ++k) {
    uint32_t first = uiRunStart_[k], count = uiRunStart_[k + 1] - first;
    if (!count) continue;
    const UiBatch& b = uiList_.batches[k];
    GLuint tex = b.texture ? PictureTexture(*b.texture) : atlasTex_;
    glBindTexture(GL_TEXTURE_2D, tex ? tex : white_);
    glUniform1i(ui_.U("uQuadFirst"), GLint(first));
    glUniform1i(ui_.U("uQuadCount"), GLint(count));
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6 * 64, GLsizei((count + 63) / 64));
  }
  // What did not fit is drawn from an emptied atlas next frame.
  if (atlas_.full()) atlas_.Reset();
}

// The surroundings glass mirrors, painted from the scene's own colours: ground below, the
// fog's colour at the horizon, sky above, strips of ceiling light along the way ahead, lit
// openings around the horizon and the sun. Remade only when those colours change.
void GlRenderer::EnsureEnvironment(Vec3 sky, Vec3 ground) {
  const Color bg = scene_.background;
  std::vector<float> key = {bg.r, bg.g, bg.b, sky.x, sky.y, sky.z, ground.x, ground.y, ground.z,
                            scene_.toLight.x, scene_.toLight.y, scene_.toLight.z,
                            scene_.lightColor.x, scene_.lightColor.y, scene_.lightColor.z};
  if (env_ && key == envKey_) return;
  envKey_ = key;
  constexpr int kW = 64, kH = 32;
  std::vector<uint8_t> px(size_t(kW) * kH * 4);
  const Vec3 light = scene_.lightColor;
  // A darker base under bright features: a reflection reads by its contrast.
  const Vec3 horizon = Vec3(bg) * 0.6f + light * 0.12f;
  const Vec3 top = sky * 0.7f;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float phi = ((float(x) + 0.5f) / kW - 0.5f) * 6.2831853f, theta = (float(y) + 0.5f) / kH * 3.1415927f;
      Vec3 d(std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi));
      Vec3 c = d.y > 0.f ? glm::mix(horizon, top, std::pow(d.y, 0.6f)) : glm::mix(horizon, ground * 0.5f, std::pow(-d.y, 0.5f));
      if (d.y > 0.08f) {
        // Two strips of ceiling light running along the way, and cross beams between them.
        float lateral = d.x / d.y, along = d.z / d.y;
        float strip = std::max(0.f, 1.f - std::abs(std::abs(lateral) - 0.6f) * 5.f);
        float beam = std::abs(lateral) < 0.6f ? std::max(0.f, 1.f - std::abs(std::fmod(std::abs(along) + 0.5f, 2.f) - 1.f) * 6.f) : 0.f;
        c += light * (strip * 0.7f + beam * 0.3f) * std::min(1.f, d.y * 6.f);
      }
      if (std::abs(d.y) < 0.3f) {
        // Lit openings along the walls at eye height, some brighter than others.
        float cellPos = phi / 6.2831853f * 16.f + 16.f;
        int cellIndex = int(cellPos);
        float band = cellPos - float(cellIndex);
        float bright = 0.45f + 0.55f * float((cellIndex * 7 + 3) % 5) / 4.f;
        c += light * (band > 0.2f && band < 0.75f ? bright : 0.f) * (1.f - std::abs(d.y) / 0.3f);
      }
      c += light * std::pow(std::max(0.f, glm::dot(d, scene_.toLight)), 48.f) * 2.f;
      uint8_t* o = &px[(size_t(y) * kW + size_t(x)) * 4];
      for (int k = 0; k < 3; ++k) o[k] = uint8_t(std::lround(std::clamp(c[k], 0.f, 1.f) * 255.f));
      o[3] = 255;
    }
  if (!env_) glGenTextures(1, &env_);
  glBindTexture(GL_TEXTURE_2D, env_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

bool GlRenderer::EnsureTarget(int w, int h) {
  if (fbo_ && fboW_ == w && fboH_ == h) return true;
  if (!fbo_) {
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &fboColor_);
    glGenRenderbuffers(1, &fboDepth_);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, fboColor_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, fboDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fboColor_);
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

  // Lower quality levels shade fewer pixels and stretch the picture back up.
  float scale = Quality::renderScale();
  int rw = std::max(1, int(float(w) * scale)), rh = std::max(1, int(float(h) * scale));
  bool offscreen = (rw != w || rh != h) && EnsureTarget(rw, rh);
  if (!offscreen) {
    rw = w;
    rh = h;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? fbo_ : 0);
  glViewport(0, 0, rw, rh);
  Color bg = scene_.background;
  glClearColor(bg.r, bg.g, bg.b, 1.f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  if (scene_.hasCamera) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the mirrored view (see Camera::View)
    glUseProgram(mesh_.id);
    Mat4 vp = scene_.proj * scene_.view;
    glUniformMatrix4fv(mesh_.U("uViewProj"), 1, GL_FALSE, &vp[0][0]);
    glUniform3fv(mesh_.U("uEye"), 1, &scene_.eye[0]);
    glUniform3fv(mesh_.U("uToLight"), 1, &scene_.toLight[0]);
    glUniform3fv(mesh_.U("uLightColor"), 1, &scene_.lightColor[0]);
    Vec3 sky = Vec3(0.32f, 0.36f, 0.44f) + Vec3(bg) * 0.5f;
    Vec3 ground = Vec3(0.2f, 0.19f, 0.18f) + Vec3(bg) * 0.35f;
    glUniform3fv(mesh_.U("uSky"), 1, &sky[0]);
    glUniform3fv(mesh_.U("uGround"), 1, &ground[0]);
    glUniform3f(mesh_.U("uFogColor"), bg.r, bg.g, bg.b);
    // Without effects the fog is a plain linear band that starts later.
    float fogStart = Quality::effects() ? scene_.fogStart : scene_.fogStart + (scene_.fogEnd - scene_.fogStart) * 0.3f;
    glUniform2f(mesh_.U("uFog"), fogStart, scene_.fogEnd);
    EnsureEnvironment(sky, ground);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, env_);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(mesh_.U("uEnv"), 1);
    glUniform1i(mesh_.U("uPremul"), 0);
    DrawMeshes(scene_.opaque, false);
    glDisable(GL_CULL_FACE);
    DrawLines();
    // Glass: the faces towards the camera, blended, writing no depth.
    glEnable(GL_CULL_FACE);
    glUseProgram(mesh_.id);
    glDepthMask(GL_FALSE);
    glUniform1i(mesh_.U("uPremul"), 1);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawMeshes(scene_.transparent, true);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    DrawParticles();
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    DrawFlares(rw, rh);
  }
  if (offscreen) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, rw, rh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glViewport(0, 0, w, h);
  DrawUi(world, w, h);
  glBindVertexArray(0);
}

bool GlRenderer::ReadPixels(int w, int h, std::vector<uint8_t>& rgba) {
  if (w <= 0 || h <= 0) return false;
  std::vector<uint8_t> raw(size_t(w) * size_t(h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  if (glGetError() != GL_NO_ERROR) return false;
  // GL rows run bottom-up.
  rgba.resize(raw.size());
  size_t row = size_t(w) * 4;
  for (int y = 0; y < h; ++y) std::memcpy(&rgba[size_t(y) * row], &raw[size_t(h - 1 - y) * row], row);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

}  // namespace

std::unique_ptr<Renderer> Renderer::CreateGL(std::string& error) {
  auto r = std::make_unique<GlRenderer>();
  if (!r->Init(error)) return nullptr;
  return r;
}

}  // namespace sr
