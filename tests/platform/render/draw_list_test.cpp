// The frame's draw lists as the renderers walk them: opaque items in one run per mesh,
// transparent ones back to front by group, the same order whether the lists are kept from
// the last frame or built afresh, while things move, appear, vanish and turn around.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "platform/core/world.h"
#include "platform/render/draw_list.h"
#include "platform/render/fracture.h"
#include "platform/render/render.h"

namespace sr {
namespace {

std::shared_ptr<Mesh> Tetra(float size) {
  auto m = std::make_shared<Mesh>();
  m->positions = {Vec3(0.f), Vec3(size, 0.f, 0.f), Vec3(0.f, size, 0.f), Vec3(0.f, 0.f, size)};
  m->normals = m->positions;
  m->indices = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};
  return m;
}

class DrawListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.CreateObject("camera").AddComponent<Camera>();
    meshes = {Tetra(0.3f), Tetra(0.5f), Tetra(0.2f)};
    for (int i = 0; i < 60; ++i) Add(i);
  }
  // Glass, tinted and solid items over three shared meshes and two built-in shapes.
  GameObject& Add(int i) {
    GameObject& o = world.CreateObject("item" + std::to_string(i));
    o.transform().SetPosition(Vec3(float(i % 7) - 3.f, float(i % 3) - 1.f, 5.f + float((i * 37) % 41)));
    auto& mr = o.AddComponent<MeshRenderer>();
    if (i % 5 == 4) mr.shape = i % 2 ? "pane" : "box";
    else mr.mesh = meshes[size_t(i) % meshes.size()];
    mr.glass = i % 3 == 0;
    if (i % 4 == 1) mr.color.a = 0.5f;
    things.push_back(&o);
    return o;
  }
  void Collect() {
    RenderStats stats;
    CollectScene(world, 16.f / 9.f, kept, stats);
    FrameScene fresh;
    RenderStats freshStats;
    CollectScene(world, 16.f / 9.f, fresh, freshStats);
    ExpectWellOrdered(kept);
    ASSERT_EQ(Keys(kept.transparent), Keys(fresh.transparent)) << "the kept order must not depend on the last frame";
    ASSERT_EQ(Keys(kept.opaque), Keys(fresh.opaque));
    EXPECT_EQ(stats.meshInstances, freshStats.meshInstances);
  }
  static std::vector<uint64_t> Keys(const std::vector<MeshItem>& items) {
    std::vector<uint64_t> keys;
    for (auto& it : items) keys.push_back(it.key);
    return keys;
  }
  void ExpectWellOrdered(const FrameScene& s) {
    // Opaque: each mesh in one run, world order inside it.
    std::set<const Mesh*> done;
    for (size_t i = 0; i < s.opaque.size(); ++i) {
      const Mesh* m = s.opaque[i].mesh->get();
      if (i > 0 && s.opaque[i - 1].mesh->get() == m) {
        EXPECT_LT(s.opaque[i - 1].key, s.opaque[i].key);
        continue;
      }
      EXPECT_TRUE(done.insert(m).second) << "a second run of one mesh at " << i;
    }
    // Transparent: each mesh in one run, runs by their farthest item, items back to front.
    std::map<const Mesh*, float> farthest;
    for (auto& it : s.transparent) farthest[it.mesh->get()] = std::max(farthest[it.mesh->get()], it.depth);
    done.clear();
    for (size_t i = 0; i < s.transparent.size(); ++i) {
      const MeshItem& it = s.transparent[i];
      const Mesh* m = it.mesh->get();
      if (i > 0 && s.transparent[i - 1].mesh->get() == m) {
        EXPECT_GE(s.transparent[i - 1].depth, it.depth) << i;
        continue;
      }
      EXPECT_TRUE(done.insert(m).second) << "a second run of one mesh at " << i;
      EXPECT_EQ(it.depth, farthest[m]) << "a run starts with its farthest item";
      if (i > 0) {
        EXPECT_GE(farthest[s.transparent[i - 1].mesh->get()], farthest[m]);
      }
    }
  }
  size_t Drawn() const { return kept.opaque.size() + kept.transparent.size(); }

  World world;
  std::vector<std::shared_ptr<Mesh>> meshes;
  std::vector<GameObject*> things;
  FrameScene kept;
};

