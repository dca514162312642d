#include "tappables/ShardSet.h"

#include <algorithm>
#include <cmath>

#include "platform/services/quote.h"
#include "platform/core/world.h"
#include "platform/fx/fx.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/fracture.h"
#include "platform/render/render.h"

namespace sr {

namespace {
// Room in the kept blocks per piece of every copy, beyond its components: its body, shape,
// broadphase entry and contacts. Counted over whole courses with the autopilot: the tutorial,
// whose few pieces all live at once, took about 2.6 KB a piece; course_01, whose culled pieces
// hand theirs to the next burst, far less.
constexpr size_t kBytesPerPiece = 4096;
}  // namespace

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
      .Add("Sparkles", &ShardSet::Sparkles)
      .Add("Flash", &ShardSet::Flash)
      .Add("Breaks", &ShardSet::Breaks)
      .Check([](ShardSet& c, std::vector<std::string>& p) {
        if (c.Size.x <= 0.f || c.Size.y <= 0.f || c.Size.z <= 0.f) p.push_back("Size: every side must be above 0");
        if (c.Pieces < 1 || c.Pieces > 64) p.push_back("Pieces: must be 1 to 64");
        if (c.Mass <= 0.f) p.push_back("Mass: must be above 0");
        if (c.Sparkles < 0 || c.Sparkles > 500) p.push_back("Sparkles: must be 0 to 500");
        if (c.Flash < 0.f) p.push_back("Flash: must not be negative");
        if (c.Breaks != "auto" && c.Breaks != "pane" && c.Breaks != "wood" && c.Breaks != "metal")
          p.push_back("Breaks: must be \"auto\", \"pane\", \"wood\" or \"metal\", not " + QuoteName(c.Breaks));
      })
      .Prepare([](ShardSet& c, int copies) { c.PrepareCopies(copies); });
}

std::string ShardSet::BreakKind() const {
  const bool thin = Size.z < 0.25f * std::min(Size.x, Size.y);
  return Breaks != "auto" ? Breaks : Glass || thin ? "pane" : "wood";
}

// Every fracture a copy can ask for (a pane has one per tap cell, and one for a break without a
// tap), made when the scene loads, and blocks for the pieces' objects and components of as many
// copies as the scene names: a shatter during play then only looks its pieces up and takes
// memory that waits for it.
void ShardSet::PrepareCopies(int copies) const {
  if (Size.x <= 0.f || Size.y <= 0.f || Size.z <= 0.f) return;
  const std::string breaks = BreakKind();
  size_t most = 0;
  if (breaks != "pane") {
    most = FracturedBox(Size, Pieces, uint32_t(Seed), breaks == "metal" ? BoxBreak::Metal : BoxBreak::Wood)->size();
  } else {
    for (int cell = -1; cell < kPaneTapCells * kPaneTapCells; ++cell)
      most = std::max(most, FracturedPane(Size, Pieces, uint32_t(Seed), cell)->size());
  }
  size_t pieces = most * size_t(std::max(copies, 0));
  GameObject::Reserve(pieces + size_t(std::max(copies, 0)));  // and the burst's own object
  blocks::Reserve<MeshRenderer>(pieces);
  blocks::Reserve<BoxCollider>(pieces);
  blocks::Reserve<Rigidbody>(pieces);
  blocks::Reserve<ParticleSystem>(2 * size_t(std::max(copies, 0)));
  // And what else a piece takes while it lives.
  blocks::Stock(pieces * kBytesPerPiece);
}

void ShardSet::Awake() { Build(); }

