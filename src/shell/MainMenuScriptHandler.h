// The template menu scene: main menu, player selection and level selection screens, the
// coin labels, the back key, and the interstitial on coming back from gameplay. Reached
// through mmsh.
#pragma once
#include <vector>

#include "platform/core/registry.h"
#include "platform/ui/ui.h"
#include "shell/shell_bits.h"

namespace sr {

class MainMenuScriptHandler : public Component {
 public:
  static const char* KindName() { return "MainMenuScriptHandler"; }
  static void Describe(Fields<MainMenuScriptHandler>& f);

  Ref<GameObject> loadingImage;    // loading picture, up at start and while a level loads
  float loadingDelayTime = 1.f;    // seconds (scaled) the loading picture stays up at start
  Ref<GameObject> mainMenu;        // main menu screen
  Ref<GameObject> levelSelection;  // level selection screen
  Ref<GameObject> levelsParent;    // its children are the level buttons, in level order
  Ref<GameObject> selectionScene;  // player selection screen
  Ref<Text> MMScene;               // coin label on the main menu
  Ref<Text> LS_Scene;              // coin label on the level selection
  Ref<Text> SScene;                // coin label on the player selection

  // The live main menu; empty outside the menu scene.
  static inline Ref<MainMenuScriptHandler> mmsh;

  void showSelectionScene();
  void showLevelSelection();
  void backFromLevelSelection();
  void selectLevel(int temp);
  void initLevelSelection();
  void updateCoins();
  void PlayButtonClickSound();
  void moreAppsButtonClicked();
  void rateUsApp();

  bool inLevelSelectionScreen() const { return inLevelSelection; }
  bool inSelectionScreen() const { return inSelectionScene; }
  size_t levelButtonCount() const { return Levels.size(); }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Routine LoadingRoutine();

  bool inLevelSelection = false;        // the level selection screen is shown
  std::vector<Ref<GameObject>> Levels;  // filled at start from levelsParent's children
  int totalLevelsUnlocked = 0;          // last value read from "TotalLevelsUnlocked"
  bool inSelectionScene = false;        // the player selection screen is shown
};

}  // namespace sr