TEST_F(DrawListTest, KeptListsStayOrderedWhileThingsMoveAppearAndVanish) {
  Collect();
  EXPECT_EQ(Drawn(), things.size());
  for (int frame = 0; frame < 30; ++frame) {
    // Drift: the nearly sorted case the kept order is for.
    for (size_t i = 0; i < things.size(); ++i)
      things[i]->transform().Translate(Vec3(0.f, 0.f, (i % 2 ? -0.05f : 0.08f) * float(frame % 5)));
    if (frame % 7 == 3) Add(100 + frame);  // a newcomer lands at the end of the world walk
    if (frame % 9 == 5) {
      world.Destroy(*things[size_t(frame)]);
      things.erase(things.begin() + frame);
    }
    world.Frame(0.02f);
    Collect();
    EXPECT_EQ(Drawn(), things.size()) << "frame " << frame;
  }
}

TEST_F(DrawListTest, AListTurnedBackToFrontIsSortedAgain) {
  Collect();
  for (GameObject* o : things) {
    Vec3 p = o->transform().position();
    o->transform().SetPosition(Vec3(p.x, p.y, 50.f - p.z));  // the farthest is now the nearest
  }
  Collect();
  // A mesh rebuilt in place is measured again: moved past the view's edge, an item is culled
  // until its mesh grows.
  size_t before = Drawn();
  things[0]->transform().SetPosition(Vec3(40.f, 0.f, 10.f));
  Collect();
  before = Drawn();
  auto& mr = *things[0]->GetComponent<MeshRenderer>();
  for (Vec3& p : mr.mesh->positions) p *= 200.f;
  Collect();
  EXPECT_EQ(Drawn(), before + 1) << "grown, it reaches into the view again";
}

// Broken panes and boxes: every piece has a mesh of its own, yet the runs the collector hands
// the renderers (their draw calls) must not follow the number of pieces.
class BrokenPieceRunsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void Reset() {
    world = std::make_unique<World>();
    world->CreateObject("camera").AddComponent<Camera>();
    scene = FrameScene{};
  }
  enum class Kind { Glass, Wood, Metal };
  // Thing `n` broken (a pane at its own tap cell, a box by its own seed), its pieces in view
  // at a depth of their own.
  size_t Break(int n, Kind kind, float z) {
    auto pieces =
        kind == Kind::Glass
            ? FracturedPane(Vec3(2.4f, 2.4f, 0.04f), 40, 7u, n % (kPaneTapCells * kPaneTapCells))
            : FracturedBox(Vec3(1.2f), 24, uint32_t(n + 1), kind == Kind::Wood ? BoxBreak::Wood : BoxBreak::Metal);
    for (const ShardPiece& p : *pieces) {
      GameObject& o = world->CreateObject("piece");
      o.transform().SetPosition(Vec3(p.center.x, p.center.y + 0.1f * float(n % 3), z + p.center.z));
      o.transform().SetRotation(QuatFromEuler(Vec3(float(n * 17 % 90), float(n * 31 % 90), 0.f)));
      auto& mr = o.AddComponent<MeshRenderer>();
      mr.mesh = p.mesh;
      mr.glass = kind == Kind::Glass;
      mr.color = mr.glass ? Color(0.7f, 0.85f, 0.95f, 0.45f) : Color(0.6f, 0.4f, 0.2f, 1.f);
    }
    return pieces->size();
  }
  RenderStats Collect() {
    RenderStats stats;
    CollectScene(*world, 16.f / 9.f, scene, stats);
    return stats;
  }
  static size_t ItemsIn(const std::vector<MeshRun>& runs) {
    size_t n = 0;
    for (const MeshRun& r : runs) n += r.count;
    return n;
  }

  std::unique_ptr<World> world;
  FrameScene scene;
};

