// The pane fracture and the broken pane built from it.
#include "platform/boot.h"
#include "platform/fx/fx.h"
#include "platform/render/fracture.h"
#include "tap_fixture.h"
#include "tappables/Crash.h"
#include "tappables/ShardSet.h"

namespace sr::test {
namespace {

bool IsConvexCcw(const std::vector<Vec2>& poly) {
  for (size_t i = 0; i < poly.size(); ++i) {
    Vec2 a = poly[i], b = poly[(i + 1) % poly.size()], c = poly[(i + 2) % poly.size()];
    Vec2 e = b - a, f = c - b;
    if (e.x * f.y - e.y * f.x < -1e-6f) return false;
  }
  return true;
}

TEST(Fracture, PiecesTileThePaneWithConvexShards) {
  const Vec3 size(3.f, 2.f, 0.06f);
  for (uint32_t seed : {1u, 7u, 99u}) {
    auto pieces = FracturePane(size, 12, seed);
    ASSERT_GE(pieces.size(), 10u) << "seed " << seed;
    float area = 0.f;
    for (const ShardPiece& p : pieces) {
      area += p.area;
      EXPECT_GT(p.area, 0.f);
      // Hull: the face twice, at both sides of the thickness, around the piece's centroid.
      ASSERT_EQ(p.hull.size() % 2, 0u);
      std::vector<Vec2> face;
      for (size_t i = 0; i < p.hull.size(); i += 2) {
        EXPECT_NEAR(p.hull[i].z, -size.z / 2, 1e-6f);
        EXPECT_NEAR(p.hull[i + 1].z, size.z / 2, 1e-6f);
        face.push_back(Vec2(p.hull[i]));
        Vec3 world = p.center + p.rotation * p.hull[i];
        EXPECT_LE(std::abs(world.x), size.x / 2 + 1e-4f);
        EXPECT_LE(std::abs(world.y), size.y / 2 + 1e-4f);
      }
      EXPECT_TRUE(IsConvexCcw(face));
      EXPECT_NEAR(PolygonArea(face), p.area, 1e-5f);
      // Mesh: flat faces and sides, every index in range, unit normals.
      ASSERT_TRUE(p.mesh);
      EXPECT_EQ(p.mesh->positions.size(), p.mesh->normals.size());
      EXPECT_EQ(p.mesh->indices.size() % 3, 0u);
      for (uint32_t i : p.mesh->indices) EXPECT_LT(i, p.mesh->positions.size());
      for (Vec3 n : p.mesh->normals) EXPECT_NEAR(glm::length(n), 1.f, 1e-4f);
    }
    EXPECT_NEAR(area, size.x * size.y, 1e-3f) << "the pieces cover the pane exactly";
  }
}

TEST(Fracture, TrianglesFaceOutwards) {
  for (const ShardPiece& p : FracturePane(Vec3(2.f, 2.f, 0.05f), 8, 3)) {
    const auto& P = p.mesh->positions;
    const auto& N = p.mesh->normals;
    const auto& I = p.mesh->indices;
    for (size_t t = 0; t < I.size(); t += 3) {
      Vec3 cross = glm::cross(P[I[t + 1]] - P[I[t]], P[I[t + 2]] - P[I[t]]);
      if (glm::length(cross) < 1e-9f) continue;
      EXPECT_GT(glm::dot(cross, N[I[t]]), 0.f);
    }
  }
}

TEST(Fracture, SameArgumentsSameMeshesAcrossCopies) {
  auto a = FracturedPane(Vec3(2.f, 2.f, 0.05f), 10, 5);
  auto b = FracturedPane(Vec3(2.f, 2.f, 0.05f), 10, 5);
  auto c = FracturedPane(Vec3(2.f, 2.f, 0.05f), 10, 6);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  auto again = FracturePane(Vec3(2.f, 2.f, 0.05f), 10, 5);
  ASSERT_EQ(again.size(), a->size());
  for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].hull, (*a)[i].hull);
}

