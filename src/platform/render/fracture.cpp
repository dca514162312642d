// Voronoi fracture of a pane. Sites cluster loosely around a point near the middle so the
// pieces look like glass broken from an impact: small shards inside, long ones at the rim.
#include "platform/render/fracture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/asset.h"

namespace sr {

namespace {

// splitmix64: a tiny stream of its own so fracturing never moves the game's random sequence.
struct SplitMix {
  uint64_t s;
  uint64_t Next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float Unit() { return float(Next() >> 40) / float(1ull << 24); }  // [0, 1)
};

class FractureAsset : public Asset {
 public:
  std::shared_ptr<const std::vector<ShardPiece>> pieces;
};

Vec2 PolygonCentroid(const std::vector<Vec2>& poly) {
  float a = 0.f;
  Vec2 c(0.f);
  for (size_t i = 0; i < poly.size(); ++i) {
    Vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
    float cross = p.x * q.y - q.x * p.y;
    a += cross;
    c += (p + q) * cross;
  }
  if (std::abs(a) < 1e-9f) {
    Vec2 m(0.f);
    for (Vec2 p : poly) m += p;
    return poly.empty() ? m : m / float(poly.size());
  }
  return c / (3.f * a);
}

ShardPiece Extrude(const std::vector<Vec2>& poly, float thickness) {
  ShardPiece piece;
  Vec2 c = PolygonCentroid(poly);
  piece.center = Vec3(c, 0.f);
  piece.area = PolygonArea(poly);
  const float hz = thickness * 0.5f;
  const size_t n = poly.size();
  auto mesh = std::make_shared<Mesh>();
  auto& P = mesh->positions;
  auto& N = mesh->normals;
  auto& I = mesh->indices;
  auto vert = [&](Vec2 p, float z, Vec3 normal) {
    P.push_back(Vec3(p - c, z));
    N.push_back(normal);
    return uint32_t(P.size() - 1);
  };
  // Front face (towards -z, where the camera comes from): reversed winding seen from +z.
  uint32_t f0 = uint32_t(P.size());
  for (Vec2 p : poly) vert(p, -hz, Vec3(0.f, 0.f, -1.f));
  for (size_t i = 1; i + 1 < n; ++i) {
    I.push_back(f0);
    I.push_back(f0 + uint32_t(i + 1));
    I.push_back(f0 + uint32_t(i));
  }
  uint32_t b0 = uint32_t(P.size());
  for (Vec2 p : poly) vert(p, hz, Vec3(0.f, 0.f, 1.f));
  for (size_t i = 1; i + 1 < n; ++i) {
    I.push_back(b0);
    I.push_back(b0 + uint32_t(i));
    I.push_back(b0 + uint32_t(i + 1));
  }
  for (size_t i = 0; i < n; ++i) {
    Vec2 p = poly[i], q = poly[(i + 1) % n];
    Vec2 e = q - p;
    float len = std::sqrt(e.x * e.x + e.y * e.y);
    if (len < 1e-7f) continue;
    Vec3 normal(e.y / len, -e.x / len, 0.f);
    uint32_t a = vert(p, -hz, normal), b = vert(q, -hz, normal);
    uint32_t d = vert(q, hz, normal), e2 = vert(p, hz, normal);
    I.insert(I.end(), {a, b, d, a, d, e2});
  }
  for (Vec2 p : poly) {
    piece.hull.push_back(Vec3(p - c, -hz));
    piece.hull.push_back(Vec3(p - c, hz));
  }
  piece.mesh = std::move(mesh);
  return piece;
}

}  // namespace

float PolygonArea(const std::vector<Vec2>& poly) {
  float a = 0.f;
  for (size_t i = 0; i < poly.size(); ++i) {
    Vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a * 0.5f;
}

std::vector<Vec2> ClipPolygon(const std::vector<Vec2>& poly, Vec2 origin, Vec2 normal) {
  std::vector<Vec2> out;
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    Vec2 a = poly[i], b = poly[(i + 1) % n];
    float da = glm::dot(a - origin, normal), db = glm::dot(b - origin, normal);
    if (da <= 0.f) out.push_back(a);
    if ((da < 0.f && db > 0.f) || (da > 0.f && db < 0.f)) out.push_back(a + (b - a) * (da / (da - db)));
  }
  return out;
}

std::vector<ShardPiece> FracturePane(Vec3 size, int pieces, uint32_t seed) {
  pieces = std::clamp(pieces, 1, 64);
  const float w = std::max(size.x, 1e-3f), h = std::max(size.y, 1e-3f);
  const float t = std::max(size.z, 1e-4f);
  SplitMix rng{uint64_t(seed) * 0x2545F4914F6CDD1Dull + 1};
  // The impact point, somewhere in the middle third.
  Vec2 impact((rng.Unit() - 0.5f) * w / 3.f, (rng.Unit() - 0.5f) * h / 3.f);
  std::vector<Vec2> sites;
  for (int i = 0; i < pieces; ++i) {
    Vec2 s;
    if (i < pieces / 2) {
      // Around the impact: the radius grows with the square of a uniform draw.
      float r = rng.Unit();
      float ang = rng.Unit() * 6.2831853f;
      s = impact + Vec2(std::cos(ang) * w, std::sin(ang) * h) * (0.35f * r * r + 0.05f);
    } else {
      s = Vec2((rng.Unit() - 0.5f) * w, (rng.Unit() - 0.5f) * h);
    }
    s.x = std::clamp(s.x, -0.49f * w, 0.49f * w);
    s.y = std::clamp(s.y, -0.49f * h, 0.49f * h);
    // Two sites on one spot would give an empty cell: nudge.
    for (const Vec2& o : sites)
      if (glm::length(o - s) < 1e-3f * (w + h)) s += Vec2(0.01f * w, 0.007f * h);
    sites.push_back(s);
  }
  const std::vector<Vec2> rect = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
  std::vector<ShardPiece> out;
  const float minArea = w * h * 1e-4f;
  for (size_t i = 0; i < sites.size(); ++i) {
    std::vector<Vec2> cell = rect;
    for (size_t j = 0; j < sites.size() && cell.size() >= 3; ++j) {
      if (i == j) continue;
      Vec2 mid = (sites[i] + sites[j]) * 0.5f;
      cell = ClipPolygon(cell, mid, sites[j] - sites[i]);
    }
    if (cell.size() < 3 || PolygonArea(cell) < minArea) continue;
    out.push_back(Extrude(cell, t));
  }
  return out;
}

std::shared_ptr<const std::vector<ShardPiece>> FracturedPane(Vec3 size, int pieces, uint32_t seed) {
  char key[96];
  std::snprintf(key, sizeof key, "%.4gx%.4gx%.4g-%d-%u", double(size.x), double(size.y), double(size.z), pieces,
                unsigned(seed));
  AssetStore& store = AssetStore::Get();
  std::string err;
  if (auto cached = std::dynamic_pointer_cast<FractureAsset>(store.Load("fracture", key, err))) return cached->pieces;
  auto made = std::make_shared<std::vector<ShardPiece>>(FracturePane(size, pieces, seed));
  for (size_t i = 0; i < made->size(); ++i)
    store.Put("mesh", "fracture/" + std::string(key) + "/" + std::to_string(i), (*made)[i].mesh);
  auto asset = std::make_shared<FractureAsset>();
  asset->pieces = made;
  store.Put("fracture", key, asset);
  return made;
}

}  // namespace sr
