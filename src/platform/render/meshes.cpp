// Built-in shapes and the "mesh" asset loader (Wavefront OBJ: v, vn, f).
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/render/render.h"
#include "platform/services/quote.h"

namespace sr {

// Compares squared lengths and takes one square root at the end. Distance is from the mesh origin,
// not the centre of the vertices; an empty mesh gives 0, the 1 x 1 x 1 box about 0.866.
float Mesh::Radius() const {
  float r2 = 0.f;
  for (const Vec3& p : positions) r2 = std::max(r2, glm::dot(p, p));
  return std::sqrt(r2);
}

namespace {

// u and v are half-edges, so the quad spans 2u by 2v. Swapping them flips both normal and winding.
void AddQuad(Mesh& m, Vec3 c, Vec3 u, Vec3 v) {
  // Corners c +- u +- v; normal u x v, wound counter-clockwise seen from the normal's side.
  Vec3 n = glm::normalize(glm::cross(u, v));
  // Read before the corners are appended, so the indices land on this quad's own vertices: a box's
  // second face starts at 4 and adds 4, 5, 6, 4, 6, 7.
  uint32_t base = uint32_t(m.positions.size());
  Vec3 corners[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
  for (const Vec3& p : corners) {
    m.positions.push_back(p);
    m.normals.push_back(n);
  }
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// Faces share no vertices, which keeps the edges hard: 24 vertices, 36 indices. Each u, v pair is
// ordered so that u x v points outward.
std::shared_ptr<Mesh> MakeBox(Vec3 size) {
  auto m = std::make_shared<Mesh>();
  Vec3 h = size * 0.5f;
  AddQuad(*m, {h.x, 0, 0}, {0, 0, -h.z}, {0, h.y, 0});
  AddQuad(*m, {-h.x, 0, 0}, {0, 0, h.z}, {0, h.y, 0});
  AddQuad(*m, {0, h.y, 0}, {h.x, 0, 0}, {0, 0, -h.z});
  AddQuad(*m, {0, -h.y, 0}, {h.x, 0, 0}, {0, 0, h.z});
  AddQuad(*m, {0, 0, h.z}, {h.x, 0, 0}, {0, h.y, 0});
  AddQuad(*m, {0, 0, -h.z}, {-h.x, 0, 0}, {0, h.y, 0});
  return m;
}

std::shared_ptr<Mesh> MakePlane() {
  auto m = std::make_shared<Mesh>();
  AddQuad(*m, {0, 0, 0}, {0.5f, 0, 0}, {0, 0, -0.5f});
  return m;
}

std::shared_ptr<Mesh> MakeSphere(int rings, int segments) {
  auto m = std::make_shared<Mesh>();
  for (int r = 0; r <= rings; ++r) {
    float phi = float(M_PI) * float(r) / float(rings);
    // Exact poles: sin(pi) in floats is not 0, and the pole triangles would be slivers.
    float sinPhi = (r == 0 || r == rings) ? 0.f : std::sin(phi);
    float cosPhi = r == 0 ? 1.f : r == rings ? -1.f : std::cos(phi);
    // Runs to segments inclusive: the seam column is stored twice, so a + 1 below needs no
    // wrap-around.
    for (int s = 0; s <= segments; ++s) {
      float theta = 2.f * float(M_PI) * float(s) / float(segments);
      Vec3 n(sinPhi * std::cos(theta), cosPhi, sinPhi * std::sin(theta));
      m->positions.push_back(n * 0.5f);
      m->normals.push_back(n);
    }
  }
  uint32_t stride = uint32_t(segments + 1);
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      uint32_t a = uint32_t(r) * stride + uint32_t(s), b = a + stride;
      // On the first ring a and a + 1 are both the pole, on the last b and b + 1 are, so the
      // triangle without area is left out. 16 rings of 24 segments give 720 triangles.
      if (r > 0)
        for (uint32_t i : {a, a + 1, b}) m->indices.push_back(i);
      if (r < rings - 1)
        for (uint32_t i : {a + 1, b + 1, b}) m->indices.push_back(i);
    }
  return m;
}

}  // namespace

std::shared_ptr<Mesh> BuiltinMesh(const std::string& shape) {
  // Built on the first call, then shared: a change made through a returned pointer shows for every
  // user of that shape.
  static const std::map<std::string, std::shared_ptr<Mesh>> shapes = {
      {"box", MakeBox({1, 1, 1})},
      {"pane", MakeBox({1, 1, 0.04f})},
      {"plane", MakePlane()},
      {"sphere", MakeSphere(16, 24)},
  };
  auto it = shapes.find(shape);
  return it == shapes.end() ? nullptr : it->second;
}

// OBJ faces may be polygons (fanned) and may omit normals (then flat normals are made).
std::shared_ptr<Asset> LoadObjMesh(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open mesh file";
    return nullptr;
  }
  std::vector<Vec3> pos, nrm;
  auto m = std::make_shared<Mesh>();
  // Corners with the same position and normal index reuse one output vertex.
  std::map<std::pair<int, int>, uint32_t> seen;
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    return nullptr;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream ls(line);
    std::string tag;
    ls >> tag;
    if (tag == "v" || tag == "vn") {
      Vec3 v;
      if (!(ls >> v.x >> v.y >> v.z)) return fail("expected three numbers");
      (tag == "v" ? pos : nrm).push_back(v);
    } else if (tag == "f") {
      std::vector<uint32_t> face;
      std::string item;
      while (ls >> item) {
        int vi = 0, ni = 0;
        size_t s1 = item.find('/');
        try {
          vi = std::stoi(item.substr(0, s1));
          if (s1 != std::string::npos) {
            size_t s2 = item.find('/', s1 + 1);
            // Accepts "7", "7/2", "7//5" and "7/2/5"; the middle index is ignored, and ni stays 0
            // when no normal is given.
            if (s2 != std::string::npos && s2 + 1 < item.size()) ni = std::stoi(item.substr(s2 + 1));
          }
        } catch (...) {
          return fail("bad face index " + QuoteName(item));
        }
        // Negative indices count back from the latest position read so far: with 8 positions, -1
        // becomes 8 and -8 becomes 1.
        if (vi < 0) vi = int(pos.size()) + vi + 1;
        if (ni < 0) ni = int(nrm.size()) + ni + 1;
        if (vi < 1 || vi > int(pos.size()) || ni > int(nrm.size())) return fail("face index out of range");
        auto key = std::make_pair(vi, ni);
        auto it = seen.find(key);
        // A corner without a normal always gets a new vertex, since a shared one could hold only
        // one face's flat normal.
        if (it == seen.end() || ni == 0) {
          m->positions.push_back(pos[size_t(vi - 1)]);
          // Zero marks a normal still to be filled in by the fan below.
          m->normals.push_back(ni ? nrm[size_t(ni - 1)] : Vec3(0.f));
          uint32_t idx = uint32_t(m->positions.size() - 1);
          if (ni) seen[key] = idx;
          face.push_back(idx);
        } else {
          face.push_back(it->second);
        }
      }
      if (face.size() < 3) return fail("a face needs three corners");
      // Five corners give (0, 1, 2), (0, 2, 3), (0, 3, 4), which suits convex faces.
      for (size_t i = 1; i + 1 < face.size(); ++i) {
        uint32_t tri[3] = {face[0], face[i], face[i + 1]};
        Vec3 a = m->positions[tri[0]], b = m->positions[tri[1]], c = m->positions[tri[2]];
        Vec3 fn = glm::cross(b - a, c - a);
        // A triangle without area keeps a zero normal instead of dividing by zero, so a later
        // triangle of the fan can still fill its shared corners.
        if (glm::dot(fn, fn) > 0.f) fn = glm::normalize(fn);
        for (uint32_t t : tri) {
          if (m->normals[t] == Vec3(0.f)) m->normals[t] = fn;
          m->indices.push_back(t);
        }
      }
    }
  }
  if (m->indices.empty()) {
    error = "no faces";
    return nullptr;
  }
  return m;
}

}  // namespace sr
