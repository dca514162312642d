// The ads manager: set-up and consent, the interstitial chain over the priority list, the
// rewarded chain, the prompts and links, analytics and the quit clean-up.
#include "ads/AdsManagerHandler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "ads/ads_bits.h"
#include "ads/links.h"
#include "platform/core/single_instance.h"
#include "platform/core/world.h"
#include "platform/services/analytics.h"
#include "platform/core/dialog.h"
#include "platform/services/log.h"
#include "platform/core/ratebox.h"
#include "platform/core/toast.h"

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
using ads::kPauseReason;
using ads::kVistro;

// ---------------------------------------------------------------- the reward event

void RewardedAdShownEvent::Subscribe(const Component& owner, rewardedAdShown callback) {
  // A second Subscribe from a live owner swaps the callback and keeps the entry's id and place, so
  // an owner is called once per raise. An expired entry is passed over even when its address
  // matches, because a new component can be allocated where a destroyed one stood.
  for (auto& e : entries_)
    if (e.owner == &owner && !e.life.expired()) {
      e.callback = std::move(callback);
      return;
    }
  // The id is what Raise uses to find this entry again in the live list; owner.life() lets the
  // list notice a destroyed owner without touching the owner pointer, which is only compared.
  entries_.push_back({nextId_++, &owner, owner.life(), std::move(callback)});
}

void RewardedAdShownEvent::Unsubscribe(const Component& owner) {
  // Expired entries of other owners are swept out in the same pass. An owner that was not
  // subscribed simply matches nothing.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) { return e.owner == &owner || e.life.expired(); }),
                 entries_.end());
}

void RewardedAdShownEvent::Raise() {
  // A copy: a subscriber may subscribe or unsubscribe while being called.
  std::vector<Entry> now = entries_;
  // The loop walks the copy but checks each id against the live list. With A, B and C subscribed,
  // if A's callback unsubscribes B, then A and C are called and B is not. A subscriber added
  // during the raise is not in the copy and waits for the next one.
  for (const Entry& e : now) {
    bool still = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.id == e.id; });
    if (still && !e.life.expired() && e.callback) e.callback();
  }
  // Swept after the loop, so owners destroyed by one of the callbacks go too.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.life.expired(); }),
                 entries_.end());
}

// Counts live owners without sweeping, which keeps it const; expired entries stay in the list
// until the next Raise or Unsubscribe.
size_t RewardedAdShownEvent::subscriberCount() const {
  return size_t(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.life.expired(); }));
}

// ---------------------------------------------------------------- fields

namespace {
// One table serves all three priority fields, so a name stands for the same number in each:
// "Facebook" is 2 whether it is first, second or third.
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
        // Each rule adds its own message instead of stopping at the first, so an empty list with
        // an interval of -1 reports two problems. Zero passes here and in the next check.
        if (m.minInterstitialInterval < 0.f) problems.push_back("minInterstitialInterval: must be 0 or more seconds");
        if (m.interstitialFromProgress < 0) problems.push_back("interstitialFromProgress: must be 0 or more");
      });
}

