// The ads manager's interstitials: pacing, the priority list walked network by network, each
// network's display step and the cross-promotion.
#include "ads/AdsManagerHandler.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "ads/ads_bits.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr {

using adnet::AdFormat;
using adnet::SlotState;
using ads::Guarded;
using ads::kAdColony;
using ads::kAdmob;
using ads::kChartboost;
using ads::kDefault;
using ads::kFacebook;
using ads::kMainMenu;
using ads::kVistro;

// Conditions that hold back paced and unpaced requests alike. The first match wins and is the only
// one written to why; on false, why keeps its old text, so read it only after true. A missing
// consent value reads as 0 and therefore blocks.
bool AdsManagerHandler::InterstitialBlocked(std::string& why) const {
  const auto& reasons = world().pauseReasons();
  // Either sign is enough: an ad this manager still tracks, or a world pause held under the reason
  // "ad".
  if (adOnScreen() || std::find(reasons.begin(), reasons.end(), "ad") != reasons.end())
    why.assign("an ad is already on screen");
  else if (prefs().GetInt("consetGDPR", 0) == 0) why.assign("first launch: the terms are not accepted yet");
  else if (exitDialogOpen_ || app().quitRequested) why.assign("the player is on the way out");
  else return false;
  return true;
}

// The interval test is strict: with minInterstitialInterval 60 and the last show at 100, a request
// at 130 is held (30 < 60) and one at 160 passes. The -1 start value of lastInterstitialAt_ keeps
// the interval from holding the first interstitial.
bool AdsManagerHandler::PacingHolds(std::string& why) const {
  const std::string& scene = world().scenes().activeSceneName();
  if (std::find(noInterstitialScenes.begin(), noInterstitialScenes.end(), scene) != noInterstitialScenes.end())
    why.assign("no interstitial in ").append(scene);
  // A newcomer meets the game before the ads: nothing until a first course is finished.
  else if (interstitialFromProgress > 0 && prefs().GetInt("AssembleL", 0) < interstitialFromProgress)
    why.assign("no course finished yet");
  else if (minInterstitialInterval > 0.f && lastInterstitialAt_ >= 0.0 &&
           world().time().unscaledTime - lastInterstitialAt_ < double(minInterstitialInterval))
    why.assign("the last interstitial was less than minInterstitialInterval ago");
  else return false;
  return true;
}

void AdsManagerHandler::showAd(int temp) { Request(temp, true); }

// Skips PacingHolds only. InterstitialBlocked still applies, the rotation still moves on, and a
// successful show restarts the interval for later paced requests.
void AdsManagerHandler::showAdUnpaced(int temp) { Request(temp, false); }

void AdsManagerHandler::Request(int temp, bool paced) {
  // Recorded ahead of every early return, so requests() also lists placements that were unknown,
  // offline or held back.
  requests_.push_back(temp);
  if (duplicate_ || !online()) return;
  const List* list = nullptr;
  int* counter = nullptr;
  switch (temp) {
    case 0:
      list = mainMenuAd;
      counter = &loadAdNumber_MM;
      break;
    case 1:
      list = gameplayFailCompleteAd;
      counter = &loadAdNumber_Gameplay_Fail;
      break;
    case 2:
      list = gameplayPauseAd;
      counter = &loadAdNumber_GP_Paused;
      break;
    default: return;
  }
  // The list pointers stay null until Start sets them. The empty check also protects the modulo
  // below from dividing by zero.
  if (!list || list->empty()) {
    Log::Debug("ads: placement " + std::to_string(temp) + " asked before the priority list is set, or it is empty");
    return;
  }
  // The blocking test runs first, so its reason is the one logged when pacing would hold the
  // request too.
  if (InterstitialBlocked(why_) || (paced && PacingHolds(why_))) {
    // Held back: nothing shown, and the rotation stays where it was.
    char number[16];
    std::snprintf(number, sizeof number, "%d", temp);
    logLine_.assign("ads: placement ").append(number).append(" shows nothing: ").append(why_);
    Log::Debug(logLine_);
    return;
  }
  // The counters are class-wide: a later manager's shorter list must not be read past its end.
  int count = int(list->size());
  // Brings any counter into 0..count-1. With 3 entries, 4 becomes 1; -1 gives -1 % 3 = -1, then 2.
  int index = ((*counter % count) + count) % count;
  // The result is not looked at: the counter moves on even when no network had an ad, so the next
  // request starts from the following entry.
  displayAd(*list, index);
  *counter = index < count - 1 ? index + 1 : 0;
}

