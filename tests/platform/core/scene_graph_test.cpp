// Looking components up by kind, and world poses through a hierarchy that changes.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace sr {
namespace {

class Plain final : public Component {};
class Base : public Component {};
class Derived final : public Base {};
class OtherDerived : public Base {};
class Unrelated : public Component {};

TEST(ComponentLookup, FindsTheFirstOfAKindOrOfAKindDerivedFromIt) {
  World world;
  GameObject& o = world.CreateObject("o");
  o.AddComponent<Unrelated>();
  o.AddComponent<Plain>();
  Derived& derived = o.AddComponent<Derived>();
  Base& plainBase = o.AddComponent<Base>();
  // Asked again and again, as the frame's walks ask: what was learnt about the other kinds on
  // the way never hides a match.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(o.GetComponent<Base>(), &derived) << i;
    EXPECT_EQ(o.GetComponent<Derived>(), &derived) << i;
    EXPECT_NE(o.GetComponent<Plain>(), nullptr) << i;
    EXPECT_EQ(o.GetComponent<OtherDerived>(), nullptr) << i;
  }
  // A kind derived from Base met only after other kinds were found not to be one.
  GameObject& later = world.CreateObject("later");
  later.AddComponent<Unrelated>();
  later.AddComponent<Plain>();
  EXPECT_EQ(later.GetComponent<Base>(), nullptr);
  OtherDerived& other = later.AddComponent<OtherDerived>();
  EXPECT_EQ(later.GetComponent<Base>(), &other);
  EXPECT_EQ(later.GetComponent<OtherDerived>(), &other);
  EXPECT_EQ(later.GetComponent<Derived>(), nullptr);
  EXPECT_EQ(world.FindComponents<Base>(), (std::vector<Base*>{&derived, &plainBase, &other}));
  const Component* asConst = &derived;
  EXPECT_EQ(ComponentAs<Base>(asConst), &derived);
  EXPECT_EQ(ComponentAs<Plain>(asConst), nullptr);
  EXPECT_EQ(ComponentAs<Plain>(static_cast<Component*>(nullptr)), nullptr);
}

// The world matrix worked out afresh from every local pose up the chain, as a reference.
Mat4 Fresh(const Transform& t) {
  Mat4 local = glm::translate(Mat4(1.f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
               glm::scale(Mat4(1.f), t.localScale());
  return t.parent() ? Fresh(*t.parent()) * local : local;
}

Quat FreshRotation(const Transform& t) {
  return t.parent() ? FreshRotation(*t.parent()) * t.localRotation() : t.localRotation();
}

void ExpectPose(const GameObject& o, const char* when) {
  Quat wantRotation = FreshRotation(o.transform()), gotRotation = o.transform().rotation();
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(gotRotation[i], wantRotation[i]) << o.name() << " " << when << " rotation " << i;
  Mat4 want = Fresh(o.transform());
  Mat4 got = o.transform().localToWorld();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_EQ(got[c][r], want[c][r]) << o.name() << " " << when << " [" << c << "][" << r << "]";
}

TEST(WorldPose, FollowsEveryChangeUpTheChainOnceRead) {
  World world;
  GameObject& root = world.CreateObject("root");
  GameObject& mid = world.CreateObject("mid", &root);
  GameObject& leaf = world.CreateObject("leaf", &mid);
  GameObject& other = world.CreateObject("other");
  root.transform().SetLocalPosition(Vec3(1, 2, 3));
  mid.transform().SetLocalRotation(QuatFromEuler(Vec3(0, 90, 0)));
  leaf.transform().SetLocalPosition(Vec3(0, 0, 2));
  other.transform().SetLocalPosition(Vec3(-5, 0, 0));
  other.transform().SetLocalScale(Vec3(2, 2, 2));
  // Each change comes after every pose was read, so a kept matrix would be the stale one.
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"the root moved", [&] { root.transform().SetLocalPosition(Vec3(4, 0, 0)); }},
      {"the middle turned", [&] { mid.transform().Rotate(Vec3(30, 0, 0)); }},
      {"the middle grew", [&] { mid.transform().SetLocalScale(Vec3(1, 3, 1)); }},
      {"the leaf placed in world terms", [&] { leaf.transform().SetPosition(Vec3(7, 7, 7)); }},
      {"the middle moved under another parent, keeping its world pose",
       [&] { mid.transform().SetParent(&other.transform()); }},
      {"the new parent moved", [&] { other.transform().Translate(Vec3(0, 1, 0)); }},
      {"the middle moved under the root, keeping its local pose",
       [&] { mid.transform().SetParent(&root.transform(), false); }},
      {"the middle made a root", [&] { mid.transform().SetParent(nullptr, false); }},
      {"the middle hung back under the root", [&] { mid.transform().SetParent(&root.transform(), false); }},
  };
  for (const auto& c : changes) {
    for (GameObject* o : {&root, &mid, &leaf, &other}) ExpectPose(*o, "before");
    c.change();
    for (GameObject* o : {&root, &mid, &leaf, &other}) ExpectPose(*o, c.what);
  }
  // Template objects outlive one another in any order: a parent that goes leaves its child
  // where the child's own local pose puts it.
  auto parent = GameObject::Make(nullptr, "parent");
  auto child = GameObject::Make(nullptr, "child");
  child->transform().SetParent(&parent->transform(), false);
  parent->transform().SetLocalPosition(Vec3(0, 10, 0));
  child->transform().SetLocalPosition(Vec3(1, 0, 0));
  EXPECT_EQ(child->transform().position(), Vec3(1, 10, 0));
  ExpectPose(*child, "under its parent");
  parent.reset();
  EXPECT_EQ(child->transform().parent(), nullptr);
  ExpectPose(*child, "after its parent went");
  EXPECT_EQ(Vec3(child->transform().localToWorld()[3]), Vec3(1, 0, 0));
}

}  // namespace
}  // namespace sr
