// The ads manager's rewarded videos: three networks in a fixed order, the close that earns the
// reward or tells the player why none came.
#include "ads/AdsManagerHandler.h"

#include <string>

#include "ads/ads_bits.h"
#include "platform/core/dialog.h"
#include "platform/core/toast.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr {

using adnet::AdFormat;
using adnet::SlotState;
using ads::Guarded;
using ads::kAdColony;
using ads::kChartboost;
using ads::kDefault;
using ads::kMainMenu;
using ads::kVistro;

void AdsManagerHandler::showRewardedVideoAd() {
  if (duplicate_) return;
  if (!online()) {
    // No video can come, but the player pressed for one: say why rather than nothing.
    Guarded("offline dialog", [&] {
      DialogContent d;
      d.title = "No connection";
      d.message = "No connection: try again when online";
      d.buttons.push_back({"Ok", {}});
      dialogs().Show(world(), std::move(d));
      return true;
    });
    return;
  }
  if (adOnScreen()) {
    Log::Debug("ads: rewarded video shows nothing: an ad is already on screen");
    return;
  }
  // An Amazon build has no Vistro service: its step is skipped, so no second video can stack
  // on a Vistro one.
  if (!amazonBuild && showRewardedVistroAd()) {
    Log::Info("Orlix Ads SDK Logs: Vistro Rewarded ad shown");
    return;
  }
  if (showRewardedAdColony()) {
    Log::Info("Orlix Ads SDK Logs: AdColony Rewarded ad shown");
    return;
  }
  if (showRewardedChartboost()) {
    Log::Info("Orlix Ads SDK Logs: Chartboost Rewarded ad shown");
    return;
  }
  Guarded("rewarded dialog", [&] {
    DialogContent d;
    d.title = "Ad not available";
    d.message = "Sorry rewarded ad not available, please try again later.";
    d.buttons.push_back({"Ok", [] { Log::Info("Orlix Ads SDK Logs: Rewarded ad not available"); }});
    d.onDismiss = [] { Log::Info("dismiss listener"); };
    dialogs().Show(world(), std::move(d));
    return true;
  });
}

bool AdsManagerHandler::showRewardedVistroAd() {
  adnet::AdNetwork* net = Net(kVistro);
  if (!net) return false;
  return Guarded("Vistro rewarded", [&] {
    // Asked whether it is ready first: a show of nothing is not a success.
    if (net->State(vistroRewardedVideoAd) != SlotState::Ready) return false;
    if (ShowSlot(*net, vistroRewardedVideoAd, ShowKind::VistroRewarded, AdFormat::Rewarded)) return true;
    // The video was ready yet never reached the screen: the service's failed result.
    if (online()) Log::Error("The ad failed to be shown.");
    return false;
  });
}

bool AdsManagerHandler::showRewardedAdColony() {
  adnet::AdNetwork* net = Net(kAdColony);
  bool ok = net && Guarded("AdColony rewarded", [&] {
              if (!_ad.rewarded || !_ad.rewarded->loaded) return false;
              bool shown = ShowSlot(*net, _ad.rewarded->slot, ShowKind::AdColonyRewarded, AdFormat::Rewarded) != 0;
              // A failed show used the video up as well: the zone is asked for the next one.
              _ad.rewarded.reset();
              requestRewardedAdColonyInterstitial();
              return shown;
            });
  if (!ok) Log::Info("Orlix Ads SDK Logs: AdColony Rewarded ad not shown");
  return ok;
}

bool AdsManagerHandler::showRewardedChartboost() {
  adnet::AdNetwork* net = Net(kChartboost);
  if (!net) return false;
  return Guarded("Chartboost rewarded", [&] {
    const std::string atDefault = kDefault;
    const std::string atMenu = kMainMenu;
    if (net->State(atDefault, AdFormat::Rewarded) == SlotState::Ready &&
        ShowSlot(*net, atDefault, ShowKind::ChartboostRewarded, AdFormat::Rewarded)) {
      Cache(*net, atDefault, AdFormat::Rewarded);
      return true;
    }
    if (net->State(atMenu, AdFormat::Rewarded) == SlotState::Ready &&
        ShowSlot(*net, atMenu, ShowKind::ChartboostRewarded, AdFormat::Rewarded)) {
      Cache(*net, atMenu, AdFormat::Rewarded);
      Cache(*net, atDefault, AdFormat::Rewarded);
      return true;
    }
    return false;
  });
}

void AdsManagerHandler::handleShowResult(adnet::CloseReason result) {
  if (!online()) return;
  switch (result) {
    case adnet::CloseReason::Failed: Log::Error("The ad failed to be shown."); break;
    case adnet::CloseReason::Skipped:
      Log::Info("The ad was skipped before reaching the end.");
      TellSkipped();
      break;
    case adnet::CloseReason::Finished:
      Log::Info("The ad was successfully shown.");
      onRewardedAdShown.Raise();
      break;
  }
}

void AdsManagerHandler::TellSkipped() { world().toasts().Show("Watch to the end to earn the reward"); }

void AdsManagerHandler::didCompleteRewardedVideo(const std::string& location, int reward) {
  Log::Info("didCompleteRewardedVideo: reward " + std::to_string(reward) + " at location " + location);
  onRewardedAdShown.Raise();
}

}  // namespace sr
