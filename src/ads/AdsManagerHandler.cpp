// The ads manager: set-up and consent, the interstitial chain over the priority list, the
// rewarded chain, the prompts and links, analytics and the quit clean-up.
#include "ads/AdsManagerHandler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "ads/links.h"
#include "platform/core/single_instance.h"
#include "platform/core/world.h"
#include "platform/services/analytics.h"
#include "platform/core/dialog.h"
#include "platform/services/log.h"
#include "platform/core/ratebox.h"
#include "platform/core/toast.h"

namespace sr {

namespace {

using adnet::AdFormat;
using adnet::SlotState;

const char* kAdmob = "Admob";
const char* kVistro = "Vistro";
const char* kFacebook = "Facebook";
const char* kAdColony = "AdColony";
const char* kChartboost = "Chartboost";
const char* kDefault = "Default";
const char* kMainMenu = "Main Menu";
const char* kPauseReason = "ads manager";

// Every call into a network, the dialog or the rate box goes through here: an error is
// reported and counts as "nothing shown", never as a crash.
template <class F>
bool Guarded(const char* what, F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    Log::Warn(std::string("ads: ") + what + " failed: " + e.what());
  } catch (...) {
    Log::Warn(std::string("ads: ") + what + " failed");
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- the reward event

void RewardedAdShownEvent::Subscribe(const Component& owner, rewardedAdShown callback) {
  for (auto& e : entries_)
    if (e.owner == &owner && !e.life.expired()) {
      e.callback = std::move(callback);
      return;
    }
  entries_.push_back({nextId_++, &owner, owner.life(), std::move(callback)});
}

void RewardedAdShownEvent::Unsubscribe(const Component& owner) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) { return e.owner == &owner || e.life.expired(); }),
                 entries_.end());
}

void RewardedAdShownEvent::Raise() {
  // A copy: a subscriber may subscribe or unsubscribe while being called.
  std::vector<Entry> now = entries_;
  for (const Entry& e : now) {
    bool still = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.id == e.id; });
    if (still && !e.life.expired() && e.callback) e.callback();
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.life.expired(); }),
                 entries_.end());
}

size_t RewardedAdShownEvent::subscriberCount() const {
  return size_t(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.life.expired(); }));
}

// ---------------------------------------------------------------- fields

namespace {
const std::vector<std::pair<std::string, int>> kPriorityNames = {
    {"Admob", 0}, {"Vistro", 1}, {"Facebook", 2}, {"AdColony", 3}, {"Chartboost", 4}};
const std::vector<std::pair<std::string, int>> kAccountNames = {{"NorvaneStudios", 0}};
}  // namespace

void AdIds::Describe(RecordFields<AdIds>& f) {
  f.Add("admobInterstitalId", &AdIds::admobInterstitalId)
      .Add("vistroAdId", &AdIds::vistroAdId)
      .Add("facebookInterstitialId", &AdIds::facebookInterstitialId)
      .Add("adColonyAppId", &AdIds::adColonyAppId)
      .Add("adColonyVideoZoneId", &AdIds::adColonyVideoZoneId)
      .Add("adColonyRewardedZoneId", &AdIds::adColonyRewardedZoneId);
}

void AdsHandler_Complete_Fail::Describe(RecordFields<AdsHandler_Complete_Fail>& f) {
  f.Enum("firstPriority", &AdsHandler_Complete_Fail::firstPriority, kPriorityNames)
      .Enum("secondPriority", &AdsHandler_Complete_Fail::secondPriority, kPriorityNames)
      .Enum("thirdPriority", &AdsHandler_Complete_Fail::thirdPriority, kPriorityNames);
}

