// The shell template's coin wallet: the balance (kept in the preference store), the coins each
// level awards and the price of each player. Reached through storeScript.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/registry.h"
#include "platform/services/prefs.h"

namespace sr {

class StoreScriptHandler : public Component {
 public:
  static const char* KindName() { return "StoreScriptHandler"; }
  static void Describe(Fields<StoreScriptHandler>& f);

  std::vector<int> rewardPerLevels;  // coins awarded for completing level n
  std::vector<int> costOfProduct;    // coin price of player n; a player past the end is not for sale

  // The single live wallet; empty until one is created and again once it is deleted.
  static inline Ref<StoreScriptHandler> storeScript;

  // Grants the starting coins once; the flag and the coins are written together, so a kill
  // in between can neither lose the grant nor repeat it.
  void firstTimeComing(int temp);
  void setTotalEarnedCoins(int temp);
  // The balance and `with` in one write: a purchase takes the coins and grants the player
  // together. False (nothing changed, cache included) when the store refused the write.
  bool setTotalEarnedCoins(int temp, const PrefsBatch& with);
  int getTotalEarnedCoins();
  // 0 outside the table.
  int getRewardOfLevel(int temp) const;
  // False for a product without a price.
  bool buyCurrentProduct(int temp);
  // -1 for a product without a price.
  int returnCostOfProduct(int temp) const;
  bool forSale(int temp) const { return temp >= 0 && temp < int(costOfProduct.size()); }
  int cachedCoins() const { return totalEarnedCoins; }
  // A balance plus (or minus) coins, added in 64 bits and held to the stored int's range: a
  // reward on a balance near the top stays at the top instead of wrapping negative.
  static int AddCoins(int balance, int64_t coins);

 protected:
  void Awake() override;

 private:
  int totalEarnedCoins = 0;  // scene-set: cached balance, last read from or written to the store
};

}  // namespace sr
