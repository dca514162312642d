// The ad test panel. It leaves the preference store alone at start: clearing it would erase
// the player's progress and consent.
#include "ads/DemoScript.h"

#include <string>

#include "ads/AdsManagerHandler.h"
#include "platform/core/world.h"
#include "platform/core/toast.h"

namespace sr {

void DemoScript::Describe(Fields<DemoScript>& f) {
  f.Add("demoReward", &DemoScript::demoReward)
      .Add("destroyBannerButton_Editor", &DemoScript::destroyBannerButton_Editor)
      .Add("displayBannerButton_Editor", &DemoScript::displayBannerButton_Editor)
      .Add("showAdsButton_Editor", &DemoScript::showAdsButton_Editor)
      .Add("text", &DemoScript::text)
      .Operation("recordLogs", &DemoScript::recordLogs)
      .Operation("showAd", &DemoScript::showAd)
      .Operation("showBannerAd", &DemoScript::showBannerAd)
      .Operation("crosspromotionButton", &DemoScript::crosspromotionButton)
      .Operation("showRewardedVideoAd", &DemoScript::showRewardedVideoAd)
      .Operation("rewardUser", &DemoScript::rewardUser)
      .Operation("rateUs", &DemoScript::rateUs)
      .Operation("moreApps", &DemoScript::moreApps);
}

void DemoScript::Start() {
  AdsManagerHandler::onRewardedAdShown.Subscribe(*this, [this] { rewardUser(); });
}

void DemoScript::OnDisable() { AdsManagerHandler::onRewardedAdShown.Unsubscribe(*this); }

void DemoScript::Update() {
  // The exit dialog takes the back key and pauses the game, and the manager keeps one open,
  // so holding the key never stacks dialogs.
  if (world().input().backHeld && AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showExitMenu();
}

void DemoScript::recordLogs() {
  ++recordedLogs;
  if (text) text->text = "Recorded Logs: " + std::to_string(recordedLogs);
}

void DemoScript::showAd() {
  // The panel is there to test the networks: the player's pacing does not apply to it.
  if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showAdUnpaced(1);
}

void DemoScript::showBannerAd() {
  if (AdsManagerHandler::adsManager) OpenLink(world(), AdsManagerHandler::adsManager->privacyPolicy());
}

void DemoScript::crosspromotionButton() {
  if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showCrosspromotionAd();
}

void DemoScript::showRewardedVideoAd() {
  if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showRewardedVideoAd();
}

void DemoScript::rewardUser() {
  temp += 50;
  if (demoReward) demoReward->text = "Rewarded = " + std::to_string(temp);
}

void DemoScript::rateUs() {
  if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->showRateUsDialoug();
}

void DemoScript::moreApps() {
  if (AdsManagerHandler::adsManager) AdsManagerHandler::adsManager->openMoreApps();
}

}  // namespace sr
