// Gathers the frame's draw lists and holds the null renderer.
#include "platform/render/draw_list.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_map>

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
}  // namespace

void CollectScene(World& world, float aspect, FrameScene& out, RenderStats& stats) {
  out.opaque.clear();
  out.transparent.clear();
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
  std::unordered_map<const Mesh*, float> radius;  // per frame: meshes may be rebuilt

  for (auto& o : world.objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    for (auto& c : o->components()) {
      if (!c->enabled()) continue;
      const std::type_info& type = typeid(*c);
      if (type == typeid(MeshRenderer)) {
        auto& mr = static_cast<MeshRenderer&>(*c);
        const std::shared_ptr<Mesh>* mesh = mr.mesh ? &mr.mesh : ShapeMesh(mr.shape);
        if (!mesh || !*mesh) continue;
        Mat4 model = o->transform().localToWorld();
        Vec3 centre(model[3]);
        auto [it, fresh] = radius.try_emplace(mesh->get(), 0.f);
        if (fresh) it->second = (*mesh)->Radius();
        float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])),
                                glm::length(Vec3(model[2]))});
        if (cam && !frustum.Sees(centre, it->second * scale)) {
          ++stats.culled;
          continue;
        }
        Vec3 d = centre - out.eye;
        MeshItem item{mesh, model, mr.color, mr.emission, glm::dot(d, d), mr.glass};
        (mr.glass || mr.color.a < 0.999f ? out.transparent : out.opaque).push_back(item);
      } else if (type == typeid(ParticleSystem)) {
        out.particles.push_back(static_cast<const ParticleSystem*>(c.get()));
      } else if (type == typeid(LineRenderer)) {
        out.lines.push_back(static_cast<const LineRenderer*>(c.get()));
      } else if (type == typeid(LensFlare)) {
        out.flares.push_back(static_cast<const LensFlare*>(c.get()));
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

  std::stable_sort(out.opaque.begin(), out.opaque.end(),
                   [](const MeshItem& a, const MeshItem& b) { return a.mesh->get() < b.mesh->get(); });
  // Transparent: the farthest instance of each mesh orders the groups; within a group, back
  // to front.
  std::unordered_map<const Mesh*, float> farthest;
  for (auto& t : out.transparent) {
    float& f = farthest[t.mesh->get()];
    f = std::max(f, t.depth);
  }
  std::sort(out.transparent.begin(), out.transparent.end(), [&](const MeshItem& a, const MeshItem& b) {
    const Mesh* ma = a.mesh->get();
    const Mesh* mb = b.mesh->get();
    if (ma != mb) {
      float fa = farthest[ma], fb = farthest[mb];
      return fa != fb ? fa > fb : ma < mb;
    }
    return a.depth > b.depth;
  });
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
