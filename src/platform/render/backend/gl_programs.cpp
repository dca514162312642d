// The GL renderer's programs: the shader sources of the scene and of the screen, and their
// compile and link.
#include "platform/render/backend/gl_renderer.h"

#include <string>
#include <utility>

namespace sr::gl {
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
// Merged runs carry world-space vertices: the matrix is the identity and iM0 holds the
// mesh's own normal, which the glass edge reads.
uniform int uMerged;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec3 vEmission;
out vec3 vLocal;
out vec3 vLocalNormal;
out vec3 vScale;
void main() {
  mat4 m = uMerged == 1 ? mat4(1.0) : mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  // For rotation times scale, the inverse transpose is the matrix over the squared scales.
  vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
  vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
  vColor = iColor;
  vEmission = iEmission.rgb * iEmission.a;
  vLocal = aPos;
  vLocalNormal = uMerged == 1 ? iM0.xyz : aNormal;
  vScale = sqrt(s2);
  gl_Position = uViewProj * w;
}
)";

// Every pass blends premultiplied (ONE, ONE_MINUS_SRC_ALPHA), so colours leave scaled by their
// alpha. Glass makes use of it: the faint tinted body covers what is behind by its alpha, while
// the reflection and the highlights are added on top, so a clear pane can mirror the room
// brightly without turning opaque.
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
// Glass and everything else are programs of their own: a software rasteriser shades both sides
// of a branch for every pixel, so one program for both made every wall pay for the glass's
// reflection, highlight and edge.
#ifdef SR_GLASS
const int uGlass = 1;
#else
const int uGlass = 0;
#endif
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
  fragColor = vec4(col * alpha, alpha);
}
)";

// Screen quads: UI images and glyphs (rect, colour, texture coordinates and one of the three
// fill methods, read from a float texture by vertex number: four corners a quad, indexed, so a
// software rasteriser shades four vertices a quad rather than six), lens
// flares (a soft core, a halo and a horizontal streak, added to what is behind), and the
// particles (camera-facing soft dots, one instance each, fading into the fog). One source
// for all three keeps start-up short: every program costs a compile, a link and, on a
// software rasteriser, a few milliseconds more at its first draw. The UI quads alone (the
// SR_UI_QUADS build, see BuildPrograms) pay for that once more, as they draw the most.
const char* kScreenVs = R"(
in vec2 aCorner;
in vec4 iPosSize;
in vec4 iColor;
uniform highp sampler2D uQuads;
#ifdef SR_UI_QUADS
const int uMode = 0;
#else
uniform int uMode;
#endif
uniform vec4 uRect;
uniform vec2 uScreen;
uniform vec4 uUv;
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vLocal;
out vec2 vUv;
out vec4 vColor;
out float vDist;
out vec4 vFill;  // one value over the quad: method, share, and a radial fill's edge direction
// Padding: the glass program hands its fragments twenty floats, all read, and a software
// rasteriser compiles the routine that sets up triangles for each count of inputs, afresh in
// every process. Twenty here too make the programs share one. They are zero, from a uniform
// never set, but per vertex and each its own: the linker folds away outputs that are
// constant, uniform or copies of another. The UI's whole images do without: they cover the
// most pixels, and each float read costs every one of them more than the routine costs once.
out vec4 vPad0;
out vec3 vPad1;
uniform float uZero;
void main() {
  float zero = float(gl_VertexID) * uZero;
  vPad0 = zero * vec4(1.0, 2.0, 3.0, 4.0);
  vPad1 = zero * vec3(5.0, 6.0, 7.0);
  vFill = vec4(0.0, 1.0, 0.0, 0.0);
#ifdef SR_UI_QUADS
  if (uMode == 0) {
    int quad = gl_VertexID / 4;
    vDist = 0.0;
    int k = gl_VertexID % 4;
    vec2 corner = vec2(k == 1 || k == 2 ? 1.0 : 0.0, k >= 2 ? 1.0 : 0.0);
    int t = quad * 4;
    ivec2 at = ivec2(t % 1024, t / 1024);
    vec4 rect = texelFetch(uQuads, at, 0);
    vec4 uv = texelFetch(uQuads, at + ivec2(2, 0), 0);
    vec2 q = rect.xy + corner * rect.zw;
    gl_Position = vec4(q.x / uScreen.x * 2.0 - 1.0, 1.0 - q.y / uScreen.y * 2.0, 0.0, 1.0);
    vLocal = corner;
    vUv = mix(uv.xy, uv.zw, corner);
    vColor = texelFetch(uQuads, at + ivec2(1, 0), 0);
    vFill = texelFetch(uQuads, at + ivec2(3, 0), 0);
    return;
  }
#endif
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
  vColor = vec4(1.0);
  vDist = 0.0;
}
)";

