// The demo scene's driver (see DemoDriver.h).
#include "run/DemoDriver.h"

#include <cmath>
#include <cstdio>

#include "platform/core/world.h"
#include "platform/render/fracture.h"

namespace sr {

void DemoDriver::Describe(Fields<DemoDriver>& f) {
  f.Add("Speed", &DemoDriver::Speed)
      .Add("CourseLength", &DemoDriver::CourseLength)
      .Add("ShatterDistance", &DemoDriver::ShatterDistance)
      .Add("ShardPieces", &DemoDriver::ShardPieces)
      .Add("ReserveBar", &DemoDriver::ReserveBar)
      .Add("Percent", &DemoDriver::Percent)
      .Add("Rope", &DemoDriver::Rope)
      .Add("RopeWeight", &DemoDriver::RopeWeight)
      .Add("RopeAnchor", &DemoDriver::RopeAnchor)
      .Add("RopeLength", &DemoDriver::RopeLength)
      .Add("Flare", &DemoDriver::Flare)
      .Add("Panes", &DemoDriver::Panes);
}

// The panes' fractures are made here, and one shard object per piece of every pane, switched off:
// a lap of the course then bursts and retires shards without reaching the allocator.
void DemoDriver::Start() {
  start_ = transform().position();
  size_t pieces = 0;
  for (auto& p : Panes)
    if (GameObject* pane = p.get()) pieces += PaneFracture(*pane)->size();
  shards_.reserve(pieces);
  spare_.reserve(pieces);
  while (spare_.size() < pieces) {
    GameObject& s = world().CreateObject("Shard");
    s.SetActive(false);
    auto& r = s.AddComponent<MeshRenderer>();
    r.glass = true;
    spare_.push_back(Ref<GameObject>(&s));
  }
  ropePoints_.reserve(kRopeSegments + 1);
}

std::shared_ptr<const std::vector<ShardPiece>> DemoDriver::PaneFracture(GameObject& pane) const {
  Vec3 scale = pane.transform().localScale();
  return FracturedPane(Vec3(scale.x, scale.y, 0.04f * scale.z), ShardPieces, 7u);
}

// A shard leaves by switching off and waits for the next burst.
void DemoDriver::Retire(GameObject& o) {
  o.SetActive(false);
  spare_.push_back(Ref<GameObject>(&o));
}

void DemoDriver::Restart() {
  transform().SetPosition(start_);
  for (auto& s : shards_)
    if (GameObject* o = s.obj.get()) Retire(*o);
  shards_.clear();
  for (auto& p : Panes)
    if (GameObject* pane = p.get())
      if (auto* mr = pane->GetComponent<MeshRenderer>()) mr->SetEnabled(true);
}

int DemoDriver::Burst(GameObject& pane) {
  auto* mr = pane.GetComponent<MeshRenderer>();
  if (!mr || !mr->enabled()) return 0;
  mr->SetEnabled(false);
  Transform& pt = pane.transform();
  auto pieces = PaneFracture(pane);
  int made = 0;
  for (const ShardPiece& piece : *pieces) {
    GameObject* spare = nullptr;
    while (!spare && !spare_.empty()) {
      spare = spare_.back().get();
      spare_.pop_back();
    }
    GameObject& s = spare ? *spare : world().CreateObject("Shard");
    s.transform().SetPosition(pt.position() + pt.rotation() * piece.center);
    s.transform().SetRotation(pt.rotation());
    s.transform().SetLocalScale(Vec3(1.f));
    s.SetActive(true);
    auto* r = s.GetComponent<MeshRenderer>();
    if (!r) r = &s.AddComponent<MeshRenderer>();
    r->mesh = piece.mesh;
    r->glass = true;
    r->color = mr->color;
    // Outwards from the pane's middle and away from the camera, a little scatter per piece.
    uint32_t h = (bursts_ * 2654435761u) ^ uint32_t(made * 40503u);
    auto unit = [&h]() {
      h = h * 1664525u + 1013904223u;
      return float(h >> 8) / float(1u << 24);
    };
    Vec3 out = pt.rotation() * Vec3(piece.center.x, piece.center.y, 0.f);
    Vec3 v = out * 1.6f + Vec3(0.f, 1.2f, 4.f + 3.f * unit());
    shards_.push_back({Ref<GameObject>(&s), v, Vec3(unit() - 0.5f, unit() - 0.5f, unit() - 0.5f) * 400.f, 0.f});
    ++made;
  }
  ++bursts_;
  return made;
}

void DemoDriver::FixedUpdate() {
  float dt = world().time().fixedDeltaTime;
  transform().Translate(Vec3(0.f, 0.f, Speed * dt));
  float travelled = transform().position().z - start_.z;
  if (travelled >= CourseLength) {
    Restart();
    travelled = 0.f;
  }
  for (auto& p : Panes)
    if (GameObject* pane = p.get())
      if (pane->transform().position().z - transform().position().z < ShatterDistance) Burst(*pane);
  MoveShardsAndRope(dt);

  float left = 1.f - std::clamp(travelled / CourseLength, 0.f, 1.f);
  if (Image* bar = ReserveBar.get()) {
    bar->fillAmount = 0.25f + 0.75f * left;
    // Green when full, amber, then red as the reserve runs low.
    float f = bar->fillAmount;
    bar->color = Color(std::min(1.f, 2.f * (1.f - f) + 0.15f), std::min(1.f, 1.6f * f), 0.2f, bar->color.a);
  }
  if (Text* t = Percent.get()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d%%", int(std::lround((1.f - left) * 100.f)));
    t->text = buf;
  }
}

// Shards and the rope move on physics steps: their poses are part of the world's state, which
// must not follow the frame rate. Only the flare's glow goes by rendered frames.
void DemoDriver::MoveShardsAndRope(float dt) {
  swingTime_ += dt;
  for (size_t i = 0; i < shards_.size();) {
    Shard& s = shards_[i];
    GameObject* o = s.obj.get();
    s.age += dt;
    if (!o || s.age > 4.f) {
      if (o) Retire(*o);
      shards_[i] = shards_.back();
      shards_.pop_back();
      continue;
    }
    s.velocity.y -= 9.81f * dt;
    Vec3 p = o->transform().position() + s.velocity * dt;
    if (p.y < 0.02f) {
      p.y = 0.02f;
      s.velocity *= Vec3(0.5f, -0.25f, 0.5f);
      s.spin *= 0.5f;
    }
    o->transform().SetPosition(p);
    o->transform().Rotate(s.spin * dt);
    ++i;
  }
  if (LineRenderer* rope = Rope.get()) {
    float angle = 0.6f * std::sin(swingTime_ * 1.9f);
    const int n = kRopeSegments;
    std::vector<Vec3>& pts = ropePoints_;
    pts.clear();
    for (int k = 0; k <= n; ++k) {
      float t = float(k) / float(n);
      // A slight sag: the lower part lags the swing.
      float a = angle * (0.85f + 0.15f * t);
      pts.push_back(RopeAnchor + Vec3(std::sin(a), -std::cos(a), 0.f) * (RopeLength * t));
    }
    if (GameObject* w = RopeWeight.get()) w->transform().SetPosition(pts.back());
    // Into the rope's own list, whose room is kept from step to step.
    rope->positions.assign(pts.begin(), pts.end());
  }
}

void DemoDriver::Update() {
  if (LensFlare* f = Flare.get()) f->brightness = 0.8f + 0.35f * std::sin(swingTime_ * 3.1f);
}

}  // namespace sr
