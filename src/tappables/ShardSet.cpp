#include "tappables/ShardSet.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/fracture.h"
#include "platform/render/render.h"

namespace sr {

void ShardSet::Describe(Fields<ShardSet>& f) {
  f.Add("Size", &ShardSet::Size)
      .Add("Pieces", &ShardSet::Pieces)
      .Add("Seed", &ShardSet::Seed)
      .Add("Tint", &ShardSet::Tint)
      .Add("Glass", &ShardSet::Glass)
      .Add("Mass", &ShardSet::Mass)
      .Add("Scatter", &ShardSet::Scatter)
      .Add("Push", &ShardSet::Push)
      .Add("Spin", &ShardSet::Spin)
      .Add("ShardLayer", &ShardSet::ShardLayer)
      .Add("BehindDistance", &ShardSet::BehindDistance)
      .Add("FallDistance", &ShardSet::FallDistance)
      .Check([](ShardSet& c, std::vector<std::string>& p) {
        if (c.Size.x <= 0.f || c.Size.y <= 0.f || c.Size.z <= 0.f) p.push_back("Size: every side must be above 0");
        if (c.Pieces < 1 || c.Pieces > 64) p.push_back("Pieces: must be 1 to 64");
        if (c.Mass <= 0.f) p.push_back("Mass: must be above 0");
      });
}

void ShardSet::Awake() { Build(); }

void ShardSet::Start() { StartRoutine("Cull", Cull()); }

void ShardSet::Build() {
  if (built_) return;
  built_ = true;
  // The broken version hangs under a pane whose scale sizes the pane's own mesh; cancel it so
  // the pieces keep their true size. The cancelling is measured along this object's own axes:
  // the pane may be turned a quarter while its broken version is not, and then the pane's
  // width falls on this object's height.
  if (Transform* parent = transform().parent()) {
    glm::mat3 axes = glm::mat3(parent->localToWorld()) * glm::mat3_cast(transform().localRotation());
    Vec3 stretch(glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2]));
    if (stretch.x > 0.f && stretch.y > 0.f && stretch.z > 0.f) transform().SetLocalScale(Vec3(1.f) / stretch);
  }
  startY_ = transform().position().y;

  auto pieces = FracturedPane(Size, Pieces, uint32_t(Seed));
  float totalArea = 0.f;
  for (const ShardPiece& piece : *pieces) totalArea += piece.area;
  // A stream of its own: shards never move the game's random sequence.
  Random rng(uint64_t(Seed) * 7919u + gameObject().id());
  const Quat rot = transform().rotation();
  for (size_t i = 0; i < pieces->size(); ++i) {
    const ShardPiece& piece = (*pieces)[i];
    GameObject& shard = world().CreateObject("Shard", &gameObject());
    // Inactive while it is put together: bodies and colliders read their fields when enabled.
    shard.SetActive(false);
    shard.SetLayer(ShardLayer);
    shard.transform().SetLocalPosition(piece.center);
    auto& mesh = shard.AddComponent<MeshRenderer>();
    mesh.mesh = piece.mesh;
    mesh.color = Tint;
    mesh.glass = Glass;
    auto& hull = shard.AddComponent<ConvexCollider>();
    hull.points = piece.hull;
    auto& body = shard.AddComponent<Rigidbody>();
    body.mass = std::max(0.01f, Mass * (totalArea > 0.f ? piece.area / totalArea : 1.f));
    body.angularDrag = 0.2f;
    shard.SetActive(true);
    Vec3 out = piece.center;
    float len = std::sqrt(out.x * out.x + out.y * out.y);
    Vec3 dir = len > 1e-4f ? Vec3(out.x / len, out.y / len, 0.f) : Vec3(0.f);
    body.SetVelocity(rot * (dir * Scatter + Vec3(0.f, 0.f, Push * rng.Range(0.5f, 1.f))));
    body.SetAngularVelocity(Vec3(rng.Range(-Spin, Spin), rng.Range(-Spin, Spin), rng.Range(-Spin, Spin)));
  }
}

int ShardSet::liveShards() const {
  int n = 0;
  for (GameObject* c : transform().children())
    if (!c->destroyed()) ++n;
  return n;
}

Routine ShardSet::Cull() {
  for (;;) {
    co_await WaitSeconds{0.5f};
    Camera* cam = Camera::Main(world());
    float camZ = cam ? cam->transform().position().z : -1e30f;
    for (GameObject* c : transform().children()) {
      if (c->destroyed()) continue;
      Vec3 p = c->transform().position();
      if (p.z < camZ - BehindDistance || p.y < startY_ - FallDistance) world().Destroy(*c);
    }
  }
}

}  // namespace sr