const char* kUiFs = R"(
in vec2 vLocal;
in vec2 vUv;
in vec4 vColor;
in float vDist;
in vec4 vFill;
in vec4 vPad0;
in vec3 vPad1;
uniform sampler2D uTex;
uniform vec4 uColor;
#ifdef SR_UI_QUADS
const int uMode = 0;
#else
uniform int uMode;
#endif
uniform vec2 uFog;
out vec4 fragColor;
void main() {
#if defined(SR_UI_QUADS) && !defined(SR_UI_FILLS)
  float pad = 0.0;  // the padding left unread: see the vertex stage
#else
  float pad = dot(vPad0.xyz, vPad1) + vPad0.w;  // zero, but read
#endif
  if (uMode == 2) {
    float r = length(vLocal) * 2.0;
    float a = clamp(1.0 - r, 0.0, 1.0);
    a = a * a;
    float fog = clamp((vDist - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    fragColor = vec4(vColor.rgb * (vColor.a * a * (1.0 - fog)), 0.0);  // added to what is behind
    return;
  }
  if (uMode == 1) {
    vec2 d = (vLocal - vec2(0.5)) * 2.0;
    float r = length(d);
    float core = exp(-r * r * 18.0);
    float halo = exp(-r * r * 3.0) * 0.35;
    float ring = exp(-pow((r - 0.7) * 9.0, 2.0)) * 0.12;
    float streak = exp(-abs(d.y) * 40.0) * exp(-abs(d.x) * 1.5) * 0.6;
    fragColor = vec4(uColor.rgb * (core + halo + ring + streak) * uColor.a, 0.0);  // added
    return;
  }
#if !defined(SR_UI_QUADS) || defined(SR_UI_FILLS)
  // Partly filled images (bars, rings) have a program of their own: the rest of the UI would
  // pay for these tests at every pixel.
  float fill = vFill.y;
  if (fill < 1.0) {
    if (vFill.x < 0.5 && vLocal.x > fill) discard;
    if (vFill.x > 0.5 && vFill.x < 1.5 && 1.0 - vLocal.y > fill) discard;
    if (vFill.x > 1.5) {
      // Clockwise from the top up to the edge's direction (sin, -cos of the share's angle),
      // told by the signs of two cross products: a software rasteriser shades every branch for
      // every pixel of every quad, and an angle would cost each of them an arctangent.
      vec2 d = vLocal - vec2(0.5);
      bool rightHalf = d.x >= 0.0;
      bool beforeEdge = d.x * vFill.w - d.y * vFill.z >= 0.0;
      if (fill <= 0.5 ? !(rightHalf && beforeEdge) : !(rightHalf || beforeEdge)) discard;
    }
  }
#endif
  vec4 c = vColor * texture(uTex, vUv);
  fragColor = vec4(c.rgb * c.a, c.a + pad);
}
)";

// The smaller picture of the lower quality levels stretched over the window: two triangles
// from the vertex number and one texture read a pixel, no more. Cheaper than a blit under a
// software rasteriser, whose blit runs a program of its own with more to it.
const char* kStretchVs = R"(
out vec2 vUv;
void main() {
  int k = gl_VertexID < 3 ? gl_VertexID : gl_VertexID - 2;  // 0 1 2, 1 2 3
  vec2 corner = vec2(k == 1 || k == 3 ? 1.0 : 0.0, k >= 2 ? 1.0 : 0.0);
  vUv = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kStretchFs = R"(
in vec2 vUv;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv); }
)";

struct ProgramSource {
  Program* prog;
  const char* vs;
  const char* fs;
  std::vector<const char*> attributes;
};

// Every compile and link is issued before any status is asked for: a driver that compiles on
// threads of its own works on all of them at once, and none waits on a query in between.
bool BuildAll(const char* header, const std::vector<ProgramSource>& list, std::string& error) {
#ifndef __EMSCRIPTEN__
  if (epoxy_has_gl_extension("GL_KHR_parallel_shader_compile")) glMaxShaderCompilerThreadsKHR(0xFFFFFFFFu);
  else if (epoxy_has_gl_extension("GL_ARB_parallel_shader_compile")) glMaxShaderCompilerThreadsARB(0xFFFFFFFFu);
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

}  // namespace

bool BuildPrograms(bool desktop, const std::vector<std::pair<ProgramKind, Program*>>& wanted, std::string& error) {
  const char* header =
      desktop ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  // The UI's quads: the screen program with its mode fixed, so the other modes' code folds
  // away. A software rasteriser runs every branch of a shader for every vertex and pixel.
  static const std::string quadsVs = std::string("#define SR_UI_QUADS\n") + kScreenVs;
  static const std::string quadsFs = std::string("#define SR_UI_QUADS\n") + kUiFs;
  static const std::string fillsFs = std::string("#define SR_UI_QUADS\n#define SR_UI_FILLS\n") + kUiFs;
  static const std::string glassFs = std::string("#define SR_GLASS\n") + kMeshFs;
  const std::vector<const char*> meshAttributes = {"aPos", "aNormal", "iM0",    "iM1",
                                                   "iM2",  "iM3",     "iColor", "iEmission"};
  std::vector<ProgramSource> list;
  for (auto [kind, prog] : wanted) switch (kind) {
      case ProgramKind::Mesh: list.push_back({prog, kMeshVs, kMeshFs, meshAttributes}); break;
      case ProgramKind::Glass: list.push_back({prog, kMeshVs, glassFs.c_str(), meshAttributes}); break;
      case ProgramKind::Screen: list.push_back({prog, kScreenVs, kUiFs, {"aCorner", "iPosSize", "iColor"}}); break;
      case ProgramKind::Stretch: list.push_back({prog, kStretchVs, kStretchFs, {}}); break;
      case ProgramKind::UiQuads: list.push_back({prog, quadsVs.c_str(), quadsFs.c_str(), {}}); break;
      case ProgramKind::UiFills: list.push_back({prog, quadsVs.c_str(), fillsFs.c_str(), {}}); break;
    }
  return BuildAll(header, list, error);
}

}  // namespace sr::gl