void AdsManagerHandler::displayAd(const List& adHCF, int adNum) {
  if (!online()) return;
  std::string n = std::to_string(adNum);
  // Each level is tried only after the one before it returned false, so at most one of the three
  // reports a show. A network named at several levels is simply asked again.
  if (showPriorityAd(adHCF, adNum)) {
    Log::Info("SDK AD Stuff : Priority Ad on Element " + n + " was sucessfull");
  } else if (showSecondaryAd(adHCF, adNum)) {
    Log::Info("SDK AD Stuff : 2nd Priority - Fail Ad on Element " + n + " was sucessfull");
  } else if (showThirdAd(adHCF, adNum)) {
    Log::Info("SDK AD Stuff : 3rd Priority - Fail Ad on Element " + n + " was sucessfull");
  } else {
    return;
  }
  // Reached only when a level succeeded; a chain that showed nothing leaves the interval as it
  // was.
  lastInterstitialAt_ = world().time().unscaledTime;
}

bool AdsManagerHandler::showPriorityAd(const List& adHCF, int temp) {
  // at() throws on an index outside the list; Request has already reduced it to a valid one.
  return online() && showLevel(adHCF.at(size_t(temp)).firstPriority);
}
bool AdsManagerHandler::showSecondaryAd(const List& adHCF, int temp) {
  return online() && showLevel(adHCF.at(size_t(temp)).secondPriority);
}
bool AdsManagerHandler::showThirdAd(const List& adHCF, int temp) {
  return online() && showLevel(adHCF.at(size_t(temp)).thirdPriority);
}

bool AdsManagerHandler::showLevel(AdPriority p) {
  switch (p) {
    case AdPriority::Admob: return displayAdMobInterstitial();
    case AdPriority::Vistro: return showVideoAds();
    case AdPriority::Facebook: return ShowFacebookInterstitial();
    case AdPriority::AdColony: return displayAdColonyAd();
    case AdPriority::Chartboost: return displayChartboostAd();
  }
  // Reached by a value outside the enum, which counts as a failed level, so the chain goes on.
  return false;
}

bool AdsManagerHandler::displayAdMobInterstitial() {
  // No handle (offline at creation, or no AdMob network): nothing shown, no log, no request.
  adnet::AdNetwork* net = Net(kAdmob);
  if (!interstitial || !net) return false;
  return Guarded("AdMob show", [&] {
    // ShowSlot returns 0 when nothing showed, so a loaded ad that fails to appear takes the same
    // path as one not loaded. Both paths request another interstitial for a later call.
    if (interstitial->loaded && ShowSlot(*net, interstitial->slot, ShowKind::Interstitial)) {
      RequestInterstitial();
      return true;
    }
    RequestInterstitial();
    Log::Info("Show Ads = Admob Interstitial not loaded");
    return false;
  });
}

bool AdsManagerHandler::showVideoAds() {
  adnet::AdNetwork* net = Net(kVistro);
  return Guarded("Vistro show", [&] {
    // A ready ad whose show fails is as good as none: the same line, and the chain goes on.
    if (amazonBuild || !net || net->State(vistroSimpleVideoAd) != SlotState::Ready ||
        !ShowSlot(*net, vistroSimpleVideoAd, ShowKind::Interstitial)) {
      Log::Info("Show Ads = Vistro Ad not loaded");
      return false;
    }
    return true;
  });
}

bool AdsManagerHandler::ShowFacebookInterstitial() {
  if (amazonBuild) return false;
  adnet::AdNetwork* net = Net(kFacebook);
  return Guarded("Facebook show", [&] {
    if (isLoaded && interstitialAd && net && ShowSlot(*net, interstitialAd->slot, ShowKind::Interstitial)) {
      isLoaded = false;
      LoadFacebookInterstitial();
      return true;
    }
    Log::Info("Show Ads = Facebook Interstitial not loaded");
    // A failed attempt also starts a fresh load, which replaces the current handle, even one still
    // loading.
    LoadFacebookInterstitial();
    return false;
  });
}

