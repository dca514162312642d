// What one frame draws, gathered from the world without any GL: shared by the GL and the
// null renderer, so headless runs walk the same lists.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/overlay.h"
#include "platform/core/world.h"
#include "platform/fx/fx.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui.h"

namespace sr {

struct MeshItem {
  const std::shared_ptr<Mesh>* mesh;  // the renderer's own pointer (no copy per frame)
  Mat4 model;
  Color color;
  Color emission;
  float depth;  // squared distance to the eye
  bool glass;
  bool batched;      // drawn in a merged run (see MeshRun)
  uint32_t group;    // the mesh's group in its list, numbered by first appearance this frame
  float groupDepth;  // transparent: depth of the farthest item sharing the mesh
  uint64_t key;      // the renderer's object id and component slot: ascends in world order
};

// Per-mesh facts of one frame (bounding radius, group in each list) in an open-addressing
// table that keeps its storage: a new frame bumps a stamp instead of clearing, so collecting
// allocates nothing once the table has grown to the scene.
class MeshTable {
 public:
  struct Entry {
    const Mesh* mesh = nullptr;
    uint32_t stamp = 0;  // the frame the entry belongs to; older ones are free
    float radius = 0.f;
    uint32_t opaqueGroup = kNone, transparentGroup = kNone;
    bool batched = false;  // the mesh is marked and small enough to merge
  };
  static constexpr uint32_t kNone = ~0u;
  void NewFrame();
  // This frame's entry for the mesh; a fresh one has its radius measured.
  Entry& At(const Mesh& mesh);
  // Room for `meshes` distinct meshes in a frame without growing; between frames only.
  void Reserve(size_t meshes);