// A large pane broken at a tap point: 25 to 60 pieces tiling it, small splinters at the tap,
// long shards at the rim, and a fan of cracks meeting at the tap.
TEST(Fracture, ALargePaneBreaksFromTheTapPointOutwards) {
  const Vec3 size(2.4f, 2.4f, 0.04f);
  for (Vec2 impact : {Vec2(0.f), Vec2(0.7f, -0.4f), Vec2(-1.f, 1.f)}) {
    auto pieces = FracturePane(size, 40, 7u, impact);
    ASSERT_GE(pieces.size(), 25u) << impact.x << "," << impact.y;
    ASSERT_LE(pieces.size(), 60u);
    float area = 0.f, nearArea = 0.f, farArea = 0.f;
    int nearCount = 0, farCount = 0, splinters = 0, touching = 0;
    for (const ShardPiece& p : pieces) {
      area += p.area;
      float d = glm::length(Vec2(p.center) - impact);
      if (d < 0.4f) nearArea += p.area, ++nearCount;
      if (d > 1.0f) farArea += p.area, ++farCount;
      if (p.area < 0.005f * size.x * size.y) ++splinters;
      float closest = 1e9f;
      for (const Vec3& h : p.hull) closest = std::min(closest, glm::length(Vec2(p.center + p.rotation * h) - impact));
      if (closest < 0.25f) ++touching;
    }
    EXPECT_NEAR(area, size.x * size.y, 1e-3f);
    ASSERT_GT(nearCount, 0);
    ASSERT_GT(farCount, 0);
    EXPECT_LT(nearArea / float(nearCount) * 4.f, farArea / float(farCount)) << "small near the tap, large at the rim";
    EXPECT_GE(splinters, 3);
    EXPECT_GE(touching, 6) << "cracks meet at the tap point";
  }
}

TEST(Fracture, TapPointsRoundToCellsAndEachCellIsCachedOnce) {
  const Vec3 size(2.f, 1.f, 0.05f);
  struct Case {
    Vec2 point;
    int cell;
  } cases[] = {{{0.f, 0.f}, 12}, {{-0.99f, -0.49f}, 0}, {{0.99f, 0.49f}, 24}, {{5.f, -5.f}, 4}, {{-0.5f, 0.2f}, 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(PaneTapCell(size, c.point), c.cell) << c.point.x << "," << c.point.y;
    EXPECT_EQ(PaneTapCell(size, PaneTapCellCenter(size, c.cell)), c.cell);
  }
  auto a = FracturedPane(size, 30, 2, 3), b = FracturedPane(size, 30, 2, 3), c = FracturedPane(size, 30, 2, 21);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  EXPECT_NE(a.get(), FracturedPane(size, 30, 2).get()) << "no tap point is a pattern of its own";
}

// A box comes apart into thin pieces of its walls, not into solid lumps: every piece lies in
// the box, is much thinner than the box, and together they cover each wall once over.
TEST(Fracture, BoxesBreakIntoBoardsOrPanels) {
  const Vec3 size(1.2f, 1.2f, 1.2f);
  struct Case {
    BoxBreak kind;
    int pieces;
    size_t least, most;
    float coverLeast;  // of the six walls' area
  } cases[] = {{BoxBreak::Wood, 18, 18, 18, 0.8f}, {BoxBreak::Metal, 18, 7, 12, 0.85f}};
  for (const Case& c : cases) {
    auto pieces = FractureBox(size, c.pieces, 4u, c.kind);
    EXPECT_GE(pieces.size(), c.least);
    EXPECT_LE(pieces.size(), c.most);
    float area = 0.f;
    for (const ShardPiece& p : pieces) {
      area += p.area;
      Vec3 lo(1e9f), hi(-1e9f);
      for (const Vec3& h : p.hull) {
        lo = glm::min(lo, p.center + p.rotation * h);
        hi = glm::max(hi, p.center + p.rotation * h);
      }
      EXPECT_TRUE(glm::all(glm::lessThanEqual(glm::abs(lo), size * 0.5f + 1e-4f)));
      EXPECT_TRUE(glm::all(glm::lessThanEqual(glm::abs(hi), size * 0.5f + 1e-4f)));
      Vec3 extent = hi - lo;
      float thinnest = std::min(extent.x, std::min(extent.y, extent.z));
      EXPECT_LT(thinnest, 0.15f * size.x) << "a board or a panel, not a lump";
      const auto& P = p.mesh->positions;
      const auto& I = p.mesh->indices;
      for (size_t t = 0; t < I.size(); t += 3) {
        Vec3 cross = glm::cross(P[I[t + 1]] - P[I[t]], P[I[t + 2]] - P[I[t]]);
        if (glm::length(cross) < 1e-9f) continue;
        EXPECT_GT(glm::dot(cross, p.mesh->normals[I[t]]), 0.f) << "faces outwards";
      }
    }
    EXPECT_GE(area, c.coverLeast * 6.f * size.x * size.y);
    EXPECT_LE(area, 6.f * size.x * size.y + 1e-3f);
  }
  EXPECT_EQ(FracturedBox(size, 18, 4u, BoxBreak::Wood).get(), FracturedBox(size, 18, 4u, BoxBreak::Wood).get());
  EXPECT_NE(FracturedBox(size, 18, 4u, BoxBreak::Wood).get(), FracturedBox(size, 18, 4u, BoxBreak::Metal).get());
}

// A shard's box collider is its piece's box: it must hold every point of the hull and touch
// the hull on every side, and be no bigger than the smallest rectangle around the face (the
// pane's own axes give a box up to twice the face for a slanted splinter).
TEST(Fracture, PieceBoxIsTheTightestAroundItsHull) {
  std::vector<std::vector<ShardPiece>> sets;
  sets.push_back(FracturePane(Vec3(2.4f, 2.4f, 0.04f), 40, 7u, PaneTapCellCenter(Vec3(2.4f, 2.4f, 0.04f), 12)));
  sets.push_back(FractureBox(Vec3(1.2f), 18, 4u, BoxBreak::Wood));
  sets.push_back(FractureBox(Vec3(1.2f), 18, 4u, BoxBreak::Metal));
  for (const auto& pieces : sets) {
    for (const ShardPiece& p : pieces) {
      EXPECT_NEAR(glm::length(p.rotation), 1.f, 1e-5f);
      Vec3 lo(1e9f), hi(-1e9f);
      for (const Vec3& h : p.hull) lo = glm::min(lo, h), hi = glm::max(hi, h);
      for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(lo[a], p.boxCenter[a] - p.boxSize[a] / 2, 1e-5f);
        EXPECT_NEAR(hi[a], p.boxCenter[a] + p.boxSize[a] / 2, 1e-5f);
      }
      // No turn of the face about its normal gives a smaller rectangle.
      for (int step = 0; step < 36; ++step) {
        float ang = float(step) * 3.1415927f / 36.f;
        Vec2 u(std::cos(ang), std::sin(ang)), v(-u.y, u.x);
        float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
        for (const Vec3& h : p.hull) {
          u0 = std::min(u0, glm::dot(Vec2(h), u)), u1 = std::max(u1, glm::dot(Vec2(h), u));
          v0 = std::min(v0, glm::dot(Vec2(h), v)), v1 = std::max(v1, glm::dot(Vec2(h), v));
        }
        EXPECT_LE(p.boxSize.x * p.boxSize.y, (u1 - u0) * (v1 - v0) * (1.f + 1e-4f) + 1e-7f);
      }
    }
  }
}

