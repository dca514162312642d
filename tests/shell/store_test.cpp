// The wallet and the player shop: one wallet across loads, purchases with enough and too
// few coins in one write, the first-time grant, players without a price, no wallet at all.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell_fixture.h"

namespace sr::test {
namespace {

// Each load brings its own wallet, numbered by the load that made it. The number left at the end
// tells which instance survived.
TEST(Wallet, FirstInstanceSurvivesLoadsAndLaterCopiesRemoveThemselves) {
  ShellWorld s;
  int loads = 0;
  s.w.scenes().SetLoader([&](World& w, const std::string&, std::string&) {
    ++loads;
    GameObject& o = w.CreateObject("wallet");
    // The first load writes {1}, the second {2} and the third {3}, so the final check for {1}
    // fails if a later copy replaces the first wallet or overwrites its table.
    o.AddComponent<StoreScriptHandler>().rewardPerLevels = {loads};
    return true;
  });
  std::string error;
  ASSERT_TRUE(s.w.scenes().LoadSceneNow("shell_menu", error));
  StoreScriptHandler* first = StoreScriptHandler::storeScript.get();
  ASSERT_NE(first, nullptr);
  // A frame after each load gives a surplus copy time to be removed before the instances are
  // counted.
  s.Frames(1);
  ASSERT_TRUE(s.w.scenes().LoadSceneNow("shell_gameplay", error));
  s.Frames(1);
  ASSERT_TRUE(s.w.scenes().LoadSceneNow("shell_menu", error));
  s.Frames(1);
  EXPECT_EQ(StoreScriptHandler::storeScript.get(), first);
  EXPECT_EQ(s.w.FindComponents<StoreScriptHandler>().size(), 1u);
  EXPECT_EQ(first->rewardPerLevels, std::vector<int>{1});
}

TEST(Wallet, FirstTimeGrantWritesFlagAndCoinsTogetherOnce) {
  ShellWorld s;
  auto& wallet = s.Wallet({}, {});
  wallet.firstTimeComing(500);
  EXPECT_EQ(wallet.getTotalEarnedCoins(), 500);
  EXPECT_EQ(s.store->GetInt("FirstTimeComing_1"), 1);
  ASSERT_EQ(s.store->commits.size(), 1u);
  // Two keys in a single batch: the flag and the coins. Written separately, an interruption
  // between them could leave a flag without its coins or allow a second grant.
  EXPECT_EQ(s.store->commits[0].size(), 2u);
  EXPECT_TRUE(s.store->singles.empty());
  // A balance different from the grant exposes a repeat: a second grant would show 500 or 620
  // instead of 120.
  wallet.setTotalEarnedCoins(120);
  wallet.firstTimeComing(500);
  EXPECT_EQ(wallet.getTotalEarnedCoins(), 120);

  // A store that cannot write leaves neither the flag nor the coins, so the grant comes later.
  ShellWorld refused;
  // Set before the grant, so the batch is turned down as a whole and neither key may appear.
  refused.store->refuseCommits = true;
  auto& w2 = refused.Wallet({}, {});
  w2.firstTimeComing(500);
  EXPECT_FALSE(refused.store->HasKey("FirstTimeComing_1"));
  EXPECT_EQ(w2.getTotalEarnedCoins(), 0);
}

// The two tables answer differently outside their range. A missing reward is 0, which adds
// nothing, while a missing price is -1, which keeps "no price" apart from a price of 0.
TEST(Wallet, TablesAreReadOnlyInsideTheirBounds) {
  ShellWorld s;
  auto& wallet = s.Wallet({100, 150}, {0, 100});
  EXPECT_EQ(wallet.getRewardOfLevel(1), 150);
  EXPECT_EQ(wallet.getRewardOfLevel(2), 0);
  EXPECT_EQ(wallet.getRewardOfLevel(-1), 0);
  EXPECT_EQ(wallet.returnCostOfProduct(1), 100);
  EXPECT_EQ(wallet.returnCostOfProduct(2), -1);
  s.store->SetInt("TotalCoinsEarned", 1000);
  // With 1000 coins in the store, the refusal can only come from the missing price; -1 must not
  // pass as an affordable cost.
  EXPECT_FALSE(wallet.buyCurrentProduct(2));
  EXPECT_TRUE(wallet.buyCurrentProduct(1));
}

// The price table has three entries but there are only two players, so the arrows have to follow
// the player list and not the table.
TEST(Shop, FreshInstallOwnsPlayerZeroOnly) {
  ShellWorld s;
  s.Wallet({}, {0, 100, 250});
  Menu m = MakeMenu(s, 3, 2);
  EXPECT_EQ(s.store->GetInt("UnlockedPlayer0"), 1);
  EXPECT_TRUE(m.select->activeSelf());
  EXPECT_FALSE(m.buy->activeSelf());
  EXPECT_FALSE(m.price->activeSelf());
  EXPECT_FALSE(m.left->activeSelf());
  EXPECT_TRUE(m.right->activeSelf());
  // True steps to the next player, here from 0 to 1.
  m.shop->leftRightState(true);
  // Two players: the second shows the previous arrow only, and its price.
  EXPECT_TRUE(m.left->activeSelf());
  EXPECT_FALSE(m.right->activeSelf());
  EXPECT_TRUE(m.buy->activeSelf());
  EXPECT_FALSE(m.select->activeSelf());
  EXPECT_EQ(m.priceText->text, "100");
  EXPECT_TRUE(m.players[1]->activeSelf());
  EXPECT_FALSE(m.players[0]->activeSelf());
  // Past the end (a press bound elsewhere) is ignored.
  m.shop->leftRightState(true);
  EXPECT_EQ(m.shop->currentSelected, 1);
}

TEST(Shop, BuyingWithEnoughAndWithTooFewCoins) {
  struct Case {
    const char* name;
    int coins;
    int coinsAfter;
    int owned;
    bool refused;
  };
  // The two cases sit on either side of the limit: 100 coins for a price of 100 buys and leaves 0,
  // while 99 coins are refused and stay 99.
  for (const Case& c : {Case{"exactly the price", 100, 0, 1, false}, Case{"one short", 99, 99, 0, true}}) {
    SCOPED_TRACE(c.name);
    ShellWorld s;
    s.store->SetInt("TotalCoinsEarned", c.coins);
    s.Wallet({}, {0, 100});
    Menu m = MakeMenu(s, 3, 2);
    s.Seconds(1.f);  // the menu's loading routine fills the coin labels
    m.shop->leftRightState(true);
    // Drops the batches written while the scene was set up, so the count below covers the purchase
    // alone.
    s.store->commits.clear();
    m.shop->buyProduct();
    EXPECT_EQ(s.store->GetInt("TotalCoinsEarned"), c.coinsAfter);
    EXPECT_EQ(s.store->GetInt("UnlockedPlayer1"), c.owned);
    EXPECT_EQ(m.notEnough->activeSelf(), c.refused);
    EXPECT_EQ(m.select->activeSelf(), !c.refused);
    EXPECT_EQ(m.buy->activeSelf(), c.refused);
    // The labels are checked in both cases: 0 after the purchase and an unchanged 99 after the
    // refusal.
    EXPECT_EQ(m.mmCoins->text, std::to_string(c.coinsAfter));
    EXPECT_EQ(m.ssCoins->text, std::to_string(c.coinsAfter));
    if (!c.refused) {
      // The coins and the ownership reach the store as one write.
      ASSERT_EQ(s.store->commits.size(), 1u);
      auto keys = s.store->commits[0];
      // Sorted because the order of the keys inside the batch does not matter, only that both are
      // in it.
      std::sort(keys.begin(), keys.end());
      EXPECT_EQ(keys, (std::vector<std::string>{"TotalCoinsEarned", "UnlockedPlayer1"}));
      EXPECT_TRUE(s.store->durable[0]) << "a purchase must survive a power cut";
    }
  }
}

// Three players but two prices, so player 2 has no entry. It is not owned either, which is why
// select, buy and price must all be hidden.
TEST(Shop, PlayerWithoutPriceIsNotForSale) {
  ShellWorld s;
  s.store->SetInt("TotalCoinsEarned", 10000);
  s.Wallet({}, {0, 100});
  Menu m = MakeMenu(s, 3, 3);
  m.shop->leftRightState(true);
  m.shop->leftRightState(true);
  EXPECT_FALSE(m.buy->activeSelf());
  EXPECT_FALSE(m.price->activeSelf());
  EXPECT_FALSE(m.select->activeSelf());
  // Called directly, since the hidden button cannot be pressed. The 10000 coins rule out a refusal
  // for lack of money.
  m.shop->buyProduct();
  EXPECT_EQ(s.store->GetInt("TotalCoinsEarned"), 10000);
  EXPECT_EQ(s.store->GetInt("UnlockedPlayer2"), 0);
}

// The log capture begins before the menu is built, so a warning given during start-up counts
// towards the single one allowed.
TEST(Shop, WithoutWalletPriceStaysEmptyBuyIsRefusedWithOneWarning) {
  ShellWorld s;
  LogCapture log;
  Menu m = MakeMenu(s, 3, 2);
  m.priceText->text = "";
  m.shop->leftRightState(true);
  // Pressed twice on purpose: both presses are refused, but the warning may appear only once.
  m.shop->buyProduct();
  m.shop->buyProduct();
  EXPECT_EQ(m.priceText->text, "");
  EXPECT_FALSE(m.buy->activeSelf());
  EXPECT_EQ(s.store->GetInt("UnlockedPlayer1"), 0);
  EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                          [](const std::string& l) { return l.find("no wallet") != std::string::npos; }),
            1);
}