// The reward subscribers go together with the counters, so a component that wants rewards after a
// reset has to subscribe again.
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
  // A course's game over or finish asks, and logs why it is held back, without growing these.
  requests_.reserve(64);
  why_.reserve(128);
  logLine_.reserve(192);
  // A link set on the component wins; only an empty one takes the built-in address. This has to
  // come before the copy into moreAppsLink and privacyPolicyLink further down.
  if (pellumPrivacyLink.empty()) pellumPrivacyLink = links::kPrivacyPolicy;
  if (pellumMoreAppsLink.empty()) pellumMoreAppsLink = links::kMoreApps;
  if (drovanPrivacyLink.empty()) drovanPrivacyLink = links::kSecondAccountPrivacy;
  if (drovanMoreAppsLink.empty()) drovanMoreAppsLink = links::kSecondAccountMoreApps;

  // Everything below runs only for the handler that claims adsManager. A copy is left with
  // duplicate_ set, which Start, OnEnable, OnApplicationQuit and showExitMenu test before acting.
  if (!ClaimSingleInstance(adsManager, *this)) {
    // A copy in a scene loaded again: it must not repeat the set-up or the consent dialog.
    duplicate_ = true;
    return;
  }
  // Set outside the online branch because the consent dialog, which Start may show offline as
  // well, puts productName in its text.
  productName = app().appName;
  packageName = app().appId;
  productVersion = app().appVersion;

  if (online()) {
    // adInit hands these ids to the networks and requests ads with them at once, so they must be
    // chosen first.
    selectIDs_Platform();
    adInit();
    // The rate box reads the App Store id of the manager already stored in adsManager.
    world().MakeRateBox(appleStoreAppId);
  } else {
    offlineAtCreation_ = true;
    Log::Debug("ads: offline at creation; no network is set up for the rest of the process");
  }
  // Done whether online or not: openMoreApps and the dialog's terms button read these two copies,
  // not the per-account fields.
  if (androidRelease == GameLaunchAccount::NorvaneStudios) {
    moreAppsLink = pellumMoreAppsLink;
    privacyPolicyLink = pellumPrivacyLink;
  }
  app().SetSleepTimeout(-1);
}

void AdsManagerHandler::Start() {
  if (duplicate_) return;
  // In this code only the Ok button stores 1, so a player who leaves the dialog any other way is
  // asked again at the next Start.
  if (prefs().GetInt("consetGDPR", 0) == 0) showConsetDialoug();
  // All three point at the same member list, so a change to adsPriorities shows in each of them.
  // They are set here and not in Awake, and a duplicate does not set them at all.
  gameplayFailCompleteAd = &adsPriorities;
  gameplayPauseAd = &adsPriorities;
  mainMenuAd = &adsPriorities;
}

void AdsManagerHandler::OnEnable() {
  // Chartboost rewarded videos pay out only while this handler is subscribed; the disable
  // step takes it away again.
  if (!duplicate_) chartboostCompletion_ = true;
}

// A Chartboost reward that arrives while the flag is down pays nothing. AdColony rewards do not
// look at it.
void AdsManagerHandler::OnDisable() { chartboostCompletion_ = false; }

void AdsManagerHandler::OnDestroy() {
  // The subscribed callback holds a bare this, so it has to be removed before the handler is gone.
  // A duplicate has no listener and holds no pause, so this whole step does nothing for it.
  if (listener_ && adNetworks()) adNetworks()->Unsubscribe(listener_);
  listener_ = 0;
  // If the handler goes while an ad is up, its Closed event can no longer reach it, and the world
  // would stay paused for this reason.
  ReleasePause();
}

void AdsManagerHandler::OnApplicationQuit() {
  if (duplicate_) return;
  // The next launch's first main menu then asks for no interstitial.
  prefs().DeleteKey("ComingFromGP");
}

bool AdsManagerHandler::online() const { return app().IsOnline(); }

// Null means either that there is no ad service or that it has no network of this name. Callers
// treat both alike and skip the request.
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
  // Comes after the copy so that the test id wins. Only AdMob's id is swapped; Vistro and Facebook
  // learn of testing through the options adInit passes.
  if (enableTestingMode) admobInterID = kAdmobTestInterstitial;
}

void AdsManagerHandler::InitialiseNetwork(const char* name, adnet::InitOptions options) {
  adnet::AdNetwork* net = Net(name);
  if (!net) return;
  // Whatever the caller put in this field is replaced by the stored answer. On a first launch
  // Awake gets here before Start has asked, so the networks are told non-personalised, and
  // TellConsent updates them once Ok is pressed.
  options.personalised = prefs().GetInt("consetGDPR", 0) != 0;
  Guarded("initialise", [&] {
    net->Initialise(options);
    Log::Info(std::string("ads: ") + name +
              " initialised, told consent: " + (options.personalised ? "personalised" : "non-personalised"));
    return true;
  });
}