TEST(Fracture, ClipKeepsTheInnerSide) {
  std::vector<Vec2> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  auto half = ClipPolygon(square, Vec2(1.f, 0.f), Vec2(1.f, 0.f));
  EXPECT_NEAR(PolygonArea(half), 2.f, 1e-6f);
  EXPECT_TRUE(ClipPolygon(square, Vec2(-1.f, 0.f), Vec2(1.f, 0.f)).empty());
}

TEST_F(TapWorld, BrokenPaneCopiesBuildBodiesAndShareMeshes) {
  auto t = std::make_shared<Template>();
  t->objects.push_back(std::make_unique<GameObject>(nullptr, "pane_broken"));
  auto& set = t->objects[0]->AddComponent<ShardSet>();
  set.Size = Vec3(2.f, 2.f, 0.05f);
  set.Pieces = 9;
  // A pane scaled up to size its own mesh: the pieces must keep their true size.
  GameObject& pane = world.CreateObject("pane");
  pane.transform().SetPosition(Vec3(0.f, 1.f, 10.f));
  pane.transform().SetLocalScale(Vec3(2.f, 2.f, 0.05f));
  pane.transform().Rotate(Vec3(0.f, 0.f, 90.f));
  GameObject* a = world.Instantiate(*t, pane.transform().position(), QuatIdentity(), &pane);
  GameObject* b = world.Instantiate(*t, Vec3(5.f, 1.f, 10.f), QuatIdentity());
  ASSERT_TRUE(a && b);
  // The pieces: the children with a body (the flash and sparks have none).
  auto shardsOf = [](GameObject* root) {
    std::vector<GameObject*> out;
    for (GameObject* c : root->transform().children())
      if (c->GetComponent<Rigidbody>()) out.push_back(c);
    return out;
  };
  auto sa = shardsOf(a), sb = shardsOf(b);
  ASSERT_GE(sa.size(), 7u);
  ASSERT_EQ(sa.size(), sb.size());
  for (size_t i = 0; i < sa.size(); ++i) {
    auto* ma = sa[i]->GetComponent<MeshRenderer>();
    auto* mb = sb[i]->GetComponent<MeshRenderer>();
    ASSERT_TRUE(ma && mb && ma->mesh);
    EXPECT_EQ(ma->mesh.get(), mb->mesh.get());
    auto* body = sa[i]->GetComponent<Rigidbody>();
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(body->debris);
    // A box as thick as the pane, no hull: box contacts cost a fraction of a hull's.
    EXPECT_FALSE(sa[i]->GetComponent<ConvexCollider>());
    auto* box = sa[i]->GetComponent<BoxCollider>();
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->size.z, 0.05f, 1e-6f);
    EXPECT_GT(box->size.x, 0.f);
    EXPECT_GT(box->size.y, 0.f);
    EXPECT_EQ(sa[i]->layer(), kIgnoreTapLayer);
    // World size 1: a unit step in the shard's frame is a unit step in the world.
    Mat4 m = sa[i]->transform().localToWorld();
    EXPECT_NEAR(glm::length(Vec3(m[0])), 1.f, 1e-4f);
    EXPECT_NEAR(glm::length(Vec3(m[1])), 1.f, 1e-4f);
    EXPECT_NEAR(glm::length(Vec3(m[2])), 1.f, 1e-4f);
    // Inside the pane's outline around where the pane stands.
    Vec3 off = sa[i]->transform().position() - pane.transform().position();
    EXPECT_LE(std::abs(off.x), 1.f + 1e-3f);
    EXPECT_LE(std::abs(off.y), 1.f + 1e-3f);
    EXPECT_NEAR(off.z, 0.f, 1e-4f);
  }
}