void AdsManagerHandler::LoadFacebookInterstitial() {
  if (amazonBuild) return;
  adnet::AdNetwork* net = Net(kFacebook);
  if (!net) return;
  Guarded("Facebook load", [&] {
    // A new interstitial per load; the callbacks of the one it replaces no longer count.
    interstitialAd = NetworkAd{facebookInterstitialAd, false};
    // Handle and flag are reset before Load, so a report arriving during that call would not be
    // overwritten.
    isLoaded = false;
    net->Load(facebookInterstitialAd, AdFormat::Interstitial);
    return true;
  });
}

bool AdsManagerHandler::displayAdColonyAd() {
  adnet::AdNetwork* net = Net(kAdColony);
  if (!net) return false;
  return Guarded("AdColony show", [&] {
    bool shown = false;
    // The slot is empty until an ad has been received, so it is checked before its loaded flag.
    if (_ad.video && _ad.video->loaded) {
      shown = ShowSlot(*net, _ad.video->slot, ShowKind::Interstitial) != 0;
      // Used up whether it reached the screen or not.
      _ad.video.reset();
    }
    if (!shown) Log::Info("Show Ads = Simple AdColony Video not loaded");
    // Asked for after every attempt, and after the reset above, so an ad received for the new
    // request is not thrown away.
    requestSimpleAdColonyInterstitial();
    return shown;
  });
}

bool AdsManagerHandler::displayChartboostAd() {
  adnet::AdNetwork* net = Net(kChartboost);
  if (!net) return false;
  return Guarded("Chartboost show", [&] {
    const std::string slot = kDefault;
    if (net->State(slot, AdFormat::Interstitial) == SlotState::Ready && ShowSlot(*net, slot, ShowKind::Interstitial)) {
      Cache(*net, slot, AdFormat::Interstitial);
      return true;
    }
    // Harmless while a load is pending, since Cache leaves a location already cached or caching
    // alone.
    Cache(*net, slot, AdFormat::Interstitial);
    return false;
  });
}

void AdsManagerHandler::showCrosspromotionAd() {
  if (duplicate_) return;
  adnet::AdNetwork* net = Net(kChartboost);
  bool preferInterstitial = crosspromotionToggle == 0;
  // Flipped before the network and on-screen checks, so calls that show nothing alternate too: 0
  // prefers the interstitial and stores 1, the next call prefers the rewarded video and stores 0.
  crosspromotionToggle = preferInterstitial ? 1 : 0;
  if (!net) return;
  if (adOnScreen()) {
    Log::Debug("ads: cross-promotion shows nothing: an ad is already on screen");
    return;
  }
  Guarded("cross-promotion", [&] {
    // One location holds both caches.
    const std::string inter = kMainMenu;
    const std::string rewarded = kMainMenu;
    auto showInter = [&] {
      return net->State(inter, AdFormat::Interstitial) == SlotState::Ready &&
             ShowSlot(*net, inter, ShowKind::Interstitial);
    };
    auto showRewarded = [&] {
      return net->State(rewarded, AdFormat::Rewarded) == SlotState::Ready &&
             ShowSlot(*net, rewarded, ShowKind::ChartboostRewarded, AdFormat::Rewarded);
    };
    auto cacheBoth = [&] {
      Cache(*net, inter, AdFormat::Interstitial);
      Cache(*net, rewarded, AdFormat::Rewarded);
    };
    // If the preferred kind shows, only its cache is refilled. If the other kind had to stand in,
    // both are requested, because one was just used and the preferred one could not be shown.
    if (preferInterstitial) {
      if (showInter()) Cache(*net, inter, AdFormat::Interstitial);
      else if (showRewarded()) cacheBoth();
    } else {
      if (showRewarded()) Cache(*net, rewarded, AdFormat::Rewarded);
      else if (showInter()) cacheBoth();
    }
    return true;
  });
}

}  // namespace sr
