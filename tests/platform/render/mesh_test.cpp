// Mesh data the renderer relies on: outward normals and the winding that back-face culling
// keeps, for the built-in shapes, fractured shards and OBJ files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/boot.h"
#include "platform/render/fracture.h"
#include "platform/render/render.h"

namespace sr {
namespace {

// Every triangle wound counter-clockwise about its vertex normals, normals pointing away
// from the mesh's centre (all of these shapes are convex).
void ExpectOutwardAndWound(const Mesh& m, const std::string& what) {
  ASSERT_FALSE(m.indices.empty()) << what;
  ASSERT_EQ(m.indices.size() % 3, 0u) << what;
  ASSERT_EQ(m.positions.size(), m.normals.size()) << what;
  Vec3 centre(0.f);
  for (const Vec3& p : m.positions) centre += p;
  centre /= float(m.positions.size());
  int wrongWinding = 0, inward = 0;
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
    Vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    if (glm::length(face) < 1e-9f) continue;  // sliver
    Vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
    wrongWinding += glm::dot(face, n) <= 0.f;
    Vec3 mid = (m.positions[a] + m.positions[b] + m.positions[c]) / 3.f;
    inward += glm::dot(glm::normalize(face), mid - centre) < -1e-5f;
  }
  EXPECT_EQ(wrongWinding, 0) << what;
  EXPECT_EQ(inward, 0) << what;
}

TEST(MeshTest, BuiltInShapesFaceOutwards) {
  for (const char* shape : {"box", "pane", "plane", "sphere"}) {
    auto m = BuiltinMesh(shape);
    ASSERT_TRUE(m) << shape;
    ExpectOutwardAndWound(*m, shape);
    for (const Vec3& n : m->normals) EXPECT_NEAR(glm::length(n), 1.f, 1e-4f) << shape;
  }
  EXPECT_FALSE(BuiltinMesh("teapot"));
  EXPECT_NEAR(BuiltinMesh("box")->Radius(), std::sqrt(0.75f), 1e-5f);
  EXPECT_EQ(BuiltinMesh("plane")->normals[0], Vec3(0, 1, 0));
}

TEST(MeshTest, ShardsOfAFracturedPaneFaceOutwards) {
  auto pieces = FracturePane(Vec3(3.f, 2.f, 0.04f), 12, 5u);
  ASSERT_FALSE(pieces.empty());
  for (size_t i = 0; i < pieces.size(); ++i) ExpectOutwardAndWound(*pieces[i].mesh, "shard " + std::to_string(i));
}

class ObjFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    // CTest runs each case in a process of its own, side by side: the pid keeps them apart.
    path = ::testing::TempDir() + "mesh_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".obj";
    std::ofstream(path) << text;
    written.push_back(path);
    return path;
  }
  // Every file a case wrote, not only its last.
  void TearDown() override {
    for (const auto& p : written) std::remove(p.c_str());
  }
  std::string path;
  std::vector<std::string> written;
  static inline int counter = 0;
};

TEST_F(ObjFile, LoadsFacesAndMakesFlatNormalsWhenNoneAreGiven) {
  RegisterRenderComponents();
  // A square as one quad (fanned into two triangles), no normals given.
  std::string p = Write("# a square\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
  std::string error;
  auto m = std::dynamic_pointer_cast<Mesh>(AssetStore::Get().Load("mesh", p, error));
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(m->indices.size(), 6u);
  for (const Vec3& n : m->normals) EXPECT_NEAR(n.z, 1.f, 1e-5f);

  std::string withNormals = Write("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 -1\nf 1//1 2//1 3//1\n");
  m = std::dynamic_pointer_cast<Mesh>(AssetStore::Get().Load("mesh", withNormals, error));
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(m->positions.size(), 3u);
  EXPECT_EQ(m->normals[0], Vec3(0, 0, -1));
}

TEST_F(ObjFile, BadFilesSayWhereTheProblemIs) {
  RegisterRenderComponents();
  struct Case {
    const char* text;
    const char* expected;
  };
  for (const Case& c : {Case{"v 0 0 0\nv 1 0 0\nf 1 2 9\n", "line 3"}, Case{"v 0 0\n", "line 1"},
                        Case{"v 0 0 0\n", "no faces"}, Case{"v 0 0 0\nf 1 x 1\n", "line 2"}}) {
    std::string error;
    EXPECT_FALSE(AssetStore::Get().Load("mesh", Write(c.text), error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace
}  // namespace sr
