// Gathers the frame's draw lists and holds the null renderer.
#include "platform/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "platform/boot.h"
#include "platform/core/texts.h"
#include "platform/fx/fx.h"
#include "platform/ui/ui_system.h"

namespace sr {

namespace {
const std::shared_ptr<Mesh>* ShapeMesh(const std::string& shape) {
  static const std::shared_ptr<Mesh> box = BuiltinMesh("box"), pane = BuiltinMesh("pane"), plane = BuiltinMesh("plane"),
                                     sphere = BuiltinMesh("sphere");
  if (shape == "box") return &box;
  if (shape == "pane") return &pane;
  if (shape == "plane") return &plane;
  if (shape == "sphere") return &sphere;
  return nullptr;
}

// Sphere against the six planes of the view-projection matrix.
struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& vp) {
    Mat4 t = glm::transpose(vp);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    for (auto& p : planes) p /= glm::length(Vec3(p));
  }
  bool Sees(Vec3 c, float r) const {
    for (const auto& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

size_t HashMesh(const Mesh* m) {
  // Heap addresses share their low bits: mix the upper ones down.
  uint64_t v = uint64_t(reinterpret_cast<uintptr_t>(m));
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdull;
  v ^= v >> 33;
  return size_t(v);
}

// A mesh merged into runs must be small and whole: its vertices are copied out item by item,
// so an index past the end would read beyond them.
bool Mergeable(const Mesh& m) {
  if (!m.batched || m.positions.empty() || m.positions.size() > Mesh::kMaxBatchedVertices) return false;
  if (m.indices.empty() || m.indices.size() % 3) return false;
  for (uint32_t i : m.indices)
    if (i >= m.positions.size()) return false;
  return true;
}

// Splits a sorted list into its draw calls: a run of one mesh and shading path, or a merged
// run of batched items sharing a shading path, up to the merged stream's bound.
void BuildRuns(const std::vector<MeshItem>& items, std::vector<MeshRun>& runs, RenderStats& stats) {
  runs.clear();
  for (uint32_t i = 0; i < items.size(); ++i) {
    const MeshItem& it = items[i];
    const Mesh& m = **it.mesh;
    const uint32_t verts = uint32_t(m.positions.size()), idx = uint32_t(m.indices.size());
    stats.triangles += int(idx / 3);
    if (!runs.empty()) {
      MeshRun& r = runs.back();
      const MeshItem& head = items[r.first];
      if (head.glass == it.glass && r.merged == it.batched) {
        if (!r.merged && head.mesh->get() == &m) {
          ++r.count;
          continue;
        }
        if (r.merged && r.vertices + verts <= MeshRun::kMaxRunVertices) {
          ++r.count;
          r.vertices += verts;
          r.indices += idx;
          continue;
        }
      }
    }
    MeshRun r;
    r.first = i;
    r.count = 1;
    r.merged = it.batched;
    if (r.merged) r.vertices = verts, r.indices = idx;
    runs.push_back(r);
  }
  stats.drawCalls += int(runs.size());
}

// The order the transparent list is drawn in: groups by their farthest item, back to front,
// then the items of a group back to front. A total order (the key settles the last ties), so
// the result does not depend on the order the sort starts from.
bool DrawnBefore(const MeshItem& a, const MeshItem& b) {
  if (a.group != b.group) {
    if (a.groupDepth != b.groupDepth) return a.groupDepth > b.groupDepth;
    return a.group < b.group;
  }
  if (a.depth != b.depth) return a.depth > b.depth;
  return a.key < b.key;
}

// Insertion sort: next to nothing on last frame's order. A list that moved a lot (a burst of
// new shards, a camera jump) gets a full sort once the shifts pass a few per item.
void SortBackToFront(std::vector<MeshItem>& v) {
  const size_t budget = 8 * v.size() + 64;
  size_t shifts = 0;
  for (size_t i = 1; i < v.size(); ++i) {
    if (!DrawnBefore(v[i], v[i - 1])) continue;
    MeshItem x = v[i];
    size_t j = i;
    for (; j > 0 && DrawnBefore(x, v[j - 1]); --j) v[j] = v[j - 1];
    v[j] = x;
    shifts += i - j;
    if (shifts > budget) {
      std::sort(v.begin(), v.end(), DrawnBefore);
      return;
    }
  }
}
}  // namespace

void MeshTable::NewFrame() {
  if (++stamp_ == 0) {
    // Wrapped: an entry of four billion frames ago would look current.
    for (auto& e : slots_) e.stamp = 0;
    stamp_ = 1;
  }
  used_ = 0;
}

MeshTable::Entry& MeshTable::At(const Mesh& mesh) {
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  size_t mask = slots_.size() - 1;
  for (size_t i = HashMesh(&mesh) & mask;; i = (i + 1) & mask) {
    Entry& e = slots_[i];
    if (e.stamp != stamp_) {
      // Measured again every frame it is seen: a mesh may be rebuilt in place.
      e = Entry{&mesh, stamp_, mesh.Radius(), kNone, kNone, Mergeable(mesh)};
      ++used_;
      return e;
    }
    if (e.mesh == &mesh) return e;
  }
}

void MeshTable::Reserve(size_t meshes) {
  // Between frames: the last frame's entries are stale once the next one starts, so they go.
  size_t size = std::max<size_t>(64, slots_.size());
  while (size < 2 * meshes) size *= 2;
  if (size > slots_.size()) slots_.assign(size, Entry{});
}

void MeshTable::Grow() {
  std::vector<Entry> old;
  old.swap(slots_);
  slots_.assign(std::max<size_t>(64, old.size() * 2), Entry{});
  size_t mask = slots_.size() - 1;
  for (const Entry& e : old) {
    if (e.stamp != stamp_) continue;
    size_t i = HashMesh(e.mesh) & mask;
    while (slots_[i].stamp == stamp_) i = (i + 1) & mask;
    slots_[i] = e;
  }
}

namespace {
// One frame's walk over the world: the lists it fills and what it has found so far.
struct SceneWalk {
  FrameScene& out;
  DrawListStorage& st;
  RenderStats& stats;
  Camera* cam;
  Frustum frustum;
  bool lightFound = false;
  bool ascending = true;  // keys of the transparent items, as the world walk gives them
};

// Empties this frame's lists and takes the main camera's view; returns the camera, if any.
Camera* BeginScene(World& world, float aspect, FrameScene& out) {
  DrawListStorage& st = out.storage;
  st.meshes.NewFrame();
  st.opaqueInWorldOrder.clear();
  st.transparentInWorldOrder.clear();
  st.groupCount.clear();
  st.groupFarthest.clear();
  st.batchedOpaqueGroup = MeshTable::kNone;
  // out.transparent still holds last frame's order: it seeds this frame's sort.
  out.particles.clear();
  out.lines.clear();
  out.flares.clear();
  out.aspect = aspect;
  Camera* cam = Camera::Main(world);
  out.hasCamera = cam != nullptr;
  if (cam) {
    out.view = cam->View();
    out.proj = cam->Projection(aspect);
    out.eye = cam->transform().position();
    out.background = cam->background;
    out.fogStart = cam->fogStart;
    out.fogEnd = std::max(cam->fogEnd, cam->fogStart + 0.01f);
  }
  return cam;
}

// A mesh renderer's item, into the opaque or the transparent list unless the camera cannot
// see it.
void CollectMesh(SceneWalk& w, GameObject& o, size_t slot, const MeshRenderer& mr) {
  DrawListStorage& st = w.st;
  const std::shared_ptr<Mesh>* mesh = mr.mesh ? &mr.mesh : ShapeMesh(mr.shape);
  if (!mesh || !*mesh) return;
  Mat4 model = o.transform().localToWorld();
  Vec3 centre(model[3]);
  MeshTable::Entry& entry = st.meshes.At(**mesh);
  float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
  if (w.cam && !w.frustum.Sees(centre, entry.radius * scale)) {
    ++w.stats.culled;
    return;
  }
  Vec3 d = centre - w.out.eye;
  float depth = glm::dot(d, d);
  if (!(depth == depth)) depth = 0.f;  // a NaN would break the sort's order
  uint64_t key = (o.id() << 16) | uint64_t(slot & 0xffff);
  MeshItem item{mesh, model, mr.color, mr.emission, depth, mr.glass, entry.batched, 0, 0.f, key};
  auto& transparentIn = st.transparentInWorldOrder;
  if (mr.glass || mr.color.a < 0.999f) {
    if (entry.batched) {
      // A group of its own: placed by its own depth among the others.
      item.group = uint32_t(st.groupFarthest.size());
      st.groupFarthest.push_back(depth);
      if (!transparentIn.empty() && key <= transparentIn.back().key) w.ascending = false;
      transparentIn.push_back(item);
      return;
    }
    if (entry.transparentGroup == MeshTable::kNone) {
      entry.transparentGroup = uint32_t(st.groupFarthest.size());
      st.groupFarthest.push_back(0.f);
    }
    item.group = entry.transparentGroup;
    st.groupFarthest[item.group] = std::max(st.groupFarthest[item.group], depth);
    if (!transparentIn.empty() && key <= transparentIn.back().key) w.ascending = false;
    transparentIn.push_back(item);
  } else {
    uint32_t& group = entry.batched ? st.batchedOpaqueGroup : entry.opaqueGroup;
    if (group == MeshTable::kNone) {
      group = uint32_t(st.groupCount.size());
      st.groupCount.push_back(0);
    }
    item.group = group;
    ++st.groupCount[item.group];
    st.opaqueInWorldOrder.push_back(item);
  }
}

// Every enabled component of the active objects that draws: meshes, particles, lines,
// flares, and the first light.
void WalkWorld(World& world, SceneWalk& w) {
  FrameScene& out = w.out;
  for (auto& o : world.objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    const auto& components = o->components();
    for (size_t slot = 0; slot < components.size(); ++slot) {
      Component* c = components[slot].get();
      if (!c->enabled()) continue;
      const std::type_info& type = typeid(*c);
      // Most of a menu's components are UI ones: passed over by their type record's address,
      // before the comparisons below, which compare names when the records differ.
      if (&type == &typeid(RectTransform) || &type == &typeid(Image) || &type == &typeid(Text)) continue;
      if (type == typeid(MeshRenderer)) {
        CollectMesh(w, *o, slot, static_cast<MeshRenderer&>(*c));
      } else if (type == typeid(ParticleSystem)) {
        out.particles.push_back(static_cast<const ParticleSystem*>(c));
      } else if (type == typeid(LineRenderer)) {
        out.lines.push_back(static_cast<const LineRenderer*>(c));
      } else if (type == typeid(LensFlare)) {
        out.flares.push_back(static_cast<const LensFlare*>(c));
      } else if (type == typeid(Light) && !w.lightFound) {
        auto& l = static_cast<Light&>(*c);
        Vec3 dir = o->transform().rotation() * l.direction;
        if (glm::dot(dir, dir) > 1e-8f) out.toLight = -glm::normalize(dir);
        out.lightColor = Vec3(l.color) * l.intensity;
        w.lightFound = true;
      }
    }
  }
}

// Opaque: a counting sort into the groups, world order kept inside each.
void OrderOpaque(FrameScene& out) {
  DrawListStorage& st = out.storage;
  uint32_t at = 0;
  for (uint32_t& n : st.groupCount) {
    uint32_t count = n;
    n = at;
    at += count;
  }
  out.opaque.resize(st.opaqueInWorldOrder.size());
  for (const MeshItem& it : st.opaqueInWorldOrder) out.opaque[st.groupCount[it.group]++] = it;
}

// Transparent: last frame's order first, with this frame's values; new items after it.
// `ascending` says the items came in key order, so last frame's can be found by a search.
void OrderTransparent(FrameScene& out, bool ascending) {
  DrawListStorage& st = out.storage;
  auto& transparentIn = st.transparentInWorldOrder;
  for (MeshItem& it : transparentIn) it.groupDepth = st.groupFarthest[it.group];
  auto& next = st.transparentNext;
  next.clear();
  if (ascending) {
    st.taken.assign(transparentIn.size(), 0);
    for (const MeshItem& previous : out.transparent) {
      auto found = std::lower_bound(transparentIn.begin(), transparentIn.end(), previous.key,
                                    [](const MeshItem& it, uint64_t key) { return it.key < key; });
      if (found == transparentIn.end() || found->key != previous.key) continue;
      size_t i = size_t(found - transparentIn.begin());
      if (st.taken[i]) continue;
      st.taken[i] = 1;
      next.push_back(*found);
    }
    for (size_t i = 0; i < transparentIn.size(); ++i)
      if (!st.taken[i]) next.push_back(transparentIn[i]);
  } else {
    next.assign(transparentIn.begin(), transparentIn.end());
  }
  SortBackToFront(next);
  out.transparent.swap(next);
}
}  // namespace

namespace {
// The lists hold at most an item per object: with room for twice the objects there are now, the
// pieces of broken things appearing during play fill room already there.
void KeepRoom(FrameScene& out, size_t objects) {
  DrawListStorage& st = out.storage;
  if (st.opaqueInWorldOrder.capacity() >= objects) return;
  const size_t n = 2 * objects;
  for (auto* list :
       {&out.opaque, &out.transparent, &st.opaqueInWorldOrder, &st.transparentInWorldOrder, &st.transparentNext})
    list->reserve(n);
  out.particles.reserve(n);
  out.lines.reserve(n);
  out.flares.reserve(n);
  out.opaqueRuns.reserve(n);
  out.transparentRuns.reserve(n);
  st.groupCount.reserve(n);
  st.groupFarthest.reserve(n);
  st.taken.reserve(n);
  st.meshes.Reserve(n);
}
}  // namespace

void CollectScene(World& world, float aspect, FrameScene& out, RenderStats& stats) {
  KeepRoom(out, world.objectCount());
  Camera* cam = BeginScene(world, aspect, out);
  SceneWalk walk{out, out.storage, stats, cam, Frustum(out.proj * out.view), false, true};
  WalkWorld(world, walk);
  if (!walk.lightFound) out.toLight = glm::normalize(out.toLight);
  OrderOpaque(out);
  OrderTransparent(out, walk.ascending);
  stats.meshInstances = int(out.opaque.size() + out.transparent.size());
  // Without a camera nothing of the scene is drawn.
  out.opaqueRuns.clear();
  out.transparentRuns.clear();
  if (!cam) return;
  BuildRuns(out.opaque, out.opaqueRuns, stats);
  BuildRuns(out.transparent, out.transparentRuns, stats);
}

// Only small pictures (icons, buttons, tiles) share the atlas: a menu of a dozen level previews
// would otherwise fill it every frame and leave the rest of the UI undrawn.
bool InUiAtlas(const Picture& picture) {
  return picture.width <= 512 && picture.height <= 256 && picture.width * picture.height <= 66000;
}

namespace {
// The texture an item draws from: its own picture's, or null for the atlas.
const std::shared_ptr<Picture>* TextureOf(const UiItem& it) {
  if (it.kind == UiItem::Kind::Quad && it.picture && *it.picture && !InUiAtlas(**it.picture)) return it.picture;
  return nullptr;
}
}  // namespace

void CollectUi(World& world, int w, int h, FrameUi& out, RenderStats& stats) {
  out.items.clear();
  out.batches.clear();
  out.shownUsed = 0;
  Vec2 screen{float(w), float(h)};
  const UiTexts& texts = TextsOf(world);
  const float textScale = texts.textScale();
  const bool safePalette = texts.palette() == 1;
  // What a text shows in the player's language. A made-up text (a pattern's numbers put back)
  // lives in the frame's kept strings, which the items point into.
  auto shown = [&](const std::string& english) -> const std::string* {
    if (out.shownUsed == out.shown.size()) out.shown.emplace_back();
    std::string& scratch = out.shown[out.shownUsed];
    const std::string& t = texts.Show(english, scratch);
    if (&t == &scratch) ++out.shownUsed;
    return &t;
  };
  auto paletted = [&](Color c, const Color& paletteColor) {
    return safePalette && paletteColor.a > 0.f ? Color(paletteColor.r, paletteColor.g, paletteColor.b, c.a) : c;
  };
  for (Canvas* canvas : UiOf(world).Canvases()) {
    float scale = UiSystem::Scale(*canvas, screen);
    Vec2 size = screen / scale;
    UiSystem::WalkLaidOut(*canvas, size, [&](const UiSystem::Element& e) {
      Image* im = e.image;
      Text* tx = e.text;
      bool image = im && im->enabled(), text = tx && tx->enabled();
      if (!image && !text) return;
      Vec4 r = e.rect * scale;
      ++stats.uiElements;
      // An image wholly off the screen (the menu's other pages) draws no pixel: leaving it out
      // spares its picture's decoding and upload until it comes into view. A text's glyphs
      // may reach past its rect, so texts stay.
      const bool onScreen = r.x < screen.x && r.y < screen.y && r.x + r.z > 0.f && r.y + r.w > 0.f;
      // A decoration is an effect: the lowest level leaves it out, as it leaves out flares.
      const bool drawn = onScreen && (!im || !im->effect || Quality::effects());
      if (image && drawn && im->color.a > 0.f && r.z > 0.f && r.w > 0.f) {
        float fill = im->filled ? std::clamp(im->fillAmount, 0.f, 1.f) : 1.f;
        if (fill > 0.f) {
          UiItem& it = out.items.emplace_back();
          it.rect = r;
          it.color = paletted(im->color, im->paletteColor);
          it.picture = im->sprite ? &im->sprite : nullptr;
          it.fillMethod = im->fillMethod;
          it.fill = fill;
        }
      }
      // A rect scaled to nothing (a bar folded away by its clip) takes its label with it.
      if (text && tx->color.a > 0.f && !tx->text.empty() && r.z > 0.f && r.w > 0.f) {
        UiItem& it = out.items.emplace_back();
        it.kind = UiItem::Kind::Text;
        it.rect = r;
        it.color = paletted(tx->color, tx->paletteColor);
        it.text = shown(tx->text);
        it.pixelSize = std::max(1, int(std::lround(float(tx->fontSize) * scale * e.textScale * textScale)));
        it.alignment = tx->alignment;
      }
    });
  }
  // Every overlay draws into one list first: the items keep pointers to its strings.
  out.overlayDraw.Clear();
  for (Overlay* o : world.overlays())
    if (o->visible()) o->Draw(out.overlayDraw, screen);
  for (const OverlayItem& o : out.overlayDraw.items) {
    if (o.color.a <= 0.f) continue;
    ++stats.uiElements;
    if (o.kind == OverlayItem::Kind::Quad) {
      UiItem& it = out.items.emplace_back();
      it.rect = o.rect;
      it.color = o.color;
      if (!o.picture.empty()) {
        auto found = out.overlayPictures.find(o.picture);
        if (found == out.overlayPictures.end())
          found = out.overlayPictures.emplace(o.picture, AssetStore::Get().Load<Picture>("picture", o.picture)).first;
        if (found->second) it.picture = &found->second;
      }
    } else if (!o.text.empty()) {
      UiItem& it = out.items.emplace_back();
      it.kind = UiItem::Kind::Text;
      it.rect = o.rect;
      it.color = o.color;
      it.text = &o.text;
      it.pixelSize = std::max(1, o.pixelSize);
      it.alignment = o.alignment;
    }
  }
  for (uint32_t i = 0; i < out.items.size(); ++i) {
    const UiItem& it = out.items[i];
    const std::shared_ptr<Picture>* tex = TextureOf(it);
    const bool filled = it.kind == UiItem::Kind::Quad && it.fill < 1.f;
    if (!out.batches.empty() && out.batches.back().texture == tex) {
      ++out.batches.back().count;
      out.batches.back().filled |= filled;
      continue;
    }
    out.batches.push_back(UiBatch{i, 1, tex, filled});
  }
  stats.uiDrawCalls += int(out.batches.size());
  stats.drawCalls += int(out.batches.size());
}

namespace {
// A flare behind a wall must not shine through it: the segment from the eye to the flare
// against the local bounds of every opaque mesh (a handful of slab tests per flare).
bool FlareOccluded(const FrameScene& scene, Vec3 target) {
  for (const MeshItem& it : scene.opaque) {
    const Mesh& m = **it.mesh;
    if (m.positions.empty()) continue;
    Vec3 lo(1e30f), hi(-1e30f);
    for (const Vec3& p : m.positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    Mat4 inv = glm::inverse(it.model);
    Vec3 a = Vec3(inv * Vec4(scene.eye, 1.f)), b = Vec3(inv * Vec4(target, 1.f));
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
}  // namespace

float SceneRenderScale(const FrameScene& scene) {
  const bool nothing3d = scene.opaque.empty() && scene.transparent.empty() && scene.particles.empty() &&
                         scene.lines.empty() && scene.flares.empty();
  return scene.hasCamera && !nothing3d ? Quality::renderScale() : 1.f;
}

void CollectFlares(const FrameScene& scene, int w, int h, std::vector<FlareQuad>& out) {
  out.clear();
  // A quad per flare at most: room for as many as the scene's list keeps room for.
  if (out.capacity() < scene.flares.capacity()) out.reserve(scene.flares.capacity());
  if (scene.flares.empty() || !Quality::effects() || !scene.hasCamera) return;
  const Mat4 vp = scene.proj * scene.view;
  for (const LensFlare* f : scene.flares) {
    if (f->brightness <= 0.f) continue;
    const Vec3 at = f->transform().position();
    Vec4 clip = vp * Vec4(at, 1.f);
    if (clip.w <= 0.f) continue;
    // Far flares sink into the fog like everything else.
    float dist = glm::length(at - scene.eye);
    float fog = std::clamp((dist - scene.fogStart) / (scene.fogEnd - scene.fogStart), 0.f, 1.f);
    float intensity = std::min(1.f, f->brightness) * (1.f - fog);
    if (intensity <= 0.f) continue;
    if (FlareOccluded(scene, at)) continue;
    Vec2 ndc = Vec2(clip) / clip.w;
    Vec2 px((ndc.x * 0.5f + 0.5f) * float(w), (0.5f - ndc.y * 0.5f) * float(h));
    float size = float(h) * 0.2f * std::min(f->brightness, 4.f);
    out.push_back(FlareQuad{Vec4(px.x - size * 0.5f, px.y - size * 0.5f, size, size), f->color, intensity});
  }
}

int OpaqueCover(const FrameUi& ui, int w, int h) {
  // A pixel is covered when its centre is inside the rect.
  const float right = float(w) - 0.5f, bottom = float(h) - 0.5f;
  for (size_t i = ui.items.size(); i-- > 0;) {
    const UiItem& it = ui.items[i];
    if (it.kind != UiItem::Kind::Quad || (it.picture && *it.picture) || it.fill < 1.f || it.color.a < 1.f) continue;
    const Vec4& r = it.rect;
    if (r.x < 0.5f && r.y < 0.5f && r.x + r.z > right && r.y + r.w > bottom) return int(i);
  }
  return -1;
}

namespace {
class NullRenderer : public Renderer {
 public:
  void Render(World& world, int w, int h) override {
    stats_ = RenderStats{};
    CollectScene(world, h > 0 ? float(w) / float(h) : 1.f, scene_, stats_);
    for (auto* p : scene_.particles) stats_.particles += int(p->particles().size());
    // The GL renderer's calls beside the mesh runs: one per rope, one for all particles.
    if (scene_.hasCamera) {
      for (const LineRenderer* line : scene_.lines) stats_.drawCalls += line->positions.size() >= 2;
      stats_.drawCalls += stats_.particles > 0;
    }
    CollectUi(world, w, h, ui_, stats_);
    // Lower quality levels draw into a smaller picture, stretched up by one more call, unless
    // the UI hides it whole.
    if (w > 0 && h > 0) {
      float scale = OpaqueCover(ui_, w, h) < 0 ? SceneRenderScale(scene_) : 1.f;
      int rw = std::max(1, int(float(w) * scale)), rh = std::max(1, int(float(h) * scale));
      stats_.drawCalls += rw != w || rh != h;
      CollectFlares(scene_, rw, rh, flares_);
      stats_.drawCalls += int(flares_.size());
    }
  }
  bool ReadPixels(int, int, std::vector<uint8_t>&) override { return false; }

 private:
  FrameScene scene_;
  FrameUi ui_;
  std::vector<FlareQuad> flares_;
};
}  // namespace

std::unique_ptr<Renderer> CreateNullRenderer() { return std::make_unique<NullRenderer>(); }

}  // namespace sr
