// The ads manager's single instance and its request log.
#include <gtest/gtest.h>

#include <vector>

#include "ads/AdsManagerHandler.h"
#include "platform/core/world.h"

namespace sr {
namespace {

TEST(AdsManagerHandler, FirstInstanceWinsAndSurvivesLaterCopies) {
  World w;
  // The reference is static and shared by the tests, so this one relies on starting with it empty.
  EXPECT_FALSE(AdsManagerHandler::adsManager);
  auto& first = w.CreateObject("ads1").AddComponent<AdsManagerHandler>();
  EXPECT_EQ(AdsManagerHandler::adsManager.get(), &first);
  GameObject& copy = w.CreateObject("ads2");
  copy.AddComponent<AdsManagerHandler>();
  // The copy is looked up only after a frame has run, which gives its removal time to take effect.
  w.Frame(0.f);
  EXPECT_EQ(w.Find("ads2"), nullptr);
  EXPECT_EQ(AdsManagerHandler::adsManager.get(), &first);
  // Called through the static reference but checked on first, in call order, which shows both are
  // the same object.
  AdsManagerHandler::adsManager->showAd(2);
  AdsManagerHandler::adsManager->showAd(0);
  EXPECT_EQ(first.requests(), (std::vector<int>{2, 0}));
}

TEST(AdsManagerHandler, ReferenceEmptiesWithItsWorld) {
  {
    World w;
    w.CreateObject("ads").AddComponent<AdsManagerHandler>();
    EXPECT_TRUE(AdsManagerHandler::adsManager);
  }
  // The inner scope has destroyed the world by now, so the reference must read as empty rather
  // than point at a dead manager.
  EXPECT_FALSE(AdsManagerHandler::adsManager);
}

}  // namespace
}  // namespace sr
