// Voronoi fracture of a pane from an impact point: a web of radial and ring cracks, small
// splinters at the impact, long shards at the rim.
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

// The pieces made once per key and kept in the asset store, their meshes under
// "fracture/<key>/<i>" so every copy of a broken thing shares them.
template <class Make>
std::shared_ptr<const std::vector<ShardPiece>> CachedFracture(const char* key, Make make) {
  AssetStore& store = AssetStore::Get();
  if (auto cached = std::dynamic_pointer_cast<FractureAsset>(store.Find("fracture", key))) return cached->pieces;
  auto made = std::make_shared<std::vector<ShardPiece>>(make());
  for (size_t i = 0; i < made->size(); ++i)
    store.Put("mesh", "fracture/" + std::string(key) + "/" + std::to_string(i), (*made)[i].mesh);
  auto asset = std::make_shared<FractureAsset>();
  asset->pieces = made;
  store.Put("fracture", key, asset);
  return made;
}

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

// The direction of the smallest rectangle around a convex polygon: one of its sides lies along
// an edge of the polygon, so trying every edge finds it.
Vec2 TightestAxis(const std::vector<Vec2>& poly) {
  Vec2 best(1.f, 0.f);
  float bestArea = 1e30f;
  for (size_t i = 0; i < poly.size(); ++i) {
    Vec2 e = poly[(i + 1) % poly.size()] - poly[i];
    float len = std::sqrt(e.x * e.x + e.y * e.y);
    if (len < 1e-7f) continue;
    Vec2 u = e / len, v(-u.y, u.x);
    float u0 = 1e30f, u1 = -1e30f, v0 = 1e30f, v1 = -1e30f;
    for (Vec2 p : poly) {
      float a = glm::dot(p, u), b = glm::dot(p, v);
      u0 = std::min(u0, a), u1 = std::max(u1, a), v0 = std::min(v0, b), v1 = std::max(v1, b);
    }
    // A hair of preference for the first of two equal rectangles keeps the choice stable.
    float area = (u1 - u0) * (v1 - v0);
    if (area < bestArea * (1.f - 1e-5f)) bestArea = area, best = u;
  }
  return best;
}