// Culling runs on physics steps, not rendered frames: a piece deleted a frame later at a lower
// frame rate would leave Bullet's lists in another order and the pile would move differently.
void ShardSet::FixedUpdate() {
  sinceCull_ += world().time().fixedDeltaTime;
  if (sinceCull_ + 1e-6 < 0.5) return;
  sinceCull_ = 0.0;
  Cull();
}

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

  // Where the tap met the pane, in this object's frame (the pane's, at unit scale). A pane
  // broken without a tap (by a script, or a direct tap in tests) breaks where the seed says.
  const Quat rot = transform().rotation();
  const Vec3 origin = transform().position();
  int cell = -1;
  Vec3 hit;
  if (Transform* parent = transform().parent())
    if (LastPickPoint(world(), parent->gameObject(), hit))
      cell = PaneTapCell(Size, Vec2(glm::inverse(rot) * (hit - origin)));
  const std::string breaks = BreakKind();
  std::shared_ptr<const std::vector<ShardPiece>> pieces;
  if (breaks == "pane") {
    pieces = FracturedPane(Size, Pieces, uint32_t(Seed), cell);
  } else {
    pieces = FracturedBox(Size, Pieces, uint32_t(Seed), breaks == "metal" ? BoxBreak::Metal : BoxBreak::Wood);
    cell = -1;  // a box flies apart from its middle
  }
  const Vec2 impact = cell >= 0 ? PaneTapCellCenter(Size, cell) : Vec2(0.f);
  float totalArea = 0.f;
  for (const ShardPiece& piece : *pieces) totalArea += piece.area;
  const float span = std::max(0.1f, 0.25f * (Size.x + Size.y));
  // A stream of its own: shards never move the game's random sequence.
  Random rng(uint64_t(Seed) * 7919u + gameObject().id());
  for (size_t i = 0; i < pieces->size(); ++i) {
    const ShardPiece& piece = (*pieces)[i];
    GameObject& shard = world().CreateObject("Shard", &gameObject());
    // Inactive while it is put together: bodies and colliders read their fields when enabled.
    shard.SetActive(false);
    shard.SetLayer(ShardLayer);
    shard.transform().SetLocalPosition(piece.center);
    shard.transform().SetLocalRotation(piece.rotation);
    auto& mesh = shard.AddComponent<MeshRenderer>();
    mesh.mesh = piece.mesh;
    mesh.color = Tint;
    mesh.glass = Glass;
    // The tightest box around the piece rather than its hull: a thin hull on the floor costs
    // Bullet a penetration search every step, a box a closed-form test; a shard lying flat
    // rests as it would on its hull.
    auto& box = shard.AddComponent<BoxCollider>();
    box.size = piece.boxSize;
    box.center = piece.boxCenter;
    auto& body = shard.AddComponent<Rigidbody>();
    body.mass = std::max(0.01f, Mass * (totalArea > 0.f ? piece.area / totalArea : 1.f));
    body.angularDrag = 0.2f;
    body.debris = true;
    shard.SetActive(true);
    // Away from the impact, fastest close to it: the blow drives the middle through first.
    // A box's pieces leave its middle every way; a pane's stay in its plane.
    Vec3 out = breaks == "pane" ? Vec3(Vec2(piece.center) - impact, 0.f) : piece.center;
    float len = glm::length(out);
    Vec3 dir = len > 1e-4f ? out / len : Vec3(0.f);
    float near = std::exp(-len / (0.35f * span));
    body.SetVelocity(
        rot * (dir * Scatter * (1.f + 1.5f * near) + Vec3(0.f, 0.f, Push * rng.Range(0.5f, 1.f) * (1.f + near))));
    // Splinters spin faster than the long shards of the rim.
    float spin = Spin * (piece.area < 0.02f * totalArea ? 2.f : 1.f);
    body.SetAngularVelocity(Vec3(rng.Range(-spin, spin), rng.Range(-spin, spin), rng.Range(-spin, spin)));
  }
  if (breaks == "pane") Burst(origin + rot * Vec3(impact, -0.5f * Size.z));
}

// The flash and the sparks, on a child of their own that holds no body.
void ShardSet::Burst(Vec3 at) {
  if (Sparkles <= 0 && Flash <= 0.f) return;
  GameObject& fx = world().CreateObject("Burst", &gameObject());
  fx.SetLayer(ShardLayer);
  fx.transform().SetPosition(at);
  fx.transform().SetRotation(transform().rotation());
  if (Flash > 0.f) {
    auto& flash = fx.AddComponent<ParticleSystem>();
    flash.burst = 2;
    flash.maxParticles = 2;
    flash.emissionRate = 0.f;
    flash.looping = false;
    flash.startSpeed = 0.f;
    flash.startSize = Flash;
    flash.startLifetime = 0.12f;
    flash.sizeOverLife = 1.8f;
    flash.startColor = Color(0.85f, 0.95f, 1.f, 0.9f);
  }
  if (Sparkles > 0) {
    auto& sparks = fx.AddComponent<ParticleSystem>();
    sparks.burst = Sparkles;
    sparks.maxParticles = Sparkles;
    sparks.emissionRate = 0.f;
    sparks.looping = false;
    sparks.startSpeed = 3.5f;
    sparks.startSize = 0.07f;
    sparks.startLifetime = 0.55f;
    sparks.gravityModifier = 0.5f;
    sparks.shapeAngle = 180.f;
    sparks.sizeOverLife = 0.3f;
    sparks.startColor = Color(0.9f, 0.97f, 1.f, 1.f);
  }
}

int ShardSet::liveShards() const {
  int n = 0;
  for (GameObject* c : transform().children())
    if (!c->destroyed() && c->GetComponent<Rigidbody>()) ++n;
  return n;
}

void ShardSet::Cull() {
  Camera* cam = Camera::Main(world());
  float camZ = cam ? cam->transform().position().z : -1e30f;
  for (GameObject* c : transform().children()) {
    if (c->destroyed()) continue;
    Vec3 p = c->transform().position();
    if (p.z < camZ - BehindDistance || p.y < startY_ - FallDistance) world().Destroy(*c);
  }
}

}  // namespace sr