void AdsManagerHandler::Describe(Fields<AdsManagerHandler>& f) {
  f.Add("appleStoreAppId", &AdsManagerHandler::appleStoreAppId)
      .Add("pellumPrivacyLink", &AdsManagerHandler::pellumPrivacyLink)
      .Add("drovanPrivacyLink", &AdsManagerHandler::drovanPrivacyLink)
      .Add("pellumMoreAppsLink", &AdsManagerHandler::pellumMoreAppsLink)
      .Add("drovanMoreAppsLink", &AdsManagerHandler::drovanMoreAppsLink)
      .Add("androidAdIds", &AdsManagerHandler::androidAdIds)
      .Enum("androidRelease", &AdsManagerHandler::androidRelease, kAccountNames)
      .Add("iOSAdIds", &AdsManagerHandler::iOSAdIds)
      .Enum("iOSRelease", &AdsManagerHandler::iOSRelease, kAccountNames)
      .Add("adsPriorities", &AdsManagerHandler::adsPriorities)
      .Add("amazonBuild", &AdsManagerHandler::amazonBuild)
      .Add("enableTestingMode", &AdsManagerHandler::enableTestingMode)
      .Add("minInterstitialInterval", &AdsManagerHandler::minInterstitialInterval)
      .Add("noInterstitialScenes", &AdsManagerHandler::noInterstitialScenes)
      .Add("interstitialFromProgress", &AdsManagerHandler::interstitialFromProgress)
      .Add("vistroSimpleVideoAd", &AdsManagerHandler::vistroSimpleVideoAd)
      .Add("vistroRewardedVideoAd", &AdsManagerHandler::vistroRewardedVideoAd)
      .Operation("showExitMenu", &AdsManagerHandler::showExitMenu)
      .Operation("showRateUsDialoug", &AdsManagerHandler::showRateUsDialoug)
      .Operation("openMoreApps", &AdsManagerHandler::openMoreApps)
      .Operation("showRewardedVideoAd", &AdsManagerHandler::showRewardedVideoAd)
      .Operation("showCrosspromotionAd", &AdsManagerHandler::showCrosspromotionAd)
      .Check([](AdsManagerHandler& m, std::vector<std::string>& problems) {
        // Every placement rotates over this list: with no entry no request could show anything.
        if (m.adsPriorities.empty()) problems.push_back("adsPriorities: needs at least one entry");
        if (m.minInterstitialInterval < 0.f) problems.push_back("minInterstitialInterval: must be 0 or more seconds");
        if (m.interstitialFromProgress < 0) problems.push_back("interstitialFromProgress: must be 0 or more");
      });
}

void AdsManagerHandler::ResetClassState() {
  onRewardedAdShown.Clear();
  loadAdNumber_Gameplay_Sucess = 0;
  loadAdNumber_Gameplay_Fail = 0;
  loadAdNumber_MM = 0;
  loadAdNumber_GP_Paused = 0;
  rewardedAdShownNumber = 0;
  crosspromotionToggle = 0;
}

// ---------------------------------------------------------------- lifecycle and set-up

void AdsManagerHandler::Awake() {
  if (pellumPrivacyLink.empty()) pellumPrivacyLink = links::kPrivacyPolicy;
  if (pellumMoreAppsLink.empty()) pellumMoreAppsLink = links::kMoreApps;
  if (drovanPrivacyLink.empty()) drovanPrivacyLink = links::kSecondAccountPrivacy;
  if (drovanMoreAppsLink.empty()) drovanMoreAppsLink = links::kSecondAccountMoreApps;

  if (!ClaimSingleInstance(adsManager, *this)) {
    // A copy in a scene loaded again: it must not repeat the set-up or the consent dialog.
    duplicate_ = true;
    return;
  }
  productName = app().appName;
  packageName = app().appId;
  productVersion = app().appVersion;

  if (online()) {
    selectIDs_Platform();
    adInit();
    // The rate box reads the App Store id of the manager already stored in adsManager.
    if (!rateBox()) {
      auto box = std::make_shared<RateBox>();
      box->storeId = appleStoreAppId;
      world().SetRateBox(box);
    }
  } else {
    offlineAtCreation_ = true;
    Log::Debug("ads: offline at creation; no network is set up for the rest of the process");
  }
  if (androidRelease == GameLaunchAccount::NorvaneStudios) {
    moreAppsLink = pellumMoreAppsLink;
    privacyPolicyLink = pellumPrivacyLink;
  }
  app().SetSleepTimeout(-1);
}