// Tapped through a real pick, the pane breaks where the ray hit it: the flash stands there
// and the pieces fly away from it.
TEST(ShardSetTap, ThePaneBreaksWhereTheTapHitIt) {
  RegisterPlatformComponents();
  RegisterTappablesComponents();
  World world;
  InstallPhysics(world);
  GameObject& pane = world.CreateObject("pane");
  pane.transform().SetPosition(Vec3(0.f, 1.f, 10.f));
  pane.AddComponent<BoxCollider>().size = Vec3(2.4f, 2.4f, 0.04f);
  SetPickRayProvider(world, [](World&, Vec2, Vec3& o, Vec3& d, float& len) {
    o = Vec3(0.8f, 1.7f, 0.f);
    d = Vec3(0.f, 0.f, 1.f);
    len = 20.f;
    return true;
  });
  ASSERT_EQ(world.physics()->Pick(world, Vec2(0.5f)), &pane);
  auto t = std::make_shared<Template>();
  t->objects.push_back(std::make_unique<GameObject>(nullptr, "pane_broken"));
  auto& set = t->objects[0]->AddComponent<ShardSet>();
  set.Size = Vec3(2.4f, 2.4f, 0.04f);
  set.Pieces = 40;
  GameObject* root = world.Instantiate(*t, pane.transform().position(), QuatIdentity(), &pane);
  ASSERT_TRUE(root);
  const Vec2 cell = PaneTapCellCenter(set.Size, PaneTapCell(set.Size, Vec2(0.8f, 0.7f)));
  GameObject* burst = nullptr;
  int outward = 0, pieces = 0;
  for (GameObject* c : root->transform().children()) {
    if (!c->GetComponent<Rigidbody>()) {
      burst = c;
      continue;
    }
    ++pieces;
    Vec2 off = Vec2(c->transform().position() - pane.transform().position()) - cell;
    Vec3 v = c->GetComponent<Rigidbody>()->velocity();
    if (glm::length(off) < 1e-3f || glm::dot(Vec2(v), off) > 0.f) ++outward;
  }
  EXPECT_EQ(root->GetComponent<ShardSet>()->liveShards(), pieces);
  EXPECT_GE(pieces, 25);
  EXPECT_EQ(outward, pieces) << "every piece flies away from the tap point";
  ASSERT_TRUE(burst) << "the flash and sparks";
  EXPECT_NEAR(burst->transform().position().x, cell.x, 1e-4f);
  EXPECT_NEAR(burst->transform().position().y - 1.f, cell.y, 1e-4f);
  int systems = 0;
  for (const auto& c : burst->components()) systems += dynamic_cast<ParticleSystem*>(c.get()) != nullptr;
  EXPECT_EQ(systems, 2) << "a flash and sparks";
}

TEST_F(TapWorld, ShardsBehindTheCameraGo) {
  GameObject& camObj = world.CreateObject("cam");
  camObj.AddComponent<Camera>();
  auto t = std::make_shared<Template>();
  t->objects.push_back(std::make_unique<GameObject>(nullptr, "pane_broken"));
  t->objects[0]->AddComponent<ShardSet>().Pieces = 8;
  GameObject* root = world.Instantiate(*t, Vec3(0.f, 0.f, 5.f), QuatIdentity());
  ShardSet* set = root->GetComponent<ShardSet>();
  int built = set->liveShards();
  ASSERT_GT(built, 0);
  world.Advance(1.f);
  EXPECT_EQ(set->liveShards(), built) << "still ahead of the camera";
  camObj.transform().SetPosition(Vec3(0.f, 0.f, 20.f));
  world.Advance(1.f);
  EXPECT_EQ(set->liveShards(), 0);
}

}  // namespace
}  // namespace sr::test