void AdsManagerHandler::adInit() {
  // Subscribed before the first request, so that no load result can arrive unheard. This one
  // listener serves all the networks.
  if (adNetworks() && !listener_)
    listener_ = adNetworks()->Subscribe([this](const adnet::AdEvent& e) { OnAdEvent(e); });
  InitialiseNetwork(kAdmob, {"", {admobInterID}, enableTestingMode, false});
  RequestInterstitial();
  // An Amazon build leaves out Vistro and Facebook only; AdMob, AdColony and Chartboost are set up
  // either way.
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

// After adInit's own subscription listener_ is already set and this does nothing. A second
// listener would run OnAdEvent twice per event, for example requesting two refills for one expired
// AdColony zone.
void AdsManagerHandler::overridedAdColonyMethords() {
  // The received, expiring and reward callbacks arrive as network events: see OnAdEvent.
  if (adNetworks() && !listener_)
    listener_ = adNetworks()->Subscribe([this](const adnet::AdEvent& e) { OnAdEvent(e); });
}

void AdsManagerHandler::RequestInterstitial() {
  adnet::AdNetwork* net = Net(kAdmob);
  if (!net) return;
  Guarded("AdMob request", [&] {
    // The record is written, marked unloaded, before Load is called. Should the network report
    // Loaded from inside that call, OnAdEvent finds the slot, and its mark is not overwritten
    // afterwards.
    interstitial = NetworkAd{admobInterID, false};
    ++request;
    net->Load(admobInterID, AdFormat::Interstitial);
    return true;
  });
}

// Unlike the AdMob request, this stores no record; OnAdEvent fills _ad.video when the zone reports
// Loaded. Called at set-up and again whenever the video zone expires.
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
  // Goes to each network the service lists, including those adInit did not initialise, such as
  // Vistro in an Amazon build.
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
    // The buttons may be pressed after the handler is destroyed, so they hold a Ref and test it
    // instead of capturing this. Ok stores the answer before telling the networks, so one
    // initialised later reads the same consent.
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
    // Asking the network for its present state is what exposes a stale event: if the slot was
    // requested again while an old Loaded was on its way, the state is Loading, not Ready, and the
    // event changes nothing.
    return ad && ad->slot == e.slot && net && net->State(e.slot, e.format) == want;
  };
  auto shown = std::find_if(shown_.begin(), shown_.end(),
                            [&](const Shown& s) { return s.ticket == e.ticket && s.network == e.network; });
  // Ticket 0 is Show's answer when nothing was shown, and ShowSlot does not store it, so an event
  // carrying 0 belongs to no show. The network is compared too, as two networks could hand out the
  // same number.
  bool ours = e.ticket != 0 && shown != shown_.end();

  switch (e.type) {
    case T::Loaded:
      if (e.network == kAdmob && current(interstitial, SlotState::Ready)) interstitial->loaded = true;
      // The isLoaded test lets a repeated Loaded event pass without a second log line; an expiry
      // clears it again.
      if (e.network == kFacebook && current(interstitialAd, SlotState::Ready) && !isLoaded) {
        Log::Info("Interstitial ad loaded.");
        isLoaded = true;
        interstitialAd->loaded = true;
      }
      // No earlier record is needed here: the zone's entry is created by this event, provided the
      // network still says the slot is ready.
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
      // An expired AdMob or Facebook ad is only marked unloaded here; AdColony zones, below, are
      // requested again at once.
      if (e.network == kAdmob && interstitial && interstitial->slot == e.slot) interstitial->loaded = false;
      if (e.network == kFacebook && interstitialAd && interstitialAd->slot == e.slot) {
        isLoaded = false;
        interstitialAd->loaded = false;
      }
      if (e.network == kAdColony) {
        // Each zone refills itself, so the plain video never takes the rewarded zone's place.
        if (e.slot == adColonyVideoZone) {
          // Cleared before the new request, so a Loaded reported from inside Load is not wiped
          // afterwards.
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
      // Closed erases the show's entry, so a reward is paid only if it arrives before the close.
      // Vistro's rewarded shows pay nothing here; their result is settled at Closed.
      if (!ours) break;
      // Each show pays at most one reward: the show's entry gives up its kind once paid.
      ShowKind kind = shown->kind;
      // AdColony pays only a rewarded video of its rewarded zone; a plain video never does.
      if (kind == ShowKind::AdColonyRewarded && e.format == AdFormat::Rewarded && e.slot == adColonyRewardedZone) {
        // Must come before Raise. A subscriber may start another show, which grows shown_ and can
        // leave this iterator dangling, and a repeated Rewarded event for the ticket must find the
        // kind already given up.
        shown->kind = ShowKind::Interstitial;
        onRewardedAdShown.Raise();
      } else if (kind == ShowKind::ChartboostRewarded && e.format == AdFormat::Rewarded && chartboostCompletion_) {
        // Marked as paid first, for the same reasons as the AdColony case above.
        shown->kind = ShowKind::Interstitial;
        didCompleteRewardedVideo(e.slot, e.reward);
      }
      break;
    }
    case T::Closed: {
      if (!ours) break;
      // Copied out because the erase on the next line invalidates the iterator.
      ShowKind kind = shown->kind;
      shown_.erase(shown);
      // With two shows open, the first close leaves one entry and the pause stays; the second
      // lifts it. The pause is lifted before the result is handled below.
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
  // A refused show leaves no entry and does not touch the pause, so there is no Closed event to
  // wait for.
  if (ticket == 0) return 0;
  shown_.push_back({net.name(), slot, ticket, kind});
  HoldPause();
  return ticket;
}

void AdsManagerHandler::Cache(adnet::AdNetwork& net, const std::string& slot, AdFormat format) {
  SlotState s = net.State(slot, format);
  // A load under way or an ad in hand is left alone; any other state, Failed among them, starts a
  // new load.
  if (s == SlotState::Loading || s == SlotState::Ready) return;
  net.Load(slot, format);
}

void AdsManagerHandler::HoldPause() {
  // The game and its sound stand still under the ad, whichever network shows it.
  if (pauseHeld_) return;
  // The flag keeps Pause and Resume paired one to one however many shows overlap: HoldPause runs
  // per show, but the world is paused once.
  pauseHeld_ = true;
  world().Pause(kPauseReason);
}

void AdsManagerHandler::ReleasePause() {
  // OnDestroy calls this whether or not an ad is up, so without a held pause it must not resume
  // anything.
  if (!pauseHeld_) return;
  pauseHeld_ = false;
  world().Resume(kPauseReason);
}

// ---------------------------------------------------------------- prompts, links, analytics

void AdsManagerHandler::showExitMenu() {
  if (duplicate_) return;
  // A web page cannot close its own tab: a "Yes" there would do nothing, so nothing is asked.
  if (!app().canQuit) return;
  // One exit dialog at a time: a second request while it is open is logged and dropped.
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
    // Both buttons and the dismissal clear exitDialogOpen_. A way out that left it set would make
    // each later call stop at the check above.
    d.onDismiss = [self] {
      if (self) self->exitDialogOpen_ = false;
      Log::Info("dismiss listener");
    };
    // Show returning 0 is taken as no dialog opened, so the flag stays false and the next call can
    // try again.
    exitDialogOpen_ = dialogs().Show(world(), std::move(d)) != 0;
    return true;
  });
}

void AdsManagerHandler::showRateUsDialoug() {
  RateBox* box = rateBox();
  // Awake makes the rate box only when online, so after an offline start there may be none to
  // show.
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
  // The event is named logName and carries one parameter: a call with "menu", "opened" and 3
  // records the event menu with opened = 3. Despite the method's name, it goes to the analytics
  // service and not to the Vistro network.
  analytics().Record(logName, {{logDiscription, number}});
}

}  // namespace sr
