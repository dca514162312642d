// Back key and focus loss. Both go through the scene's own buttons, so the pause table opens
// and closes exactly as a tap would have it.
#include "menu/BackKey.h"

#include <algorithm>

#include "ads/AdsManagerHandler.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "run/PauseGame.h"
#include "common/scene_bits.h"

namespace sr {

void BackKey::Describe(Fields<BackKey>& f) {
  f.Add("PauseButton", &BackKey::PauseButton)
      .Add("ContinueButton", &BackKey::ContinueButton)
      .Add("PauseTable", &BackKey::PauseTable)
      .Add("QuitMenu", &BackKey::QuitMenu)
      .Add("EndButton", &BackKey::EndButton);
  f.Check([](BackKey& k, std::vector<std::string>& p) {
    if (k.QuitMenu) return;
    if (k.EndButton) {
      run::NeedOn<Button>(k.EndButton, "EndButton", p);
      return;
    }
    // The pause button lives in another piece than the pause table, so a shared pause canvas
    // leaves it to each course; the shipped-scene tests hold every course to filling it.
    if (!k.ContinueButton || !k.PauseTable)
      p.push_back("ContinueButton: a course's back key needs ContinueButton and PauseTable");
    run::NeedOn<Button>(k.PauseButton, "PauseButton", p);
    run::NeedOn<Button>(k.ContinueButton, "ContinueButton", p);
  });
}

void BackKey::Awake() {
  // Game hooks stand still while the window is away; a ticker runs regardless and notes it.
  ticker_ = world().AddTicker([this](GameContext& w, float) {
    const auto& reasons = w.pauseReasons();
    if (std::find(reasons.begin(), reasons.end(), "window") != reasons.end()) focusLost_ = true;
  });
}

void BackKey::OnDestroy() {
  if (ticker_) world().RemoveTicker(ticker_);
  ticker_ = 0;
}

bool BackKey::PressPause() {
  if (!PauseButton || !PauseButton->activeInHierarchy()) return false;
  // The pause button is faded out at game over and at the finish: nothing to pause then.
  if (Image* img = PauseButton->GetComponent<Image>(); img && img->color.a <= 0.f) return false;
  Button* b = PauseButton->GetComponent<Button>();
  return b && b->Press();
}

void BackKey::Update() {
  bool back = world().input().backPressed;
  bool focus = focusLost_;
  focusLost_ = false;
  if (QuitMenu) {
    if (!back) return;
    // The manager asks first ("Exit Game"); a menu started without one quits at once.
    if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showExitMenu();
    else app().Quit();
    return;
  }
  if (EndButton) {
    // The end screen's button is there only once the screen is: before that the key belongs
    // to the pause controls.
    if (!back || !EndButton->activeInHierarchy()) return;
    if (Button* b = EndButton->GetComponent<Button>()) b->Press();
    return;
  }
  bool tableUp = PauseTable && PauseTable->activeInHierarchy();
  PauseGame* resume = ContinueButton ? ContinueButton->GetComponent<PauseGame>() : nullptr;
  if (resume && resume->countingDown()) {
    // Counting down to continue: back from elsewhere, the player gets the whole count again.
    if (focus) resume->RestartCountdown();
    return;
  }
  if (focus && !tableUp) PressPause();
  if (!back) return;
  if (!tableUp) {
    PressPause();
  } else if (world().time().timeScale == 0.f && ContinueButton) {
    // Only once the table is fully up (the game frozen): a continue during the opening fade
    // would race the pause button's own fade.
    if (Button* b = ContinueButton->GetComponent<Button>()) b->Press();
  }
}

}  // namespace sr