TEST_F(BrokenPieceRunsTest, DrawCallsStayFlatAsThingsBreak) {
  struct Case {
    const char* what;
    Kind kind;
  };
  for (const Case& c :
       {Case{"glass panes", Kind::Glass}, Case{"wooden boxes", Kind::Wood}, Case{"metal boxes", Kind::Metal}}) {
    SCOPED_TRACE(c.what);
    Reset();
    size_t pieces = 0;
    int oneThing = -1;
    for (int n = 0; n < 10; ++n) {
      pieces += Break(n, c.kind, 6.f + 3.f * float(n));
      RenderStats stats = Collect();
      ASSERT_EQ(size_t(stats.meshInstances), pieces) << "every piece is in view";
      if (oneThing < 0) oneThing = stats.drawCalls;
      EXPECT_EQ(stats.drawCalls, oneThing) << n + 1 << " broken, " << pieces << " pieces";
      EXPECT_EQ(ItemsIn(scene.opaqueRuns) + ItemsIn(scene.transparentRuns), pieces);
    }
    EXPECT_EQ(oneThing, 1) << "one merged run holds them all";
  }
}

TEST_F(BrokenPieceRunsTest, AnIntactPaneBetweenShardsKeepsTheBackToFrontOrder) {
  Break(0, Kind::Glass, 14.f);  // behind the pane
  Break(1, Kind::Glass, 6.f);   // in front of it
  GameObject& pane = world->CreateObject("pane");
  pane.transform().SetPosition(Vec3(0.f, 0.f, 10.f));
  pane.transform().SetLocalScale(Vec3(2.f, 2.f, 1.f));
  auto& mr = pane.AddComponent<MeshRenderer>();
  mr.shape = "pane";
  mr.glass = true;
  Collect();
  ASSERT_EQ(scene.transparentRuns.size(), 3u) << "far shards, the pane, near shards";
  const MeshRun &far = scene.transparentRuns[0], &mid = scene.transparentRuns[1], &near = scene.transparentRuns[2];
  EXPECT_TRUE(far.merged);
  EXPECT_FALSE(mid.merged);
  EXPECT_TRUE(near.merged);
  float paneDepth = scene.transparent[mid.first].depth;
  for (uint32_t i = far.first; i < far.first + far.count; ++i) EXPECT_GT(scene.transparent[i].depth, paneDepth);
  for (uint32_t i = near.first; i < near.first + near.count; ++i) EXPECT_LT(scene.transparent[i].depth, paneDepth);
  for (size_t i = 1; i < scene.transparent.size(); ++i)
    EXPECT_GE(scene.transparent[i - 1].depth, scene.transparent[i].depth) << "strictly back to front at " << i;
}

TEST_F(BrokenPieceRunsTest, AMergedRunHoldsABoundedNumberOfVertices) {
  size_t pieces = 0;
  for (int n = 0; n < 50; ++n) pieces += Break(n, Kind::Wood, 8.f + 0.5f * float(n));
  RenderStats stats = Collect();
  ASSERT_EQ(size_t(stats.meshInstances), pieces);
  size_t vertices = 0;
  for (const MeshItem& it : scene.opaque) vertices += (*it.mesh)->positions.size();
  ASSERT_GT(vertices, size_t(MeshRun::kMaxRunVertices)) << "the case must cross the bound";
  EXPECT_EQ(scene.opaqueRuns.size(), (vertices + MeshRun::kMaxRunVertices - 1) / MeshRun::kMaxRunVertices + 0u)
      << "runs are filled up to the bound";
  size_t seen = 0;
  for (const MeshRun& r : scene.opaqueRuns) {
    EXPECT_TRUE(r.merged);
    EXPECT_LE(r.vertices, MeshRun::kMaxRunVertices);
    EXPECT_EQ(r.first, seen) << "runs follow each other";
    uint32_t v = 0, k = 0;
    for (uint32_t i = r.first; i < r.first + r.count; ++i)
      v += uint32_t((*scene.opaque[i].mesh)->positions.size()), k += uint32_t((*scene.opaque[i].mesh)->indices.size());
    EXPECT_EQ(r.vertices, v);
    EXPECT_EQ(r.indices, k);
    seen += r.count;
  }
  EXPECT_EQ(seen, pieces);
}

