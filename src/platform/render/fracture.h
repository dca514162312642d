// Fracturing a glass pane into convex shard pieces: a 2D Voronoi split of the pane's face,
// extruded to its thickness. Each piece comes with a mesh for MeshRenderer, the hull points for
// ConvexCollider and its tightest box for BoxCollider, all centred on the piece's own centroid
// so that a body built on it tumbles about (nearly) its centre of mass.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/render.h"

namespace sr {

// A piece's own frame sits at its centroid, turned (by `rotation`, from the pane's frame) so
// that its axes run along the smallest rectangle around its face: a box of `boxSize` at
// `boxCenter` is then the tightest box collider the piece can have.
struct ShardPiece {
  std::shared_ptr<Mesh> mesh;      // in the piece's frame, flat-shaded
  std::vector<Vec3> hull;          // convex hull points, same frame as the mesh
  Vec3 center{0.f};                // the piece's centroid in the pane's frame
  Quat rotation = QuatIdentity();  // the piece's frame in the pane's
  Vec3 boxSize{0.f};               // the smallest box around the piece, in its frame
  Vec3 boxCenter{0.f};             // that box's centre, in the piece's frame
  float area = 0.f;                // of its face, square world units
};

// The pane lies in its local x-y plane: `size` is (width, height, thickness), centred on the
// origin, with the thickness along z. `pieces` is clamped to 1..64. The break spreads from
// `impact` (a point on the face, kept off the very border); without one it starts at a point
// the seed picks in the middle third. The same arguments give the same pieces (the split has
// its own random stream and never touches the game's).
std::vector<ShardPiece> FracturePane(Vec3 size, int pieces, uint32_t seed, Vec2 impact);
std::vector<ShardPiece> FracturePane(Vec3 size, int pieces, uint32_t seed);

// Tap points are rounded to a grid of kPaneTapCells x kPaneTapCells cells over the face, so a
// handful of fractures serve every tap on a kind of pane.
constexpr int kPaneTapCells = 5;
int PaneTapCell(Vec3 size, Vec2 point);       // the cell of a point on the face (clamped)
Vec2 PaneTapCellCenter(Vec3 size, int cell);  // its centre, on the face

// As FracturePane, broken at the centre of `tapCell` (below 0: where the seed picks), made
// once per distinct (size, pieces, seed, tap cell) and kept in the AssetStore (type
// "fracture"), so every copy of a broken pane shares one set of meshes. The meshes are also
// put under type "mesh" as "fracture/<key>/<i>".
std::shared_ptr<const std::vector<ShardPiece>> FracturedPane(Vec3 size, int pieces, uint32_t seed, int tapCell = -1);

// A box broken into what it was made of: a wooden crate into its boards, each snapped off
// into splintered points; a metal box into its wall panels, each torn in two. `size` is the
// box's (centred on the origin); `pieces` (6..64) sets the boards per wall for wood. Cached
// like FracturedPane, keyed by kind, size, pieces and seed.
enum class BoxBreak { Wood, Metal };
std::vector<ShardPiece> FractureBox(Vec3 size, int pieces, uint32_t seed, BoxBreak kind);
std::shared_ptr<const std::vector<ShardPiece>> FracturedBox(Vec3 size, int pieces, uint32_t seed, BoxBreak kind);

// Convex polygon clipping, exposed for tests: keeps the part of `poly` (counter-clockwise)
// where dot(p - origin, normal) <= 0.
std::vector<Vec2> ClipPolygon(const std::vector<Vec2>& poly, Vec2 origin, Vec2 normal);
float PolygonArea(const std::vector<Vec2>& poly);  // signed: positive when counter-clockwise

}  // namespace sr
