// The player selection screen of the template menu: steps through the players, moves the
// camera to the one shown, buys a locked one with coins or chooses an owned one.
#pragma once
#include <vector>

#include "platform/core/registry.h"
#include "platform/ui/ui.h"
#include "shell/shell_bits.h"

namespace sr {

class SelectionStoreHandler : public Component {
 public:
  static const char* KindName() { return "SelectionStoreHandler"; }
  static void Describe(Fields<SelectionStoreHandler>& f);

  std::vector<Ref<GameObject>> objectSelected;  // the players, one per product number; only the shown one active
  int currentSelected = 0;                      // player shown; its start value must index objectSelected
  Ref<GameObject> cameraLookingAtPlayer;        // camera rig moved in front of the shown player
  Ref<GameObject> leftButton;                   // previous arrow, hidden on the first player
  Ref<GameObject> rightButton;                  // next arrow, hidden on the last player
  Ref<GameObject> selectPlayer;                 // choose button, shown when the player is owned
  Ref<GameObject> buyPlayer;                    // buy button, shown when the player is for sale and not owned
  Ref<GameObject> costOfPlayer;                 // price panel, shown with the buy button
  Ref<GameObject> notEnoughCoins;               // shown when a purchase is refused; the scene hides it
  Ref<Text> costOfPlayerText;                   // price label inside the price panel

  void leftRightState(bool temp);
  void buyProduct();
  void selectedPlayer();
  // The not-enough panel's own button.
  void hideNotEnoughCoins() { shell::SetActive(notEnoughCoins, false); }
  void delayedLeftRightState();
  void checkUnlockedState();

 protected:
  void Start() override;

 private:
  bool Owned(int n);

  int temp = 0;  // balance after the last purchase
  shell::WarnOnce noWallet_;
};

}  // namespace sr
