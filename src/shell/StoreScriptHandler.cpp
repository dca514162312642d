// Coin wallet: every read goes to the preference store, so a second wallet or a reload sees
// the same balance.
#include "shell/StoreScriptHandler.h"

#include <algorithm>
#include <climits>

#include "platform/core/single_instance.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr {

void StoreScriptHandler::Describe(Fields<StoreScriptHandler>& f) {
  f.Add("totalEarnedCoins", &StoreScriptHandler::totalEarnedCoins)
      .Add("rewardPerLevels", &StoreScriptHandler::rewardPerLevels)
      .Range(0, kMaxSceneInt)
      .Add("costOfProduct", &StoreScriptHandler::costOfProduct)
      .Range(0, kMaxSceneInt)
      .Operation("firstTimeComing", &StoreScriptHandler::firstTimeComing);
}

void StoreScriptHandler::Awake() { ClaimSingleInstance(storeScript, *this); }

void StoreScriptHandler::firstTimeComing(int temp) {
  // Any nonzero flag ends the call, so later calls leave the balance alone.
  if (prefs().GetInt("FirstTimeComing_1", 0) != 0) return;
  // This replaces the balance rather than adding to it. If the write is refused the flag stays
  // unset too, and the next call tries again.
  setTotalEarnedCoins(temp, PrefsBatch().SetInt("FirstTimeComing_1", 1));
}

// The result is dropped here, so a refused write shows only in the log.
void StoreScriptHandler::setTotalEarnedCoins(int temp) { setTotalEarnedCoins(temp, PrefsBatch()); }

bool StoreScriptHandler::setTotalEarnedCoins(int temp, const PrefsBatch& with) {
  // A purchase or a reward must survive a power cut: the balance and what it bought reach
  // the disk before this returns.
  PrefsBatch batch;
  batch.Durable();
  batch.SetInt("TotalCoinsEarned", temp);
  for (const auto& op : with.ops()) {
    if (op.erase) {
      batch.DeleteKey(op.key);
    } else if (auto* i = std::get_if<int>(&op.value)) {
      batch.SetInt(op.key, *i);
    } else if (auto* f = std::get_if<float>(&op.value)) {
      batch.SetFloat(op.key, *f);
    } else {
      // Whatever is neither int nor float must be a string, as std::get throws on any other type;
      // a new value type needs its own branch above.
      batch.SetString(op.key, std::get<std::string>(op.value));
    }
  }
  if (!prefs().Commit(batch)) {
    Log::Error("wallet: the preference store refused to write the balance; nothing changed");
    return false;
  }
  // The cache changes only after the commit succeeds, so it does not run ahead of the store.
  totalEarnedCoins = temp;
  return true;
}

int StoreScriptHandler::getTotalEarnedCoins() {
  // A missing key reads 0, and that also overwrites a scene-set totalEarnedCoins.
  totalEarnedCoins = prefs().GetInt("TotalCoinsEarned", 0);
  return totalEarnedCoins;
}

int StoreScriptHandler::AddCoins(int balance, int64_t coins) {
  // For example, 2147483600 + 100 is held at 2147483647. There is no floor at zero: 300 - 500
  // gives -200.
  return int(std::clamp<int64_t>(int64_t(balance) + coins, INT_MIN, INT_MAX));
}

int StoreScriptHandler::getRewardOfLevel(int temp) const {
  if (temp < 0 || temp >= int(rewardPerLevels.size())) return 0;
  return rewardPerLevels[size_t(temp)];
}

// Only tests whether the balance covers the price and takes no coins; the caller does that. A
// balance equal to the price is enough.
bool StoreScriptHandler::buyCurrentProduct(int temp) {
  if (!forSale(temp)) return false;
  return getTotalEarnedCoins() >= costOfProduct[size_t(temp)];
}

// The -1 is a marker and not a price: subtracting it would add a coin, so callers test forSale
// first.
int StoreScriptHandler::returnCostOfProduct(int temp) const { return forSale(temp) ? costOfProduct[size_t(temp)] : -1; }

}  // namespace sr