void AdsManagerHandler::Start() {
  if (duplicate_) return;
  if (prefs().GetInt("consetGDPR", 0) == 0) showConsetDialoug();
  gameplayFailCompleteAd = &adsPriorities;
  gameplayPauseAd = &adsPriorities;
  mainMenuAd = &adsPriorities;
}

void AdsManagerHandler::OnEnable() {
  // Chartboost rewarded videos pay out only while this handler is subscribed; the disable
  // step takes it away again.
  if (!duplicate_) chartboostCompletion_ = true;
}

void AdsManagerHandler::OnDisable() { chartboostCompletion_ = false; }

void AdsManagerHandler::OnDestroy() {
  if (listener_ && adNetworks()) adNetworks()->Unsubscribe(listener_);
  listener_ = 0;
  ReleasePause();
}

void AdsManagerHandler::OnApplicationQuit() {
  if (duplicate_) return;
  // The next launch's first main menu then asks for no interstitial.
  prefs().DeleteKey("ComingFromGP");
}

bool AdsManagerHandler::online() const { return app().IsOnline(); }

adnet::AdNetwork* AdsManagerHandler::Net(const char* name) const {
  return adNetworks() ? adNetworks()->Find(name) : nullptr;
}

void AdsManagerHandler::selectIDs_Platform() {
  admobInterID = androidAdIds.admobInterstitalId;
  vistroAd_ID = androidAdIds.vistroAdId;
  facebookInterstitialAd = androidAdIds.facebookInterstitialId;
  adColonyAppID = androidAdIds.adColonyAppId;
  adColonyVideoZone = androidAdIds.adColonyVideoZoneId;
  adColonyRewardedZone = androidAdIds.adColonyRewardedZoneId;
  if (enableTestingMode) admobInterID = kAdmobTestInterstitial;
}

void AdsManagerHandler::InitialiseNetwork(const char* name, adnet::InitOptions options) {
  adnet::AdNetwork* net = Net(name);
  if (!net) return;
  options.personalised = prefs().GetInt("consetGDPR", 0) != 0;
  Guarded("initialise", [&] {
    net->Initialise(options);
    Log::Info(std::string("ads: ") + name +
              " initialised, told consent: " + (options.personalised ? "personalised" : "non-personalised"));
    return true;
  });
}

void AdsManagerHandler::adInit() {
  if (adNetworks() && !listener_)
    listener_ = adNetworks()->Subscribe([this](const adnet::AdEvent& e) { OnAdEvent(e); });
  InitialiseNetwork(kAdmob, {"", {admobInterID}, enableTestingMode, false});
  RequestInterstitial();
  if (!amazonBuild) {
    InitialiseNetwork(kVistro, {vistroAd_ID, {vistroSimpleVideoAd, vistroRewardedVideoAd}, enableTestingMode, false});
    InitialiseNetwork(kFacebook, {"", {facebookInterstitialAd}, enableTestingMode, false});
  }
  // AdColony serves only once configured and listened to: both run here, after the ids are
  // chosen and before the first AdColony request.
  configureAdColonyAd();
  overridedAdColonyMethords();
  requestSimpleAdColonyInterstitial();
  requestRewardedAdColonyInterstitial();
  // Chartboost is told its locations up front; the manager only caches on demand.
  InitialiseNetwork(kChartboost, {"", {kDefault, kMainMenu}, false, false});
}

void AdsManagerHandler::configureAdColonyAd() {
  // The consent travels as the real state (through InitialiseNetwork), not as a constant.
  InitialiseNetwork(kAdColony, {adColonyAppID, {adColonyVideoZone, adColonyRewardedZone}, false, false});
}

void AdsManagerHandler::overridedAdColonyMethords() {
  // The received, expiring and reward callbacks arrive as network events: see OnAdEvent.
  if (adNetworks() && !listener_)
    listener_ = adNetworks()->Subscribe([this](const adnet::AdEvent& e) { OnAdEvent(e); });
}

void AdsManagerHandler::RequestInterstitial() {
  adnet::AdNetwork* net = Net(kAdmob);
  if (!net) return;
  Guarded("AdMob request", [&] {
    interstitial = NetworkAd{admobInterID, false};
    ++request;
    net->Load(admobInterID, AdFormat::Interstitial);
    return true;
  });
}

