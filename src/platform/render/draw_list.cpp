// Gathers the frame's draw lists and holds the null renderer.
#include "platform/render/draw_list.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "platform/ui/ui_system.h"

namespace sr {

namespace {
const std::shared_ptr<Mesh>* ShapeMesh(const std::string& shape) {
  static const std::shared_ptr<Mesh> box = BuiltinMesh("box"), pane = BuiltinMesh("pane"),
                                     plane = BuiltinMesh("plane"), sphere = BuiltinMesh("sphere");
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
      e = Entry{&mesh, stamp_, mesh.Radius(), kNone, kNone};
      ++used_;
      return e;
    }
    if (e.mesh == &mesh) return e;
  }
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

void CollectScene(World& world, float aspect, FrameScene& out, RenderStats& stats) {
  DrawListStorage& st = out.storage;
  st.meshes.NewFrame();
  auto& opaqueIn = st.opaqueInWorldOrder;
  auto& transparentIn = st.transparentInWorldOrder;
  opaqueIn.clear();
  transparentIn.clear();
  st.groupCount.clear();
  st.groupFarthest.clear();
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
  bool lightFound = false;
  Frustum frustum(out.proj * out.view);
  bool ascending = true;  // keys of the transparent items, as the world walk gives them

  for (auto& o : world.objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    const auto& components = o->components();
    for (size_t slot = 0; slot < components.size(); ++slot) {
      Component* c = components[slot].get();
      if (!c->enabled()) continue;
      const std::type_info& type = typeid(*c);
      if (type == typeid(MeshRenderer)) {
        auto& mr = static_cast<MeshRenderer&>(*c);
        const std::shared_ptr<Mesh>* mesh = mr.mesh ? &mr.mesh : ShapeMesh(mr.shape);
        if (!mesh || !*mesh) continue;
        Mat4 model = o->transform().localToWorld();
        Vec3 centre(model[3]);
        MeshTable::Entry& entry = st.meshes.At(**mesh);
        float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])),
                                glm::length(Vec3(model[2]))});
        if (cam && !frustum.Sees(centre, entry.radius * scale)) {
          ++stats.culled;
          continue;
        }
        Vec3 d = centre - out.eye;
        float depth = glm::dot(d, d);
        if (!(depth == depth)) depth = 0.f;  // a NaN would break the sort's order
        uint64_t key = (o->id() << 16) | uint64_t(slot & 0xffff);
        MeshItem item{mesh, model, mr.color, mr.emission, depth, mr.glass, 0, 0.f, key};
        if (mr.glass || mr.color.a < 0.999f) {
          if (entry.transparentGroup == MeshTable::kNone) {
            entry.transparentGroup = uint32_t(st.groupFarthest.size());
            st.groupFarthest.push_back(0.f);
          }
          item.group = entry.transparentGroup;
          st.groupFarthest[item.group] = std::max(st.groupFarthest[item.group], depth);
          if (!transparentIn.empty() && key <= transparentIn.back().key) ascending = false;
          transparentIn.push_back(item);
        } else {
          if (entry.opaqueGroup == MeshTable::kNone) {
            entry.opaqueGroup = uint32_t(st.groupCount.size());
            st.groupCount.push_back(0);
          }
          item.group = entry.opaqueGroup;
          ++st.groupCount[item.group];
          opaqueIn.push_back(item);
        }
      } else if (type == typeid(ParticleSystem)) {
        out.particles.push_back(static_cast<const ParticleSystem*>(c));
      } else if (type == typeid(LineRenderer)) {
        out.lines.push_back(static_cast<const LineRenderer*>(c));
      } else if (type == typeid(LensFlare)) {
        out.flares.push_back(static_cast<const LensFlare*>(c));
      } else if (type == typeid(Light) && !lightFound) {
        auto& l = static_cast<Light&>(*c);
        Vec3 dir = o->transform().rotation() * l.direction;
        if (glm::dot(dir, dir) > 1e-8f) out.toLight = -glm::normalize(dir);
        out.lightColor = Vec3(l.color) * l.intensity;
        lightFound = true;
      }
    }
  }
  if (!lightFound) out.toLight = glm::normalize(out.toLight);

  // Opaque: a counting sort into the groups, world order kept inside each.
  uint32_t at = 0;
  for (uint32_t& n : st.groupCount) {
    uint32_t count = n;
    n = at;
    at += count;
  }
  out.opaque.resize(opaqueIn.size());
  for (const MeshItem& it : opaqueIn) out.opaque[st.groupCount[it.group]++] = it;

  // Transparent: last frame's order first, with this frame's values; new items after it.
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
  stats.meshInstances = int(out.opaque.size() + out.transparent.size());
}

namespace {
class NullRenderer : public Renderer {
 public:
  void Render(World& world, int w, int h) override {
    stats_ = RenderStats{};
    CollectScene(world, h > 0 ? float(w) / float(h) : 1.f, scene_, stats_);
    for (auto* p : scene_.particles) stats_.particles += int(p->particles().size());
    for (Canvas* c : UiOf(world).Canvases())
      UiSystem::Walk(*c, [&](GameObject&, RectTransform&) { ++stats_.uiElements; });
    // Overlays are walked as the GL renderer walks them, so their drawing runs headless too.
    Vec2 screen{float(w), float(h)};
    for (Overlay* o : world.overlays()) {
      if (!o->visible()) continue;
      overlayDraw_.Clear();
      o->Draw(overlayDraw_, screen);
      for (const OverlayItem& it : overlayDraw_.items)
        if (it.color.a > 0.f) ++stats_.uiElements;
    }
  }
  bool ReadPixels(int, int, std::vector<uint8_t>&) override { return false; }

 private:
  FrameScene scene_;
  OverlayDraw overlayDraw_;
};
}  // namespace

std::unique_ptr<Renderer> Renderer::CreateNull() { return std::make_unique<NullRenderer>(); }

}  // namespace sr