 private:
  void Grow();
  std::vector<Entry> slots_;  // a power of two in size, at most half full
  uint32_t stamp_ = 0;
  size_t used_ = 0;
};

// What the collection keeps between frames: the table, scratch lists, and the last frame's
// transparent order, which seeds this frame's sort (the camera moves little between frames,
// so an insertion sort has little to do).
struct DrawListStorage {
  MeshTable meshes;
  std::vector<MeshItem> opaqueInWorldOrder, transparentInWorldOrder, transparentNext;
  std::vector<uint32_t> groupCount;  // opaque items per group, then each group's next slot
  std::vector<float> groupFarthest;  // transparent groups
  std::vector<uint8_t> taken;        // transparent items already placed this frame
  uint32_t batchedOpaqueGroup = 0;   // this frame's group of batched opaque items
};

// One draw call over consecutive items of a list. Instanced: items sharing a mesh and a
// shading path. Merged: batched meshes, each item's vertices written already transformed into
// one stream, so a hundred shards of different shapes cost one call; a run holds at most
// kMaxRunVertices so the stream stays a bounded size.
struct MeshRun {
  uint32_t first = 0, count = 0;       // items
  uint32_t vertices = 0, indices = 0;  // merged: the run's totals; instanced: zero
  bool merged = false;
  static constexpr uint32_t kMaxRunVertices = 1u << 15;
};

struct FrameScene {
  bool hasCamera = false;
  Mat4 view{1.f}, proj{1.f};
  Vec3 eye{0.f};
  float aspect = 1.f;
  Color background{0.05f, 0.06f, 0.09f, 1.f};
  float fogStart = 25.f, fogEnd = 90.f;
  Vec3 toLight{0.3f, 1.f, -0.4f};  // normalised, towards the light
  Vec3 lightColor{1.f, 0.97f, 0.9f};
  // Opaque items grouped by mesh (groups in order of first appearance in the world); transparent
  // items grouped by mesh, groups and the items in each group back to front (see the GL
  // renderer on why groups and not single items).
  // Batched meshes are the exception: opaque, they share one group; transparent, each item
  // is a group of its own, so merged runs keep the strict back-to-front order.
  std::vector<MeshItem> opaque, transparent;
  std::vector<MeshRun> opaqueRuns, transparentRuns;  // the draw calls over each list
  std::vector<const ParticleSystem*> particles;
  std::vector<const LineRenderer*> lines;
  std::vector<const LensFlare*> flares;
  DrawListStorage storage;
};

// Fills `out` with the frame's lists and runs, reusing its storage: keep one FrameScene per
// renderer. Counts the runs as draw calls and their triangles into `stats`, so the GL and the
// null renderer report the same figures.
void CollectScene(World& world, float aspect, FrameScene& out, RenderStats& stats);

// The share of the window's width and height the frame's scene is drawn at before it is
// stretched up: the quality level's, or 1 when there is nothing 3D to draw (no camera, or
// nothing in its lists, as in the menus), where a smaller picture would save only a clear and
// cost a stretch. Shared, so both renderers count the stretch alike.
float SceneRenderScale(const FrameScene& scene);

// A lens flare as the frame shows it: its quad in pixels of the rendered picture (x, y of the
// top-left corner, y down; w, h), its colour and its strength once the fog has taken its share.
struct FlareQuad {
  Vec4 rect{0.f};
  Color color;
  float intensity = 0.f;
};

// The flares the frame draws, one draw call each, into `out` (kept storage): none without a
// camera or with effects off; a flare behind the camera, in full fog, switched off, or hidden
// behind an opaque mesh is left out. Shared, so both renderers count the same calls.
void CollectFlares(const FrameScene& scene, int w, int h, std::vector<FlareQuad>& out);

// One UI element to draw, in screen pixels (x, y of the top-left corner, y down; w, h), in
// draw order: canvas images and texts, then the overlays' quads and labels.
struct UiItem {
  enum class Kind : uint8_t { Quad, Text };
  Kind kind = Kind::Quad;
  Vec4 rect{0.f};
  Color color{1.f};
  const std::shared_ptr<Picture>* picture = nullptr;  // Quad: null draws a flat rect
  int fillMethod = 0;                                 // Quad: a FillMethod
  float fill = 1.f;                                   // Quad: share drawn, 0..1
  const std::string* text = nullptr;                  // Text: UTF-8, '\n' breaks lines
  int pixelSize = 0;                                  // Text
  int alignment = 1;                                  // Text: 0 left, 1 centre, 2 right
};

// A run of consecutive items drawn by one instanced call: they share a texture (all UI items
// blend the same way). Runs keep the draw order, so a later item still covers an earlier one.
struct UiBatch {
  uint32_t first = 0, count = 0;                      // items
  const std::shared_ptr<Picture>* texture = nullptr;  // a picture of its own; null: the UI atlas
  bool filled = false;  // some image of the run is drawn in part (a fill below 1): the fill tests run
};

// Small pictures share the UI atlas with the flat rects and the glyphs; larger ones keep a
// texture of their own.
bool InUiAtlas(const Picture& picture);

struct FrameUi {
  std::vector<UiItem> items;
  std::vector<UiBatch> batches;
  OverlayDraw overlayDraw;  // every visible overlay's items of this frame
  // Texts made up this frame (a translation with the numbers put back); a deque, so that the
  // items' pointers stay put while it grows. Kept, with their storage, for the next frame.
  std::deque<std::string> shown;
  size_t shownUsed = 0;
  // Overlay pictures by path, held: the asset store's lookup builds a key per call.
  std::unordered_map<std::string, std::shared_ptr<Picture>> overlayPictures;
};

// Fills `out` with the frame's UI for a screen of w x h pixels, reusing its storage; counts
// the elements and the batches' draw calls into `stats`.
void CollectUi(World& world, int w, int h, FrameUi& out, RenderStats& stats);

// The last item of the frame's UI that hides everything drawn before it, the scene included: a
// flat, whole, opaque quad over every pixel of a w x h screen (a menu's backdrop). -1 if none.
// A renderer may clear to its colour and start the frame there, as the pixels come out the same.
int OpaqueCover(const FrameUi& ui, int w, int h);

}  // namespace sr
