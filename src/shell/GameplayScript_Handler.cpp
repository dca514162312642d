// Template gameplay flow. A level that ends, either way, stops its countdown and the offer
// ring, so a completed level cannot fail behind its dialog.
#include "shell/GameplayScript_Handler.h"

#include "ads/AdsManagerHandler.h"
#include "platform/services/quote.h"
#include "shell/LevelModel_Handler.h"
#include "shell/SoundManager.h"
#include "shell/StoreScriptHandler.h"
#include "shell/TimerScript.h"

namespace sr {

using shell::SetActive;

// Runs one level from the loading screen to the end dialog. Start picks the level from stored
// preferences, instantiates its template and keeps its LevelModel_Handler, which later steps read
// for the cut scene, objective and timer. LoadingRoutine then leads to the cut scene or the
// objective dialog. A level end enters through levelFail_CompleteStatusEvent, which halts the
// countdown, waits, and opens one of two dialogs that request an interstitial. Waits count scaled
// time, so the scale lowered by a pause is put back to 1 on resume and before scene loads. Sound,
// ads, wallet and level model may each be absent and are tested before use.
void GameplayScript_Handler::Describe(Fields<GameplayScript_Handler>& f) {
  using G = GameplayScript_Handler;
  f.Required("objDialoug", &G::objDialoug)
      .Add("objText", &G::objText)
      .Add("gpButtons", &G::gpButtons)
      .Required("loadingScreen", &G::loadingScreen)
      .Add("loadingScreenDisplayTime", &G::loadingScreenDisplayTime)
      .Required("pauseScreen", &G::pauseScreen)
      .Required("failedScreen", &G::failedScreen)
      .Required("completeScreen", &G::completeScreen)
      .Asset("Levels", &G::Levels, "template")
      .Add("selectedLevel", &G::selectedLevel)
      .Add("unlockedLevel", &G::unlockedLevel)
      .Add("skipCutScene", &G::skipCutScene)
      .Add("totalCoinsEarned", &G::totalCoinsEarned)
      .Add("timerText", &G::timerText)
      .Required("rewardedAd", &G::rewardedAd)
      .Required("spinnerImage", &G::spinnerImage)
      .Add("timeToBeAlotedAfterRewardedVideo", &G::timeToBeAlotedAfterRewardedVideo)
      .Add("startPlayWithObjective", &G::startPlayWithObjective)
      .Operation("pauseGameDialoug", &G::pauseGameDialoug)
      .Operation("resumeGameplay", &G::resumeGameplay)
      .Operation("restartGame", &G::restartGame)
      .Operation("home", &G::home)
      .Operation("next", &G::next)
      .Operation("skipButtonPressed", &G::skipButtonPressed)
      .Operation("playButtonSound", &G::playButtonSound)
      .Operation("displayTimerScript", &G::displayTimerScript)
      .Operation("levelFail_CompleteStatusEvent", &G::levelFail_CompleteStatusEvent)
      .Operation("HandleonRewardedVideoViewedSuccessfull", &G::HandleonRewardedVideoViewedSuccessfull)
      .Operation("showButtons", &G::showButtons)
      .Operation("hideButtons", &G::hideButtons)
      .Operation("ObjectiveDialoug", &G::ObjectiveDialoug)
      .Operation("showRewardedVideoAd", &G::showRewardedVideoAd);
  // An entry without a template or root skips the remaining tests, as there is nothing to look
  // into. A missing model and a missing timer exclude each other, so an entry yields at most one
  // problem.
  f.Check([](G& g, std::vector<std::string>& p) {
    if (g.Levels.empty()) p.push_back("Levels: empty, but the scene plays one of them");
    for (size_t i = 0; i < g.Levels.size(); ++i) {
      const std::string at = "Levels: entry " + std::to_string(i);
      GameObject* root = g.Levels[i] ? g.Levels[i]->root() : nullptr;
      if (!root) {
        p.push_back(at + " names no template");
        continue;
      }
      auto* model = root->GetComponent<LevelModel_Handler>();
      if (!model) p.push_back(at + ": template root " + QuoteName(root->name()) + " has no LevelModel_Handler");
      else if (!model->timerScript)
        p.push_back(at + ": the LevelModel_Handler of " + QuoteName(root->name()) + " has no timerScript");
    }
  });
}

// Claims gsh only when it is empty, so a second controller does not displace the first. The scale
// goes back to 1 because the loading wait counts scaled seconds, and the buttons stay hidden until
// showButtons runs.
void GameplayScript_Handler::Awake() {
  world().SetTimeScale(1.f);
  if (!gsh) gsh = this;
  hideButtons();
}

// Clears gsh only if it points here: an instance that never claimed it must not wipe the one that
// did.
void GameplayScript_Handler::OnDestroy() {
  if (gsh.get() == this) gsh.reset();
}

void GameplayScript_Handler::Start() {
  selectedLevel = prefs().GetInt("SelectedLevel", 0);
  unlockedLevel = prefs().GetInt("TotalLevelsUnlocked", 0);
  // Guards the index into Levels: with 3 templates a stored 3 or -1 becomes 0. An empty list also
  // ends at 0, which is why the spawn below tests for it again.
  if (selectedLevel < 0 || selectedLevel >= int(Levels.size())) {
    // The stored key is left alone: it may come from a build with more levels.
    Log::Warn("gameplay: no level " + std::to_string(selectedLevel) + " among " + std::to_string(Levels.size()) +
              " templates; playing level 0");
    selectedLevel = 0;
  }
  if (SoundManager::_SoundManager) SoundManager::_SoundManager->playGameplaySounds(0.65f);
  // Leaves a mark for MainMenuScriptHandler::LoadingRoutine, which asks for an ad when it finds 1
  // and sets the key back to 0.
  if (prefs().GetInt("ComingFromGP", 0) == 0) prefs().SetInt("ComingFromGP", 1);
  if (!Levels.empty() && Levels[size_t(selectedLevel)]) {
    // The copy takes this object's position and rotation, so moving the controller in the scene
    // moves the level with it.
    spawnedLevel = world().Instantiate(*Levels[size_t(selectedLevel)], transform().position(), transform().rotation());
    if (spawnedLevel) currentLevelModel = spawnedLevel->GetComponent<LevelModel_Handler>();
  }
  StartRoutine("loadingScreen", LoadingRoutine());
}

Routine GameplayScript_Handler::LoadingRoutine() {
  SetActive(loadingScreen, true);
  co_await WaitSeconds{loadingScreenDisplayTime};
  SetActive(loadingScreen, false);
  LevelModel_Handler* model = currentLevelModel.get();
  if (model && model->containsCutScene) {
    hideButtons();
    // The routine is started on the model, not on this controller, and runs alongside this one.
    // The wait below therefore measures from the start of the cut scene: with a duration of 8 the
    // skip button appears after 4 scaled seconds.
    model->StartRoutine("cutSceneCalled", model->cutSceneCalled());
    co_await WaitSeconds{model->cutSceneDuration * 0.5f};
    SetActive(skipCutScene, true);
  } else {
    ObjectiveDialoug();
  }
}

void GameplayScript_Handler::Click() {
  if (SoundManager::_SoundManager) SoundManager::_SoundManager->playButtonClickSound();
}

void GameplayScript_Handler::playButtonSound() { Click(); }

void GameplayScript_Handler::skipButtonPressed() {
  Click();
  // Only raises a flag on the level model; the cutSceneCalled routine is not stopped from here.
  if (currentLevelModel) currentLevelModel->skipCutScene = true;
}

// Works once per controller: primaryObjectives turns later calls into no-ops, so a repeat cannot
// reopen the dialog or show the buttons and start the timer a second time.
void GameplayScript_Handler::ObjectiveDialoug() {
  if (primaryObjectives) return;
  primaryObjectives = true;
  SetActive(objDialoug, true);
  if (objText && currentLevelModel) objText->text = currentLevelModel->primaryObjective;
  if (startPlayWithObjective) {
    showButtons();
    displayTimerScript();
  }
}

void GameplayScript_Handler::displayTimerScript() {
  if (currentLevelModel && currentLevelModel->timerScript) currentLevelModel->timerScript->gameObject().SetActive(true);
}

LevelModel_Handler* GameplayScript_Handler::returnLevelModelHandler() const { return currentLevelModel.get(); }

void GameplayScript_Handler::showButtons() {
  for (auto& b : gpButtons) SetActive(b, true);
}
void GameplayScript_Handler::hideButtons() {
  for (auto& b : gpButtons) SetActive(b, false);
}

void GameplayScript_Handler::LateUpdate() {
  if (world().input().backPressed) pauseGameDialoug();
}

void GameplayScript_Handler::pauseGameDialoug() {
  Click();
  SetActive(pauseScreen, true);
  if (AdsManagerHandler::adsManager) StartRoutine("pauseAd", PauseAd());
}

// The short wait gives resumeGameplay a chance to cancel both the ad and the slowdown. Time is
// slowed to a hundredth rather than stopped, so scaled waits still advance: one second of them
// takes about 100 real seconds.
Routine GameplayScript_Handler::PauseAd() {
  co_await WaitSeconds{0.01f};
  if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showAd(2);
  world().SetTimeScale(0.01f);
}

void GameplayScript_Handler::resumeGameplay() {
  Click();
  StopRoutine("pauseAd");  // a resume inside the 0.01 s must not be slowed afterwards
  SetActive(pauseScreen, false);
  world().SetTimeScale(1.f);
}

void GameplayScript_Handler::restartGame() {
  Click();
  SetActive(loadingScreen, true);
  // Undoes the 0.01 scale left by a pause, since this can be called while the game is slowed.
  world().SetTimeScale(1.f);
  world().scenes().LoadScene(world().scenes().activeSceneName());
}

void GameplayScript_Handler::home() {
  Click();
  SetActive(loadingScreen, true);
  world().SetTimeScale(1.f);
  world().scenes().LoadScene(0);
}

void GameplayScript_Handler::next() {
  Click();
  world().SetTimeScale(1.f);
  int stored = prefs().GetInt("SelectedLevel", 0);
  // The last level, or a stored number outside the list, leads home instead of onward. With 5
  // templates a stored 3 becomes 4 and the scene reloads, while a stored 4 goes home and keeps the
  // key.
  if (stored >= int(Levels.size()) - 1 || stored < 0) {
    home();
    return;
  }
  prefs().SetInt("SelectedLevel", stored + 1);
  world().scenes().LoadScene(world().scenes().activeSceneName());
}

// Sets both stop flags on the timer and hides the offer even if the level has no timer.
// HandleonRewardedVideoViewedSuccessfull clears the same two flags.
void GameplayScript_Handler::StopCountdown() {
  TimerScript* timer = currentLevelModel ? currentLevelModel->timerScript.get() : nullptr;
  if (timer) {
    timer->stopTimer = true;
    timer->stopSpinner = true;
  }
  SetActive(rewardedAd, false);
}

void GameplayScript_Handler::levelFail_CompleteStatusEvent(bool temp) {
  StopCountdown();
  // The counter gives each end its own routine name, levelEnd1, levelEnd2 and so on.
  StartRoutine("levelEnd" + std::to_string(++ends_), EndOfLevel(temp));
}

Routine GameplayScript_Handler::EndOfLevel(bool completed) {
  hideButtons();
  co_await WaitSeconds{2.f};
  if (completed) CompleteDialog();
  else FailedDialog();
}

void GameplayScript_Handler::CompleteDialog() {
  SetActive(completeScreen, true);
  // Only finishing the highest unlocked level opens another. With 5 templates and 2 stored,
  // completing level 2 stores 3, replaying level 1 changes nothing, and the value stops at 4, the
  // last index.
  int unlocked = prefs().GetInt("TotalLevelsUnlocked", 0);
  // Compared with the level actually played: a stored level out of range was played as 0.
  if (selectedLevel == unlocked && unlocked < int(Levels.size()) - 1) {
    prefs().SetInt("TotalLevelsUnlocked", unlocked + 1);
    unlockedLevel = unlocked + 1;
  }
  StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get();
  // The reward list may be shorter than Levels; a level beyond its end pays nothing and leaves the
  // coin label alone.
  if (wallet && selectedLevel < int(wallet->rewardPerLevels.size())) {
    int before = wallet->getTotalEarnedCoins();
    int reward = wallet->getRewardOfLevel(selectedLevel);
    int after = StoreScriptHandler::AddCoins(before, reward);
    // The new balance is shown only if the wallet accepted it. totalCoins has to be set before the
    // routine starts, because the routine uses it as its upper limit.
    if (wallet->setTotalEarnedCoins(after, PrefsBatch())) {
      totalCoins = after;
      StartRoutine("delayedTotalCoinAdder", delayedTotalCoinAdder(before));
    }
  }
  // Levels count from 0 in code but from 1 in the log, so level 0 is recorded as 1.
  if (AdsManagerHandler::adsManager)
    AdsManagerHandler::adsManager->recordVistroLogs("Level Status", "User Completed Level No.: ", selectedLevel + 1);
  showAds();
}

void GameplayScript_Handler::FailedDialog() {
  SetActive(failedScreen, true);
  if (AdsManagerHandler::adsManager)
    AdsManagerHandler::adsManager->recordVistroLogs("Level Status", "User Failed Level No.: ", selectedLevel + 1);
  showAds();
}

// The flag is raised before the manager is tested, so the first call uses up the single request
// even when there is no ads manager.
void GameplayScript_Handler::showAds() {
  if (displayAdOnce) return;
  displayAdOnce = true;
  if (AdsManagerHandler::adsManager) StartRoutine("showAds", InterstitialAfter());
}

Routine GameplayScript_Handler::InterstitialAfter() {
  co_await WaitSeconds{0.01f};
  if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showAd(1);
}

// Steps the label by 25 every 0.01 s, then writes the exact balance. From 100 to 160 it reads 100,
// 125, 150 and finally 160; with no gain the loop is skipped and the balance appears at once.
Routine GameplayScript_Handler::delayedTotalCoinAdder(int from) {
  // Counts up from the balance the player had, so the label never dips below it,
  // and the last count stays up for its 0.01 s before the balance replaces it.
  bool counted = false;
  // In 64 bits: the last step past a balance near the top would wrap.
  for (int64_t i = from; i < totalCoins; i += 25) {
    co_await WaitSeconds{0.01f};
    if (totalCoinsEarned) totalCoinsEarned->text = std::to_string(i);
    counted = true;
  }
  if (counted) co_await WaitSeconds{0.01f};
  if (totalCoinsEarned) totalCoinsEarned->text = std::to_string(totalCoins);
}

// Extends the countdown after a watched video. The time is added and both stop flags are cleared
// before StartCoundownTimer, so the restarted countdown sees the new values; it is restarted only
// on an active, enabled timer. The offer panel is then hidden and its ring emptied for the next
// showing.
void GameplayScript_Handler::HandleonRewardedVideoViewedSuccessfull() {
  TimerScript* timer = currentLevelModel ? currentLevelModel->timerScript.get() : nullptr;
  if (!timer) return;
  timer->time += timeToBeAlotedAfterRewardedVideo;
  timer->stopTimer = false;
  timer->stopSpinner = false;
  if (timer->isActiveAndEnabled()) timer->StartCoundownTimer();
  SetActive(rewardedAd, false);
  if (spinnerImage) spinnerImage->fillAmount = 0.f;
}

void GameplayScript_Handler::showRewardedVideoAd() {
  Click();
  if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showRewardedVideoAd();
}

}  // namespace sr
