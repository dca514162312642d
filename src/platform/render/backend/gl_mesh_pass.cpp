// The GL renderer's scene pass: meshes drawn instanced (opaque, then glass), ropes,
// particles, lens flares, and the surroundings glass reflects.
#include <algorithm>
#include <cmath>

#include "platform/fx/fx.h"
#include "platform/render/backend/gl_renderer.h"

namespace sr::gl {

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
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(uint32_t)), mesh->indices.data(),
               GL_STATIC_DRAW);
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
    for (const Vec3& p : mesh->positions) box = box && glm::all(glm::lessThan(glm::abs(glm::abs(p) - hi), Vec3(1e-5f)));
    if (box) g.boxHalf = hi;
  }
  return &(meshes_[mesh.get()] = g);
}

// Writes a merged run's items into the merged streams, each vertex through its item's matrix
// as the vertex stage of the instanced path would, so both paths light and fog alike.
void GlRenderer::WriteMerged(const std::vector<MeshItem>& items, const MeshRun& run) {
  size_t v = merged_.size(), k = mergedIndices_.size();
  merged_.resize(v + run.vertices);
  mergedIndices_.resize(k + run.indices);
  for (uint32_t i = run.first; i < run.first + run.count; ++i) {
    const MeshItem& it = items[i];
    const Mesh& m = **it.mesh;
    const glm::mat3 basis(it.model);
    const Vec3 s2(glm::dot(basis[0], basis[0]), glm::dot(basis[1], basis[1]), glm::dot(basis[2], basis[2]));
    const Vec3 inverseS2 = 1.f / glm::max(s2, Vec3(1e-8f));
    const uint32_t base = uint32_t(v);
    for (size_t p = 0; p < m.positions.size(); ++p, ++v) {
      MergedVertex& out = merged_[v];
      const Vec3 local = m.positions[p];
      const Vec3 n = p < m.normals.size() ? m.normals[p] : Vec3(0, 1, 0);
      const Vec3 world = Vec3(it.model * Vec4(local, 1.f));
      const Vec3 normal = basis * (n * inverseS2);
      std::memcpy(out.pos, &world[0], sizeof out.pos);
      std::memcpy(out.normal, &normal[0], sizeof out.normal);
      std::memcpy(out.meshNormal, &n[0], sizeof out.meshNormal);
      std::memcpy(out.color, &it.color[0], sizeof out.color);
      std::memcpy(out.emission, &it.emission[0], sizeof out.emission);
    }
    for (uint32_t index : m.indices) mergedIndices_[k++] = base + index;
  }
}

// Walks the collector's runs: an instanced draw per run of one mesh, one plain draw per merged
// run. Opaque items are grouped by mesh, transparent ones by mesh with each group back to
// front, batched shards each by its own depth (so merged runs blend in order).
void GlRenderer::DrawMeshes(const std::vector<MeshItem>& items, const std::vector<MeshRun>& runs, bool transparent) {
  if (runs.empty()) return;
  instances_.resize(items.size());
  merged_.clear();
  mergedIndices_.clear();
  size_t instanced = 0;
  for (const MeshRun& run : runs) {
    if (run.merged) {
      WriteMerged(items, run);
      continue;
    }
    for (uint32_t i = run.first; i < run.first + run.count; ++i, ++instanced) {
      const MeshItem& it = items[i];
      std::memcpy(instances_[instanced].model, &it.model[0][0], sizeof instances_[instanced].model);
      std::memcpy(instances_[instanced].color, &it.color[0], sizeof instances_[instanced].color);
      std::memcpy(instances_[instanced].emission, &it.emission[0], sizeof instances_[instanced].emission);
    }
  }
  // A fresh store every time: rewriting one the last frame still reads would stall.
  if (instanced) {
    size_t bytes = instanced * sizeof(Instance);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    instanceCap_ = std::max(bytes, instanceCap_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCap_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances_.data());
  }
  if (!merged_.empty()) {
    glBindVertexArray(mergedVao_);  // the index buffer binding belongs to the vertex array
    size_t bytes = merged_.size() * sizeof(MergedVertex), indexBytes = mergedIndices_.size() * sizeof(uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, mergedVbo_);
    mergedCap_ = std::max(bytes, mergedCap_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mergedCap_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), merged_.data());
    mergedIndexCap_ = std::max(indexBytes, mergedIndexCap_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mergedIndexCap_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(indexBytes), mergedIndices_.data());
  }

  const Vec3 noBox(0.f);
  size_t instance = 0, index = 0;
  Program* inUse = nullptr;
  for (const MeshRun& run : runs) {
    const MeshItem& head = items[run.first];
    Program& p = transparent && head.glass ? glass_ : mesh_;
    if (&p != inUse) glUseProgram(p.id);
    inUse = &p;
    if (run.merged) {
      glUniform1i(p.U("uMerged"), 1);
      glUniform3fv(p.U("uBoxHalf"), 1, &noBox[0]);
      glBindVertexArray(mergedVao_);
      glDrawElements(GL_TRIANGLES, GLsizei(run.indices), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(index * sizeof(uint32_t)));
      index += run.indices;
      continue;
    }
    glUniform1i(p.U("uMerged"), 0);
    GpuMesh* g = Upload(*head.mesh);
    glBindVertexArray(g->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (GLuint a = 0; a < 6; ++a) {
      size_t offset = instance * sizeof(Instance) + (a < 4 ? a * 16 : 64 + (a - 4) * 16);
      glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offset));
    }
    glUniform3fv(p.U("uBoxHalf"), 1, &g->boxHalf[0]);
    glDrawElementsInstanced(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr, GLsizei(run.count));
    instance += run.count;
  }
  // Ropes come next through the lit program.
  glUseProgram(mesh_.id);
  glUniform1i(mesh_.U("uMerged"), 0);
}

