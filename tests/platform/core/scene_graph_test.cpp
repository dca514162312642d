// Looking components up by kind, and world poses through a hierarchy that changes.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sr
