// Template main menu: screens, level locks, coin labels, and the calls out to the sound
// manager, the wallet and the ads manager, each made only when that instance exists.
#include "shell/MainMenuScriptHandler.h"

#include "ads/AdsManagerHandler.h"
#include "platform/services/quote.h"
#include "platform/core/world.h"
#include "shell/SoundManager.h"
#include "shell/StoreScriptHandler.h"

namespace sr {

using shell::SetActive;

// Switches the menu between main, selection and level-selection screens and hands the chosen level
// to gameplay through stored preferences. Two flags, inLevelSelection and inSelectionScene, record
// the current screen and decide what the back key does; both false means the main menu. Start
// collects the level buttons in child order, initLevelSelection hides the locks of unlocked ones,
// and selectLevel trusts those overlays when a button is pressed. A button's position is also its
// level number, so its order must match the gameplay scene's level templates.
void MainMenuScriptHandler::Describe(Fields<MainMenuScriptHandler>& f) {
  f.Required("loadingImage", &MainMenuScriptHandler::loadingImage)
      .Add("loadingDelayTime", &MainMenuScriptHandler::loadingDelayTime)
      .Required("mainMenu", &MainMenuScriptHandler::mainMenu)
      .Required("levelSelection", &MainMenuScriptHandler::levelSelection)
      .Required("levelsParent", &MainMenuScriptHandler::levelsParent)
      .Required("selectionScene", &MainMenuScriptHandler::selectionScene)
      .Add("MMScene", &MainMenuScriptHandler::MMScene)
      .Add("LS_Scene", &MainMenuScriptHandler::LS_Scene)
      .Add("SScene", &MainMenuScriptHandler::SScene)
      .Operation("showSelectionScene", &MainMenuScriptHandler::showSelectionScene)
      .Operation("showLevelSelection", &MainMenuScriptHandler::showLevelSelection)
      .Operation("backFromLevelSelection", &MainMenuScriptHandler::backFromLevelSelection)
      .Operation("selectLevel", &MainMenuScriptHandler::selectLevel)
      .Operation("updateCoins", &MainMenuScriptHandler::updateCoins)
      .Operation("PlayButtonClickSound", &MainMenuScriptHandler::PlayButtonClickSound)
      .Operation("moreAppsButtonClicked", &MainMenuScriptHandler::moreAppsButtonClicked)
      .Operation("rateUsApp", &MainMenuScriptHandler::rateUsApp);
  // The first child matters because initLevelSelection hides it to unlock a level and selectLevel
  // reads its active flag to refuse a press.
  f.Check([](MainMenuScriptHandler& m, std::vector<std::string>& p) {
    if (!m.levelsParent) return;
    for (GameObject* button : m.levelsParent->transform().children())
      if (button->transform().children().empty())
        p.push_back("levelsParent: level button " + QuoteName(button->name()) +
                    " has no lock overlay as its first child");
  });
}

void MainMenuScriptHandler::Start() {
  if (!mmsh) mmsh = this;
  world().SetTimeScale(1.f);
  // Rebuilt from the children of levelsParent, so the index of an entry is the level number later
  // saved as SelectedLevel. Without a parent the list stays empty and selectLevel ignores each
  // press.
  Levels.clear();
  if (levelsParent)
    for (GameObject* c : levelsParent->transform().children()) Levels.emplace_back(c);
  if (SoundManager::_SoundManager) SoundManager::_SoundManager->playMainMenuSounds(1.f);
  StartRoutine("loadingDelay", LoadingRoutine());
}

// Leaves mmsh alone when another instance holds it.
void MainMenuScriptHandler::OnDestroy() {
  if (mmsh.get() == this) mmsh.reset();
}

Routine MainMenuScriptHandler::LoadingRoutine() {
  SetActive(loadingImage, true);
  co_await WaitSeconds{loadingDelayTime};
  SetActive(loadingImage, false);
  // GameplayScript_Handler::Start sets this key to 1. It is cleared before the ad is requested, so
  // one visit to gameplay leads to at most one ad here.
  if (prefs().GetInt("ComingFromGP", 0) == 1) {
    prefs().SetInt("ComingFromGP", 0);
    if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showAd(0);
  }
  updateCoins();
}

void MainMenuScriptHandler::updateCoins() {
  StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get();
  if (!wallet) return;
  std::string coins = std::to_string(wallet->getTotalEarnedCoins());
  // Any of the three labels may be empty; the loop goes over pointers to the fields and skips
  // those that are.
  for (const Ref<Text>* label : {&LS_Scene, &MMScene, &SScene})
    if (*label) (*label)->text = coins;
}

// On the main screen the back key asks the ads manager for its exit menu; elsewhere it goes one
// screen back.
void MainMenuScriptHandler::Update() {
  if (!world().input().backPressed) return;
  if (!inLevelSelection && !inSelectionScene) {
    if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showExitMenu();
  } else {
    backFromLevelSelection();
  }
}

void MainMenuScriptHandler::showSelectionScene() {
  inLevelSelection = false;
  inSelectionScene = true;
  SetActive(selectionScene, true);
  SetActive(mainMenu, false);
  SetActive(levelSelection, false);
}

void MainMenuScriptHandler::showLevelSelection() {
  inLevelSelection = true;
  inSelectionScene = false;
  // Locks are updated before the screen is shown, so it opens with the current unlocks.
  initLevelSelection();
  SetActive(mainMenu, false);
  SetActive(levelSelection, true);
  SetActive(selectionScene, false);
}

// Goes back one step per call: level selection to selection screen, selection screen to main menu.
// On the main menu it does nothing.
void MainMenuScriptHandler::backFromLevelSelection() {
  if (inLevelSelection) {
    inLevelSelection = false;
    showSelectionScene();
  } else if (inSelectionScene) {
    inSelectionScene = false;
    SetActive(selectionScene, false);
    SetActive(mainMenu, true);
  }
}

// TotalLevelsUnlocked is the highest open index, not a count: a stored 2 hides the locks of levels
// 0, 1 and 2, and the default 0 opens the first level. Locks are only hidden here, never put back.
void MainMenuScriptHandler::initLevelSelection() {
  totalLevelsUnlocked = prefs().GetInt("TotalLevelsUnlocked", 0);
  for (int n = 0; n <= totalLevelsUnlocked && n < int(Levels.size()); ++n) {
    GameObject* button = Levels[size_t(n)].get();
    if (button && !button->transform().children().empty()) button->transform().children()[0]->SetActive(false);
  }
}

// Checks the index, the button and its overlay before use, so a wrongly wired button logs a
// warning instead of reading past the list.
void MainMenuScriptHandler::selectLevel(int temp) {
  if (temp < 0 || temp >= int(Levels.size()) || !Levels[size_t(temp)]) {
    Log::Warn("main menu: no level button " + std::to_string(temp) + "; the press is ignored");
    return;
  }
  const auto& children = Levels[size_t(temp)]->transform().children();
  if (children.empty()) {
    Log::Warn("main menu: level button " + std::to_string(temp) + " has no lock overlay; the press is ignored");
    return;
  }
  // The overlay's own flag: a lock under a hidden screen is still a lock.
  if (children[0]->activeSelf()) return;
  SetActive(loadingImage, true);
  // Saved before the load because GameplayScript_Handler::Start reads this key to choose the
  // level.
  prefs().SetInt("SelectedLevel", temp);
  world().scenes().LoadScene(1);
}

void MainMenuScriptHandler::PlayButtonClickSound() {
  if (SoundManager::_SoundManager) SoundManager::_SoundManager->playButtonClickSound();
}

void MainMenuScriptHandler::moreAppsButtonClicked() {
  if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->openMoreApps();
}

void MainMenuScriptHandler::rateUsApp() {
  if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showRateUsDialoug();
}

}  // namespace sr