// Ropes as strips that turn their face to the camera along their whole length.
void GlRenderer::DrawLines() {
  if (scene_.lines.empty()) return;
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  for (GLuint a = 2; a <= 7; ++a) glDisableVertexAttribArray(a);
  const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (GLuint a = 0; a < 4; ++a) glVertexAttrib4fv(2 + a, identity[a]);
  glUseProgram(mesh_.id);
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
  if (!count || !Ready({{ProgramKind::Screen, &ui_}})) return;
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
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(count));
  ++stats_.drawCalls;
}

void GlRenderer::DrawFlares(int w, int h) {
  CollectFlares(scene_, w, h, flares_);
  if (flares_.empty() || !Ready({{ProgramKind::Screen, &ui_}})) return;
  glUseProgram(ui_.id);
  glBindVertexArray(quadVao_);
  glUniform2f(ui_.U("uScreen"), float(w), float(h));
  glUniform4f(ui_.U("uUv"), 0, 0, 1, 1);
  glUniform1i(ui_.U("uMode"), 1);
  for (const FlareQuad& f : flares_) {
    glUniform4f(ui_.U("uColor"), f.color.r, f.color.g, f.color.b, f.intensity);
    DrawQuad(ui_, f.rect);
  }
}

// The surroundings glass mirrors, painted from the scene's own colours: ground below, the
// fog's colour at the horizon, sky above, strips of ceiling light along the way ahead, lit
// openings around the horizon and the sun. Remade only when those colours change.
void GlRenderer::EnsureEnvironment(Vec3 sky, Vec3 ground) {
  const Color bg = scene_.background;
  const std::array<float, 15> key = {bg.r,
                                     bg.g,
                                     bg.b,
                                     sky.x,
                                     sky.y,
                                     sky.z,
                                     ground.x,
                                     ground.y,
                                     ground.z,
                                     scene_.toLight.x,
                                     scene_.toLight.y,
                                     scene_.toLight.z,
                                     scene_.lightColor.x,
                                     scene_.lightColor.y,
                                     scene_.lightColor.z};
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
      Vec3 c = d.y > 0.f ? glm::mix(horizon, top, std::pow(d.y, 0.6f))
                         : glm::mix(horizon, ground * 0.5f, std::pow(-d.y, 0.5f));
      if (d.y > 0.08f) {
        // Two strips of ceiling light running along the way, and cross beams between them.
        float lateral = d.x / d.y, along = d.z / d.y;
        float strip = std::max(0.f, 1.f - std::abs(std::abs(lateral) - 0.6f) * 5.f);
        float beam = std::abs(lateral) < 0.6f
                         ? std::max(0.f, 1.f - std::abs(std::fmod(std::abs(along) + 0.5f, 2.f) - 1.f) * 6.f)
                         : 0.f;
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

}  // namespace sr::gl