TEST(Shop, SelectStoresThePlayerAndOpensLevelSelection) {
  ShellWorld s;
  s.Wallet({}, {0, 100});
  Menu m = MakeMenu(s);
  m.menu->showSelectionScene();
  m.shop->selectedPlayer();
  // The default of -1 tells a stored 0 apart from a key that was never written.
  EXPECT_EQ(s.store->GetInt("currentSelectedPlayer", -1), 0);
  EXPECT_TRUE(m.menu->inLevelSelectionScreen());
  EXPECT_TRUE(m.levelSelection->activeSelf());
  EXPECT_FALSE(m.selection->activeSelf());
}

// Runs the checks registered for the component kind directly. The shop's object stays inactive, so
// the component does not start with the bad index.
TEST(Shop, StartOutsideThePlayersIsRefusedAtLoad) {
  ShellWorld s;
  const ComponentKind* kind = Registry::Get().Find("SelectionStoreHandler");
  ASSERT_NE(kind, nullptr);
  GameObject& o = s.Obj("shop", nullptr, false);
  auto& shop = o.AddComponent<SelectionStoreHandler>();
  shop.objectSelected = {Ref<GameObject>(&s.Obj("p0")), Ref<GameObject>(&s.Obj("p1"))};
  // With two players the valid range is 0 to 1, and these are the nearest values outside it on
  // each side.
  for (int start : {-1, 2}) {
    shop.currentSelected = start;
    std::vector<std::string> problems;
    for (auto& check : kind->checks) check(shop, problems);
    // Exactly one problem is expected, so a check that reports the same mistake twice fails as
    // well.
    ASSERT_EQ(problems.size(), 1u) << start;
    EXPECT_NE(problems[0].find("currentSelected"), std::string::npos);
  }
}

}  // namespace
}  // namespace sr::test