void AdsManagerHandler::requestSimpleAdColonyInterstitial() {
  if (adnet::AdNetwork* net = Net(kAdColony))
    Guarded("AdColony request", [&] {
      net->Load(adColonyVideoZone, AdFormat::Interstitial);
      return true;
    });
}

void AdsManagerHandler::requestRewardedAdColonyInterstitial() {
  if (adnet::AdNetwork* net = Net(kAdColony))
    Guarded("AdColony request", [&] {
      net->Load(adColonyRewardedZone, AdFormat::Rewarded);
      return true;
    });
}

void AdsManagerHandler::TellConsent(bool personalised) {
  if (!adNetworks()) return;
  for (const auto& net : adNetworks()->all())
    Guarded("consent", [&] {
      net->SetConsent(personalised);
      Log::Info("ads: " + net->name() + " told consent: " + (personalised ? "personalised" : "non-personalised"));
      return true;
    });
}

void AdsManagerHandler::showConsetDialoug() {
  Guarded("consent dialog", [&] {
    DialogContent d;
    d.title = "Terms and Conditions";
    d.message = productName +
                " is a free to play game. This product is subject to our terms of services and privacy policy. "
                "Press ok to accept the terms and conditions and priavcy policy";
    Ref<AdsManagerHandler> self(this);
    d.buttons.push_back({"Ok", [self] {
                           if (!self) return;
                           self->prefs().SetInt("consetGDPR", 1);
                           Log::Info("ads: the terms were accepted");
                           self->TellConsent(true);
                         }});
    d.buttons.push_back({"Terms and Conditions", [self] {
                           if (self) OpenLink(self->world(), self->privacyPolicyLink);
                         }});
    dialogs().Show(world(), std::move(d));
    return true;
  });
}

// ---------------------------------------------------------------- network events

void AdsManagerHandler::OnAdEvent(const adnet::AdEvent& e) {
  using T = adnet::AdEvent::Type;
  adnet::AdNetwork* net = Net(e.network.c_str());
  // Only the current load of a slot counts: a dropped load's late callback must not mark a
  // newer, unloaded ad as ready.
  auto current = [&](const std::optional<NetworkAd>& ad, SlotState want) {
    return ad && ad->slot == e.slot && net && net->State(e.slot, e.format) == want;
  };
  auto shown = std::find_if(shown_.begin(), shown_.end(),
                            [&](const Shown& s) { return s.ticket == e.ticket && s.network == e.network; });
  bool ours = e.ticket != 0 && shown != shown_.end();

  switch (e.type) {
    case T::Loaded:
      if (e.network == kAdmob && current(interstitial, SlotState::Ready)) interstitial->loaded = true;
      if (e.network == kFacebook && current(interstitialAd, SlotState::Ready) && !isLoaded) {
        Log::Info("Interstitial ad loaded.");
        isLoaded = true;
        interstitialAd->loaded = true;
      }
      if (e.network == kAdColony && net && net->State(e.slot, e.format) == SlotState::Ready) {
        if (e.slot == adColonyVideoZone) _ad.video = NetworkAd{e.slot, true};
        else if (e.slot == adColonyRewardedZone) _ad.rewarded = NetworkAd{e.slot, true};
      }
      break;
    case T::LoadFailed:
      if (e.network == kFacebook && current(interstitialAd, SlotState::Failed))
        Log::Info("Interstitial ad failed to load with error: " + e.text);
      break;
    case T::Expiring:
      if (e.network == kAdmob && interstitial && interstitial->slot == e.slot) interstitial->loaded = false;
      if (e.network == kFacebook && interstitialAd && interstitialAd->slot == e.slot) {
        isLoaded = false;
        interstitialAd->loaded = false;
      }
      if (e.network == kAdColony) {
        // Each zone refills itself, so the plain video never takes the rewarded zone's place.
        if (e.slot == adColonyVideoZone) {
          _ad.video.reset();
          requestSimpleAdColonyInterstitial();
        } else if (e.slot == adColonyRewardedZone) {
          _ad.rewarded.reset();
          requestRewardedAdColonyInterstitial();
        }
      }
      break;
    case T::Impression:
      if (ours && e.network == kFacebook) Log::Info("Interstitial ad logged impression.");
      break;
    case T::Clicked:
      if (ours && e.network == kFacebook) Log::Info("Interstitial ad clicked.");
      break;
    case T::Rewarded: {
      if (!ours) break;
      // Each show pays at most one reward: the show's entry gives up its kind once paid.
      ShowKind kind = shown->kind;
      // AdColony pays only a rewarded video of its rewarded zone; a plain video never does.
      if (kind == ShowKind::AdColonyRewarded && e.format == AdFormat::Rewarded && e.slot == adColonyRewardedZone) {
        shown->kind = ShowKind::Interstitial;
        onRewardedAdShown.Raise();
      } else if (kind == ShowKind::ChartboostRewarded && e.format == AdFormat::Rewarded && chartboostCompletion_) {
        shown->kind = ShowKind::Interstitial;
        didCompleteRewardedVideo(e.slot, e.reward);
      }
      break;
    }
    case T::Closed: {
      if (!ours) break;
      ShowKind kind = shown->kind;
      shown_.erase(shown);
      if (shown_.empty()) ReleasePause();
      if (kind == ShowKind::VistroRewarded) handleShowResult(e.reason);
      // A paid show has given up its rewarded kind, so only an unpaid skip is told.
      else if ((kind == ShowKind::AdColonyRewarded || kind == ShowKind::ChartboostRewarded) &&
               e.reason == adnet::CloseReason::Skipped)
        TellSkipped();
      break;
    }
  }
}

