// The template gameplay scene's flow controller: creates the chosen level, the loading
// screen, the cut scene and objective, pause and back key, the end-of-level dialogs with
// unlocks, coins, analytics and the interstitial, and the more-time offer. Reached through gsh.
#pragma once
#include <memory>
#include <vector>

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "shell/shell_bits.h"

namespace sr {

class LevelModel_Handler;

class GameplayScript_Handler : public Component {
 public:
  static const char* KindName() { return "GameplayScript_Handler"; }
  static void Describe(Fields<GameplayScript_Handler>& f);

  Ref<GameObject> objDialoug;                     // objective dialog
  Ref<Text> objText;                              // objective label in that dialog
  std::vector<Ref<GameObject>> gpButtons;         // gameplay buttons, shown and hidden together
  Ref<GameObject> loadingScreen;                  // loading screen
  float loadingScreenDisplayTime = 1.f;           // seconds (scaled) the loading screen stays up
  Ref<GameObject> pauseScreen;                    // pause dialog
  Ref<GameObject> failedScreen;                   // level failed dialog
  Ref<GameObject> completeScreen;                 // level complete dialog
  std::vector<std::shared_ptr<Template>> Levels;  // level templates by level number; each needs a LevelModel_Handler
  int selectedLevel = 0;                          // level played; from "SelectedLevel" at start
  int unlockedLevel = 0;                          // copy of "TotalLevelsUnlocked"
  Ref<GameObject> skipCutScene;                   // skip button of the cut scene
  Ref<Text> totalCoinsEarned;                     // coin counter on the complete dialog
  Ref<Text> timerText;                            // countdown label handed to the level's timer
  Ref<GameObject> rewardedAd;                     // the more-time offer panel
  Ref<Image> spinnerImage;                        // the offer's ring; fill 0..1
  float timeToBeAlotedAfterRewardedVideo = 30.f;  // seconds added by a watched rewarded video
  bool startPlayWithObjective = false;            // showing the objective also shows the buttons and starts the timer
  // The live flow controller; empty outside the gameplay scene.
  static inline Ref<GameplayScript_Handler> gsh;

  void pauseGameDialoug();
  void resumeGameplay();
  void restartGame();
  void home();
  void next();
  void skipButtonPressed();
  void playButtonSound();
  void displayTimerScript();
  void levelFail_CompleteStatusEvent(bool temp);
  void HandleonRewardedVideoViewedSuccessfull();
  LevelModel_Handler* returnLevelModelHandler() const;
  void showButtons();
  void hideButtons();
  void ObjectiveDialoug();
  // The offer's button: asks the ads manager for a rewarded video.
  void showRewardedVideoAd();

  bool offerShowing() const { return rewardedAd && rewardedAd->activeSelf(); }
  GameObject* level() const { return spawnedLevel.get(); }
  int coinsAfterReward() const { return totalCoins; }

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  Routine LoadingRoutine();
  Routine PauseAd();
  Routine EndOfLevel(bool completed);
  Routine InterstitialAfter();
  Routine delayedTotalCoinAdder(int from);
  void CompleteDialog();
  void FailedDialog();
  void showAds();
  void StopCountdown();
  void Click();

  bool displayAdOnce = false;                 // the end-of-level interstitial was asked for
  bool primaryObjectives = false;             // the objective dialog was shown
  Ref<GameObject> spawnedLevel;               // the copy of Levels[selectedLevel]
  Ref<LevelModel_Handler> currentLevelModel;  // its level model
  int totalCoins = 0;                         // balance after the level reward
  int ends_ = 0;                              // end-of-level routines started, for unique routine names
};

}  // namespace sr