ShardPiece Extrude(const std::vector<Vec2>& poly, float thickness) {
  ShardPiece piece;
  Vec2 c = PolygonCentroid(poly);
  piece.center = Vec3(c, 0.f);
  piece.area = PolygonArea(poly);
  // The piece's frame: x along the tightest rectangle, a turn about z (never a mirror).
  const Vec2 u = TightestAxis(poly), v(-u.y, u.x);
  piece.rotation = glm::angleAxis(std::atan2(u.y, u.x), Vec3(0.f, 0.f, 1.f));
  auto local = [&](Vec2 p) { return Vec2(glm::dot(p - c, u), glm::dot(p - c, v)); };
  const float hz = thickness * 0.5f;
  const size_t n = poly.size();
  auto mesh = std::make_shared<Mesh>();
  auto& P = mesh->positions;
  auto& N = mesh->normals;
  auto& I = mesh->indices;
  P.reserve(6 * n);
  N.reserve(6 * n);
  I.reserve(12 * n);
  piece.hull.reserve(2 * n);
  auto vert = [&](Vec2 p, float z, Vec3 normal) {
    P.push_back(Vec3(local(p), z));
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
    Vec2 out(e.y / len, -e.x / len);
    Vec3 normal(glm::dot(out, u), glm::dot(out, v), 0.f);
    uint32_t a = vert(p, -hz, normal), b = vert(q, -hz, normal);
    uint32_t d = vert(q, hz, normal), e2 = vert(p, hz, normal);
    I.insert(I.end(), {a, b, d, a, d, e2});
  }
  Vec2 lo(1e30f), hi(-1e30f);
  for (Vec2 p : poly) {
    Vec2 q = local(p);
    lo = glm::min(lo, q), hi = glm::max(hi, q);
    piece.hull.push_back(Vec3(q, -hz));
    piece.hull.push_back(Vec3(q, hz));
  }
  piece.boxSize = Vec3(hi - lo, thickness);
  piece.boxCenter = Vec3((lo + hi) * 0.5f, 0.f);
  mesh->batched = true;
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

namespace {

// ClipPolygon into `out`, whose room is reused from cut to cut. A cut that keeps every corner
// (the bisector of a far site) leaves `poly` as it is and answers false, without a copy.
bool ClipPolygonInto(const std::vector<Vec2>& poly, Vec2 origin, Vec2 normal, std::vector<Vec2>& out) {
  const size_t n = poly.size();
  bool cuts = false;
  for (size_t i = 0; i < n && !cuts; ++i) cuts = glm::dot(poly[i] - origin, normal) > 0.f;
  if (!cuts) return false;
  out.clear();
  for (size_t i = 0; i < n; ++i) {
    Vec2 a = poly[i], b = poly[(i + 1) % n];
    float da = glm::dot(a - origin, normal), db = glm::dot(b - origin, normal);
    if (da <= 0.f) out.push_back(a);
    if ((da < 0.f && db > 0.f) || (da > 0.f && db < 0.f)) out.push_back(a + (b - a) * (da / (da - db)));
  }
  return true;
}

}  // namespace

std::vector<Vec2> ClipPolygon(const std::vector<Vec2>& poly, Vec2 origin, Vec2 normal) {
  std::vector<Vec2> out;
  if (!ClipPolygonInto(poly, origin, normal, out)) out = poly;
  return out;
}

namespace {

// Sites for a pane broken at `impact`: a web of spokes and rings around it. Cells of sites
// laid out by angle and radius meet along lines through the impact (the radial cracks) and
// along arcs around it; the rings widen outwards, so shards are small and splintered near the
// impact and long towards the rim. A few tiny cells right at the impact are the splinters.
std::vector<Vec2> WebSites(float w, float h, int pieces, SplitMix& rng, Vec2 impact) {
  auto inside = [&](Vec2 s) { return std::abs(s.x) < 0.495f * w && std::abs(s.y) < 0.495f * h; };
  const float reach =
      std::sqrt(std::pow(w * 0.5f + std::abs(impact.x), 2.f) + std::pow(h * 0.5f + std::abs(impact.y), 2.f));
  const int spokes = std::clamp(pieces / 5, 5, 11);
  std::vector<float> spokeAngle(static_cast<size_t>(spokes));
  const float base = rng.Unit() * 6.2831853f;
  for (int k = 0; k < spokes; ++k)
    spokeAngle[size_t(k)] = base + (float(k) + (rng.Unit() - 0.5f) * 0.45f) * 6.2831853f / float(spokes);
  const int splinters = std::min(pieces / 8, 5);
  const float inner = 0.035f * std::min(w, h);
  // The ring growth that yields about the pieces asked for: rings grow until they pass the
  // farthest corner; fewer, wider rings for fewer pieces.
  std::vector<Vec2> best;
  for (float growth = 1.35f; growth < 4.f; growth *= 1.08f) {
    SplitMix local = rng;  // the same jitter for every try, so the pattern only widens
    std::vector<Vec2> sites;
    sites.push_back(impact);
    for (int i = 0; i < splinters; ++i) {
      float a = local.Unit() * 6.2831853f, r = inner * (0.6f + local.Unit() * 0.9f);
      sites.push_back(impact + Vec2(std::cos(a), std::sin(a)) * r);
    }
    float r0 = inner * 2.4f;
    for (int ring = 0; r0 < reach * 1.2f; ++ring) {
      float r1 = r0 * growth;
      for (int k = 0; k < spokes; ++k) {
        float a0 = spokeAngle[size_t(k)],
              a1 = spokeAngle[size_t((k + 1) % spokes)] + (k + 1 == spokes ? 6.2831853f : 0.f);
        // Every other ring is turned half a sector, so arcs do not line up into circles.
        float t = (ring % 2 ? 0.25f : 0.5f) + (local.Unit() - 0.5f) * 0.35f;
        float a = a0 + (a1 - a0) * t;
        float r = r0 + (r1 - r0) * (0.35f + local.Unit() * 0.3f);
        Vec2 s = impact + Vec2(std::cos(a), std::sin(a)) * r;
        if (inside(s)) sites.push_back(s);
      }
      r0 = r1;
    }
    // The last web with at least the pieces asked for wins; trimmed below.
    if (int(sites.size()) < pieces && !best.empty()) break;
    best = std::move(sites);
    if (int(best.size()) <= pieces) break;
  }
  // Too many by a few: the farthest go, which leaves the rim's shards a little longer; of two
  // sites as far, the earlier stays. The order is worked out on indices with std::sort, not with
  // std::stable_sort on the sites: the release build's GCC 12 -O3 vectorises stable_sort's
  // scratch-buffer set-up for glm vectors wrongly and the sort read that buffer uninitialised,
  // so a pane broke into other pieces depending on what the heap held before.
  if (int(best.size()) > pieces) {
    std::vector<std::pair<float, size_t>> order;
    order.reserve(best.size() - 1);
    for (size_t i = 1; i < best.size(); ++i) order.emplace_back(glm::length(best[i] - impact), i);
    std::sort(order.begin(), order.end());
    std::vector<Vec2> kept;
    kept.reserve(size_t(std::max(pieces, 1)));
    kept.push_back(best[0]);
    for (size_t i = 0; i < order.size() && kept.size() < size_t(std::max(pieces, 1)); ++i)
      kept.push_back(best[order[i].second]);
    best = std::move(kept);
  }
  for (size_t i = 0; i < best.size(); ++i) {
    best[i].x = std::clamp(best[i].x, -0.49f * w, 0.49f * w);
    best[i].y = std::clamp(best[i].y, -0.49f * h, 0.49f * h);
    // Two sites on one spot would give an empty cell: nudge.
    for (size_t j = 0; j < i; ++j)
      if (glm::length(best[j] - best[i]) < 1e-3f * (w + h)) best[i] += Vec2(0.01f * w, 0.007f * h);
  }
  return best;
}

}  // namespace

std::vector<ShardPiece> FracturePane(Vec3 size, int pieces, uint32_t seed) {
  const float w = std::max(size.x, 1e-3f), h = std::max(size.y, 1e-3f);
  SplitMix rng{uint64_t(seed) * 0x2545F4914F6CDD1Dull + 1};
  // Without a tap point the break starts somewhere in the middle third.
  Vec2 impact((rng.Unit() - 0.5f) * w / 3.f, (rng.Unit() - 0.5f) * h / 3.f);
  return FracturePane(size, pieces, seed, impact);
}

std::vector<ShardPiece> FracturePane(Vec3 size, int pieces, uint32_t seed, Vec2 impact) {
  pieces = std::clamp(pieces, 1, 64);
  const float w = std::max(size.x, 1e-3f), h = std::max(size.y, 1e-3f);
  const float t = std::max(size.z, 1e-4f);
  impact.x = std::clamp(impact.x, -0.45f * w, 0.45f * w);
  impact.y = std::clamp(impact.y, -0.45f * h, 0.45f * h);
  SplitMix rng{uint64_t(seed) * 0x9E3779B97F4A7C15ull + 7};
  const std::vector<Vec2> sites = WebSites(w, h, pieces, rng, impact);
  const std::vector<Vec2> rect = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
  std::vector<ShardPiece> out;
  const float minArea = w * h * 1e-4f;
  std::vector<Vec2> cell, cut;
  for (size_t i = 0; i < sites.size(); ++i) {
    cell = rect;
    for (size_t j = 0; j < sites.size() && cell.size() >= 3; ++j) {
      if (i == j) continue;
      Vec2 mid = (sites[i] + sites[j]) * 0.5f;
      if (ClipPolygonInto(cell, mid, sites[j] - sites[i], cut)) cell.swap(cut);
    }
    if (cell.size() < 3 || PolygonArea(cell) < minArea) continue;
    out.push_back(Extrude(cell, t));
  }
  return out;
}

namespace {

// A piece cut from one wall of a box: `poly` in the wall's own (u, v) plane, extruded inwards
// by `thickness`, then turned into the box's frame. The extrusion's z runs along -normal so
// the face drawn towards -z is the wall's outside.
// The flat piece keeps its mesh, hull and box; the wall's turn goes into its frame.
ShardPiece WallPiece(const std::vector<Vec2>& poly, float thickness, Vec3 u, Vec3 v, Vec3 normal, float depth) {
  ShardPiece piece = Extrude(poly, thickness);
  const glm::mat3 basis(u, v, -normal);
  piece.center = basis * piece.center + normal * (depth - thickness * 0.5f);
  piece.rotation = glm::normalize(glm::quat_cast(basis) * piece.rotation);
  return piece;
}

}  // namespace

std::vector<ShardPiece> FractureBox(Vec3 size, int pieces, uint32_t seed, BoxBreak kind) {
  pieces = std::clamp(pieces, 6, 64);
  size = glm::max(size, Vec3(1e-3f));
  SplitMix rng{uint64_t(seed) * 0xD1B54A32D192ED03ull + 3};
  std::vector<ShardPiece> out;
  const Vec3 half = size * 0.5f;
  // The six walls: outward normal, and the wall's in-plane axes (u along its longer side).
  const Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
  for (int wall = 0; wall < 6; ++wall) {
    const int a = wall / 2;
    const float sign = wall % 2 ? -1.f : 1.f;
    const Vec3 normal = axes[a] * sign;
    Vec3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
    float hu = half[(a + 1) % 3], hv = half[(a + 2) % 3];
    if (hv > hu) std::swap(u, v), std::swap(hu, hv);
    // (u, v, -normal) must be a turn, not a mirror, or the windings would face inwards.
    if (glm::dot(glm::cross(u, v), normal) > 0.f) v = -v;
    const float depth = half[a];
    if (kind == BoxBreak::Wood) {
      // Boards along the wall's long side, each broken off at both ends into a splintered point.
      const int boards = std::max(2, pieces / 6);
      const float t = 0.12f * std::min(hu, hv) + 0.01f;
      const float gap = 0.015f * hv;
      for (int b = 0; b < boards; ++b) {
        float v0 = -hv + 2.f * hv * float(b) / float(boards) + gap,
              v1 = -hv + 2.f * hv * float(b + 1) / float(boards) - gap;
        float mid = 0.5f * (v0 + v1) + (rng.Unit() - 0.5f) * (v1 - v0) * 0.6f;
        float mid2 = 0.5f * (v0 + v1) + (rng.Unit() - 0.5f) * (v1 - v0) * 0.6f;
        float cutA = hu * (0.05f + 0.25f * rng.Unit()), cutB = hu * (0.05f + 0.25f * rng.Unit());
        float cutC = hu * (0.05f + 0.25f * rng.Unit()), cutD = hu * (0.05f + 0.25f * rng.Unit());
        std::vector<Vec2> board = {{-hu + cutA, v0}, {hu - cutB, v0},  {hu, mid},
                                   {hu - cutC, v1},  {-hu + cutD, v1}, {-hu, mid2}};
        out.push_back(WallPiece(board, t, u, v, normal, depth));
      }
    } else {
      // A metal panel torn in two along a slanted line, both halves a little short of the rim.
      const float t = 0.04f * std::min(hu, hv) + 0.005f;
      const float inset = 0.04f;
      std::vector<Vec2> panel = {{-hu * (1 - inset), -hv * (1 - inset)},
                                 {hu * (1 - inset), -hv * (1 - inset)},
                                 {hu * (1 - inset), hv * (1 - inset)},
                                 {-hu * (1 - inset), hv * (1 - inset)}};
      Vec2 through((rng.Unit() - 0.5f) * hu, (rng.Unit() - 0.5f) * hv);
      float ang = rng.Unit() * 3.1415927f;
      Vec2 n(std::cos(ang), std::sin(ang));
      for (float side : {1.f, -1.f}) {
        auto part = ClipPolygon(panel, through, n * side);
        if (part.size() >= 3 && PolygonArea(part) > 1e-4f * hu * hv)
          out.push_back(WallPiece(part, t, u, v, normal, depth));
      }
    }
  }
  return out;
}

std::shared_ptr<const std::vector<ShardPiece>> FracturedBox(Vec3 size, int pieces, uint32_t seed, BoxBreak kind) {
  char key[112];
  std::snprintf(key, sizeof key, "box-%s-%.4gx%.4gx%.4g-%d-%u", kind == BoxBreak::Wood ? "wood" : "metal",
                double(size.x), double(size.y), double(size.z), pieces, unsigned(seed));
  return CachedFracture(key, [&] { return FractureBox(size, pieces, seed, kind); });
}

int PaneTapCell(Vec3 size, Vec2 point) {
  auto axis = [](float v, float extent) {
    return std::clamp(int(std::floor((v / std::max(extent, 1e-6f) + 0.5f) * float(kPaneTapCells))), 0,
                      kPaneTapCells - 1);
  };
  return axis(point.y, size.y) * kPaneTapCells + axis(point.x, size.x);
}

Vec2 PaneTapCellCenter(Vec3 size, int cell) {
  cell = std::clamp(cell, 0, kPaneTapCells * kPaneTapCells - 1);
  auto centre = [](int i, float extent) { return ((float(i) + 0.5f) / float(kPaneTapCells) - 0.5f) * extent; };
  return Vec2(centre(cell % kPaneTapCells, size.x), centre(cell / kPaneTapCells, size.y));
}

std::shared_ptr<const std::vector<ShardPiece>> FracturedPane(Vec3 size, int pieces, uint32_t seed, int tapCell) {
  char key[112];
  if (tapCell < 0)
    std::snprintf(key, sizeof key, "%.4gx%.4gx%.4g-%d-%u", double(size.x), double(size.y), double(size.z), pieces,
                  unsigned(seed));
  else
    std::snprintf(key, sizeof key, "%.4gx%.4gx%.4g-%d-%u-c%d", double(size.x), double(size.y), double(size.z), pieces,
                  unsigned(seed), tapCell);
  return CachedFracture(key, [&] {
    return tapCell < 0 ? FracturePane(size, pieces, seed)
                       : FracturePane(size, pieces, seed, PaneTapCellCenter(size, tapCell));
  });
}

}  // namespace sr
