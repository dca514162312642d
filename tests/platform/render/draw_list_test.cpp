// The frame's draw lists as the renderers walk them: opaque items in one run per mesh,
// transparent ones back to front by group, the same order whether the lists are kept from
// the last frame or built afresh, while things move, appear, vanish and turn around.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/core/world.h"
#include "platform/render/draw_list.h"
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
    if (i % 5 == 4)
      mr.shape = i % 2 ? "pane" : "box";
    else
      mr.mesh = meshes[size_t(i) % meshes.size()];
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

}  // namespace
}  // namespace sr