// A marked mesh that cannot be merged safely (too large, indices past its vertices, a loose
// triangle) is drawn the ordinary way, in a run of its own mesh.
TEST_F(BrokenPieceRunsTest, MarkedMeshesThatCannotMergeAreDrawnInstanced) {
  struct Case {
    const char* what;
    std::function<void(Mesh&)> spoil;
  };
  const Case cases[] = {
      {"too many vertices", [](Mesh& m) { m.positions.resize(Mesh::kMaxBatchedVertices + 1, Vec3(0.1f)); }},
      {"an index past the end", [](Mesh& m) { m.indices.back() = uint32_t(m.positions.size()); }},
      {"a loose index", [](Mesh& m) { m.indices.push_back(0); }},
      {"no triangles", [](Mesh& m) { m.indices.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Break(0, Kind::Wood, 8.f);
    auto spoilt = std::make_shared<Mesh>(*world->objects().back()->GetComponent<MeshRenderer>()->mesh);
    c.spoil(*spoilt);
    ASSERT_TRUE(spoilt->batched);
    world->objects().back()->GetComponent<MeshRenderer>()->mesh = spoilt;
    Collect();
    ASSERT_EQ(scene.opaqueRuns.size(), 2u);
    int instanced = 0;
    for (const MeshRun& r : scene.opaqueRuns)
      if (!r.merged) {
        ++instanced;
        EXPECT_EQ(r.count, 1u);
        EXPECT_EQ(scene.opaque[r.first].mesh->get(), spoilt.get());
      }
    EXPECT_EQ(instanced, 1);
  }
}

// A backdrop lets the renderer clear to its colour and skip all under it, so only a quad that
// really hides every pixel may count: flat, whole, opaque, over the whole screen.
TEST(OpaqueCover, OnlyAFlatWholeOpaqueQuadOverEveryPixelHidesWhatIsBeforeIt) {
  constexpr int kW = 320, kH = 200;
  const auto picture = std::make_shared<Picture>();
  struct Case {
    const char* what;
    std::function<void(UiItem&)> change;
    bool hides;
  };
  const Case cases[] = {
      {"flat and opaque over the screen", [](UiItem&) {}, true},
      {"overhanging by less than half a pixel", [](UiItem& it) { it.rect = Vec4(0.4f, 0.4f, kW - 0.7f, kH - 0.7f); },
       true},
      {"larger than the screen", [](UiItem& it) { it.rect = Vec4(-30.f, -20.f, kW + 60.f, kH + 40.f); }, true},
      {"a pixel column short", [](UiItem& it) { it.rect.z = kW - 1.f; }, false},
      {"a pixel row short", [](UiItem& it) { it.rect = Vec4(0.f, 1.f, kW, kH - 1.f); }, false},
      {"almost opaque", [](UiItem& it) { it.color.a = 0.99f; }, false},
      {"partly filled", [](UiItem& it) { it.fill = 0.999f; }, false},
      {"with a picture", [&](UiItem& it) { it.picture = &picture; }, false},
      {"a text", [](UiItem& it) { it.kind = UiItem::Kind::Text; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameUi ui;
    ui.items.resize(3);
    ui.items[0].rect = Vec4(10.f, 10.f, 40.f, 30.f);
    ui.items[1].rect = Vec4(0.f, 0.f, kW, kH);
    ui.items[1].color = Color(0.1f, 0.14f, 0.25f, 1.f);
    c.change(ui.items[1]);
    ui.items[2].rect = Vec4(100.f, 50.f, 40.f, 30.f);  // a button drawn over the backdrop
    EXPECT_EQ(OpaqueCover(ui, kW, kH), c.hides ? 1 : -1);
  }
  // Of two backdrops the later one counts; a translucent full-screen veil over it does not.
  FrameUi ui;
  ui.items.resize(3);
  for (UiItem& it : ui.items) it.rect = Vec4(0.f, 0.f, kW, kH);
  ui.items[2].color.a = 0.5f;
  EXPECT_EQ(OpaqueCover(ui, kW, kH), 1);
  EXPECT_EQ(OpaqueCover(FrameUi{}, kW, kH), -1);
}

}  // namespace
}  // namespace sr