uint64_t AdsManagerHandler::ShowSlot(adnet::AdNetwork& net, const std::string& slot, ShowKind kind, AdFormat format) {
  uint64_t ticket = net.Show(slot, format);
  if (ticket == 0) return 0;
  shown_.push_back({net.name(), slot, ticket, kind});
  HoldPause();
  return ticket;
}

void AdsManagerHandler::Cache(adnet::AdNetwork& net, const std::string& slot, AdFormat format) {
  SlotState s = net.State(slot, format);
  if (s == SlotState::Loading || s == SlotState::Ready) return;
  net.Load(slot, format);
}

void AdsManagerHandler::HoldPause() {
  // The game and its sound stand still under the ad, whichever network shows it.
  if (pauseHeld_) return;
  pauseHeld_ = true;
  world().Pause(kPauseReason);
}

void AdsManagerHandler::ReleasePause() {
  if (!pauseHeld_) return;
  pauseHeld_ = false;
  world().Resume(kPauseReason);
}

// ---------------------------------------------------------------- interstitials

std::string AdsManagerHandler::InterstitialBlocked() const {
  if (adOnScreen()) return "an ad is already on screen";
  const auto& reasons = world().pauseReasons();
  if (std::find(reasons.begin(), reasons.end(), "ad") != reasons.end()) return "an ad is already on screen";
  if (prefs().GetInt("consetGDPR", 0) == 0) return "first launch: the terms are not accepted yet";
  if (exitDialogOpen_ || app().quitRequested) return "the player is on the way out";
  return {};
}

std::string AdsManagerHandler::PacingHolds() const {
  const std::string& scene = world().scenes().activeSceneName();
  if (std::find(noInterstitialScenes.begin(), noInterstitialScenes.end(), scene) != noInterstitialScenes.end())
    return "no interstitial in " + scene;
  // A newcomer meets the game before the ads: nothing until a first course is finished.
  if (interstitialFromProgress > 0 && prefs().GetInt("AssembleL", 0) < interstitialFromProgress)
    return "no course finished yet";
  if (minInterstitialInterval > 0.f && lastInterstitialAt_ >= 0.0 &&
      world().time().unscaledTime - lastInterstitialAt_ < double(minInterstitialInterval))
    return "the last interstitial was less than minInterstitialInterval ago";
  return {};
}

void AdsManagerHandler::showAd(int temp) { Request(temp, true); }

void AdsManagerHandler::showAdUnpaced(int temp) { Request(temp, false); }

