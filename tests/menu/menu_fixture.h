// A level menu built in code: pages in a ring with their arrows, the indicator and the medal,
// and helpers that step the world one physics step per frame.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menu/Base.h"
#include "menu/BasisWay.h"
#include "menu/register.h"
#include "platform/anim/animation.h"
#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "run/register.h"

namespace sr::test {

inline std::shared_ptr<AnimationClip> Clip(const std::string& name, float length) {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  c->length = length;
  return c;
}
inline std::shared_ptr<Picture> Pic(int tag) {
  auto p = std::make_shared<Picture>();
  p->width = tag;  // tells pictures apart in checks
  return p;
}

class MenuWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlatformComponents();
    RegisterRunComponents();
    RegisterMenuComponents();
    world.time().fixedDeltaTime = 0.02f;
    for (int i = 0; i < 4; ++i) medals.push_back(Pic(100 + i));
  }

  // One rendered frame holding exactly one physics step.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(0.02f);
  }
  // Long enough for a page step, its medal fade and the indicator's fade out and in.
  void Settle() { Frames(40); }

  // `stars` holds the StarsRe entry of each page.
  void BuildRing(const std::vector<std::string>& stars) {
    GameObject& ctrlObj = world.CreateObject("Canvas Menu");
    controller = &ctrlObj.AddComponent<Base>();
    controller->PageController = true;
    GameObject& wayObj = world.CreateObject("Indicator");
    wayObj.AddComponent<Image>();
    way = &wayObj.AddComponent<BasisWay>();
    way->SpritesBase = wayObj.GetComponent<Image>();
    GameObject& medObj = world.CreateObject("Medal");
    medal = &medObj.AddComponent<Image>();
    pages.clear();
    for (size_t i = 0; i < stars.size(); ++i) {
      GameObject& page = world.CreateObject("Page" + std::to_string(i));
      page.AddComponent<Animation>();
      pages.push_back(&page);
      way->PointPosition.push_back(float(i) * 40.f);
    }
    auto fill = [&](Base& b) {
      for (GameObject* p : pages) b.Rooms.push_back(p);
      b.StarsRe = stars;
      b.ObjectAssemble = &ctrlObj;
      b.Med = medal;
      b.MedSprites = medals;
      b.PontWay = way->SpritesBase;
      b.WayObject = &wayObj;
      b.aRight1 = Clip("right_in", 0.333f);
      b.aRight2 = Clip("right_out", 0.333f);
      b.aLeft1 = Clip("left_out", 0.333f);
      b.aLeft2 = Clip("left_in", 0.333f);
    };
    fill(*controller);
    GameObject& upObj = world.CreateObject("Forward");
    up = &upObj.AddComponent<Base>();
    fill(*up);
    up->TapUp = true;
    GameObject& downObj = world.CreateObject("Back");
    down = &downObj.AddComponent<Base>();
    fill(*down);
    down->TapDown = true;
    Frames(1);
  }

  World world;
  std::vector<std::shared_ptr<Picture>> medals;
  std::vector<GameObject*> pages;
  Base* controller = nullptr;
  Base* up = nullptr;
  Base* down = nullptr;
  BasisWay* way = nullptr;
  Image* medal = nullptr;
};

}  // namespace sr::test
