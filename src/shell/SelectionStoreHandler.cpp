// Player selection: ownership lives in the preference store under "UnlockedPlayer<n>"; a
// purchase takes the coins and grants the player in one write.
#include "shell/SelectionStoreHandler.h"

#include "platform/anim/animation.h"
#include "platform/core/world.h"
#include "shell/MainMenuScriptHandler.h"
#include "shell/StoreScriptHandler.h"

namespace sr {

using shell::SetActive;
using shell::UnlockedPlayerKey;

void SelectionStoreHandler::Describe(Fields<SelectionStoreHandler>& f) {
  f.Add("objectSelected", &SelectionStoreHandler::objectSelected)
      .Add("currentSelected", &SelectionStoreHandler::currentSelected)
      .Add("cameraLookingAtPlayer", &SelectionStoreHandler::cameraLookingAtPlayer)
      .Required("leftButton", &SelectionStoreHandler::leftButton)
      .Required("rightButton", &SelectionStoreHandler::rightButton)
      .Required("selectPlayer", &SelectionStoreHandler::selectPlayer)
      .Required("buyPlayer", &SelectionStoreHandler::buyPlayer)
      .Required("costOfPlayer", &SelectionStoreHandler::costOfPlayer)
      .Required("notEnoughCoins", &SelectionStoreHandler::notEnoughCoins)
      .Add("costOfPlayerText", &SelectionStoreHandler::costOfPlayerText)
      .Operation("leftRightState", &SelectionStoreHandler::leftRightState)
      .Operation("buyProduct", &SelectionStoreHandler::buyProduct)
      .Operation("selectedPlayer", &SelectionStoreHandler::selectedPlayer)
      .Operation("hideNotEnoughCoins", &SelectionStoreHandler::hideNotEnoughCoins);
  // These checks cover what later code takes for granted: leftRightState indexes objectSelected
  // with currentSelected and does not test the start value first.
  f.Check([](SelectionStoreHandler& s, std::vector<std::string>& p) {
    if (s.objectSelected.empty()) p.push_back("objectSelected: empty, but the screen shows one of them");
    for (size_t i = 0; i < s.objectSelected.size(); ++i)
      if (!s.objectSelected[i]) p.push_back("objectSelected: entry " + std::to_string(i) + " names no object");
    // With 3 players the accepted values are 0 to 2. An empty list fails for every value, so it is
    // reported here as well as above.
    if (s.currentSelected < 0 || s.currentSelected >= int(s.objectSelected.size()))
      p.push_back("currentSelected: " + std::to_string(s.currentSelected) + " is outside objectSelected (" +
                  std::to_string(s.objectSelected.size()) + " players)");
  });
}

void SelectionStoreHandler::Start() {
  // Player 0 is granted for free, so there is an owned player to choose even with no coins. The
  // write happens only while the key still reads 0.
  if (prefs().GetInt("UnlockedPlayer0", 0) == 0) prefs().SetInt("UnlockedPlayer0", 1);
  // This sets the arrows and buttons only. The start player's object is not activated here, so the
  // scene must already have it active.
  delayedLeftRightState();
}

// A key that was never written reads 0, which counts as locked; only the exact value 1 means
// owned.
bool SelectionStoreHandler::Owned(int n) { return prefs().GetInt(UnlockedPlayerKey(n), 0) == 1; }

void SelectionStoreHandler::delayedLeftRightState() {
  SetActive(leftButton, currentSelected != 0);
  // The size becomes an int before 1 is taken off, so an empty list gives -1 instead of a huge
  // unsigned number. With a single player both arrows are hidden.
  SetActive(rightButton, currentSelected != int(objectSelected.size()) - 1);
  checkUnlockedState();
}

// Picks one of three states for the current player: owned shows the choose button, locked with a
// price shows the price and the buy button, and locked without a price shows none of them.
void SelectionStoreHandler::checkUnlockedState() {
  if (Owned(currentSelected)) {
    SetActive(costOfPlayer, false);
    SetActive(buyPlayer, false);
    SetActive(selectPlayer, true);
    return;
  }
  SetActive(selectPlayer, false);
  StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get();
  // Without a wallet, or for a player without a price, nothing can be bought: the price
  // panel and the buy button stay away rather than show a made-up price.
  bool onSale = wallet && wallet->forSale(currentSelected);
  // Runs on every step to a locked player, but noWallet_ writes a single line, and buyProduct
  // shares it.
  if (!wallet) noWallet_("player selection: no wallet in the game; prices and purchases are off");
  SetActive(costOfPlayer, onSale);
  SetActive(buyPlayer, onSale);
  // The wallet is dereferenced only when onSale is true, which already implies that it exists.
  if (costOfPlayerText)
    costOfPlayerText->text = onSale ? std::to_string(wallet->returnCostOfProduct(currentSelected)) : "";
}

void SelectionStoreHandler::leftRightState(bool forward) {
  int next = currentSelected + (forward ? 1 : -1);
  // The arrows hide at the ends, but a press bound elsewhere must not walk off the list.
  if (next < 0 || next >= int(objectSelected.size())) {
    Log::Warn("player selection: no player " + std::to_string(next) + "; the press is ignored");
    return;
  }
  // The old player must be hidden before currentSelected changes, because the index is the only
  // record of which one is shown.
  SetActive(objectSelected[size_t(currentSelected)], false);
  currentSelected = next;
  delayedLeftRightState();
  const Ref<GameObject>& shown = objectSelected[size_t(currentSelected)];
  SetActive(shown, true);
  if (cameraLookingAtPlayer && shown)
    Tween::MoveTo(*cameraLookingAtPlayer, {shown->transform().position().x, 1.f, -3.f}, 3.f);
}

void SelectionStoreHandler::buyProduct() {
  StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get();
  if (!wallet) {
    noWallet_("player selection: no wallet in the game; prices and purchases are off");
    return;
  }
  // A second press after a purchase stops here, so the price is not taken twice. Testing the price
  // here also means that a refusal below can only be a lack of coins.
  if (Owned(currentSelected) || !wallet->forSale(currentSelected)) return;
  if (!wallet->buyCurrentProduct(currentSelected)) {
    SetActive(notEnoughCoins, true);
    return;
  }
  // The balance is read again from the store: 500 coins and a price of 200 give 300.
  temp = StoreScriptHandler::AddCoins(wallet->getTotalEarnedCoins(),
                                      -int64_t(wallet->returnCostOfProduct(currentSelected)));
  // If the write is refused, the buttons stay as they were and the player remains locked, so the
  // purchase can be tried again.
  if (!wallet->setTotalEarnedCoins(temp, PrefsBatch().SetInt(UnlockedPlayerKey(currentSelected), 1))) return;
  SetActive(costOfPlayer, false);
  SetActive(buyPlayer, false);
  SetActive(selectPlayer, true);
  if (MainMenuScriptHandler::mmsh) MainMenuScriptHandler::mmsh->updateCoins();
}

void SelectionStoreHandler::selectedPlayer() {
  // Stores the same index that numbers the ownership keys and the price table.
  prefs().SetInt("currentSelectedPlayer", currentSelected);
  if (MainMenuScriptHandler::mmsh) MainMenuScriptHandler::mmsh->showLevelSelection();
}

}  // namespace sr