void AdsManagerHandler::Request(int temp, bool paced) {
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
  if (!list || list->empty()) {
    Log::Debug("ads: placement " + std::to_string(temp) + " asked before the priority list is set, or it is empty");
    return;
  }
  std::string why = InterstitialBlocked();
  if (why.empty() && paced) why = PacingHolds();
  if (!why.empty()) {
    // Held back: nothing shown, and the rotation stays where it was.
    Log::Debug("ads: placement " + std::to_string(temp) + " shows nothing: " + why);
    return;
  }
  // The counters are class-wide: a later manager's shorter list must not be read past its end.
  int count = int(list->size());
  int index = ((*counter % count) + count) % count;
  displayAd(*list, index);
  *counter = index < count - 1 ? index + 1 : 0;
}

void AdsManagerHandler::displayAd(const List& adHCF, int adNum) {
  if (!online()) return;
  std::string n = std::to_string(adNum);
  if (showPriorityAd(adHCF, adNum)) {
    Log::Info("SDK AD Stuff : Priority Ad on Element " + n + " was sucessfull");
  } else if (showSecondaryAd(adHCF, adNum)) {
    Log::Info("SDK AD Stuff : 2nd Priority - Fail Ad on Element " + n + " was sucessfull");
  } else if (showThirdAd(adHCF, adNum)) {
    Log::Info("SDK AD Stuff : 3rd Priority - Fail Ad on Element " + n + " was sucessfull");
  } else {
    return;
  }
  lastInterstitialAt_ = world().time().unscaledTime;
}

bool AdsManagerHandler::showPriorityAd(const List& adHCF, int temp) {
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
  return false;
}

bool AdsManagerHandler::displayAdMobInterstitial() {
  // No handle (offline at creation, or no AdMob network): nothing shown, no log, no request.
  adnet::AdNetwork* net = Net(kAdmob);
  if (!interstitial || !net) return false;
  return Guarded("AdMob show", [&] {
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
    if (_ad.video && _ad.video->loaded) {
      shown = ShowSlot(*net, _ad.video->slot, ShowKind::Interstitial) != 0;
      // Used up whether it reached the screen or not.
      _ad.video.reset();
    }
    if (!shown) Log::Info("Show Ads = Simple AdColony Video not loaded");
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
    Cache(*net, slot, AdFormat::Interstitial);
    return false;
  });
}

void AdsManagerHandler::showCrosspromotionAd() {
  if (duplicate_) return;
  adnet::AdNetwork* net = Net(kChartboost);
  bool preferInterstitial = crosspromotionToggle == 0;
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

// ---------------------------------------------------------------- rewarded video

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

// ---------------------------------------------------------------- prompts, links, analytics

void AdsManagerHandler::showExitMenu() {
  if (duplicate_) return;
  // A web page cannot close its own tab: a "Yes" there would do nothing, so nothing is asked.
  if (!app().canQuit) return;
  if (exitDialogOpen_) {
    Log::Debug("ads: the exit dialog is already open");
    return;
  }
  Guarded("exit dialog", [&] {
    DialogContent d;
    d.title = "Exit Game";
    d.message = "Do you really want to exit this game?";
    Ref<AdsManagerHandler> self(this);
    d.buttons.push_back({"Yes", [self] {
                           if (!self) return;
                           self->exitDialogOpen_ = false;
                           self->world().Quit();
                         }});
    d.buttons.push_back({"No", [self] {
                           if (self) self->exitDialogOpen_ = false;
                         }});
    d.onDismiss = [self] {
      if (self) self->exitDialogOpen_ = false;
      Log::Info("dismiss listener");
    };
    exitDialogOpen_ = dialogs().Show(world(), std::move(d)) != 0;
    return true;
  });
}

void AdsManagerHandler::showRateUsDialoug() {
  RateBox* box = rateBox();
  if (!box) return;
  Guarded("rate box", [&] {
    box->Show(world());
    return true;
  });
}

void AdsManagerHandler::openMoreApps() { OpenLink(world(), moreAppsLink); }

void AdsManagerHandler::recordVistroLogs(const std::string& logName, const std::string& logDiscription, int number) {
  // Offline events are dropped, not kept for later.
  if (!online()) return;
  analytics().Record(logName, {{logDiscription, number}});
}

}  // namespace sr
