// The ads manager: the one long-lived owner of the ad networks, the consent and exit prompts,
// the rate box, the publisher links and the level analytics event. Reached through adsManager.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/adnet/adnet.h"
#include "platform/core/registry.h"

namespace sr {

// Which network a priority level asks.
enum class AdPriority : int { Admob = 0, Vistro = 1, Facebook = 2, AdColony = 3, Chartboost = 4 };

// The publishing account of a build; it selects the links.
enum class GameLaunchAccount : int { NorvaneStudios = 0 };

// The network ids of one platform's build.
struct AdIds {
  std::string admobInterstitalId;      // Enter your AdMob Interstital Id Here
  std::string vistroAdId;              // Enter your Vistro Ads Id Here
  std::string facebookInterstitialId;  // Enter your Facebook Interstital Id Here
  std::string adColonyAppId;           // Enter your AdColony App Id Here
  std::string adColonyVideoZoneId;     // Enter your AdColony Video Zone Here
  std::string adColonyRewardedZoneId;  // Enter your AdColony Rewarded Zone Here
  static void Describe(RecordFields<AdIds>& f);
};

// One entry of the priority list: the networks tried in turn for one request.
struct AdsHandler_Complete_Fail {
  AdPriority firstPriority = AdPriority::Admob;   // First priority for Ad to display
  AdPriority secondPriority = AdPriority::Admob;  // If first priority Ad fails to display
  AdPriority thirdPriority = AdPriority::Admob;   // If first and second priority Ad fails to display
  static void Describe(RecordFields<AdsHandler_Complete_Fail>& f);
};

// An ad asked of one slot of a network (an AdMob handle, a Facebook interstitial, an AdColony
// zone's received ad): loaded only once that very load reported so.
struct NetworkAd {
  std::string slot;
  bool loaded = false;
};

// The AdColony ads received, one per zone, so a plain video never stands in for a rewarded one.
struct AdColonyAds {
  std::optional<NetworkAd> video;
  std::optional<NetworkAd> rewarded;
};

using rewardedAdShown = std::function<void()>;

// The class-wide reward event. A subscriber is held by its component: one subscription per
// component (subscribing again replaces it, so a reward is never doubled), and a deleted
// component is skipped, never called.
class RewardedAdShownEvent {
 public:
  void Subscribe(const Component& owner, rewardedAdShown callback);
  void Unsubscribe(const Component& owner);
  // Calls each live subscriber once, in the order they subscribed.
  void Raise();
  size_t subscriberCount() const;
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    uint64_t id;
    const Component* owner;
    std::weak_ptr<Life> life;
    rewardedAdShown callback;
  };
  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
};

class AdsManagerHandler : public Component {
 public:
  static const char* KindName() { return "AdsManagerHandler"; }
  static void Describe(Fields<AdsManagerHandler>& f);

  std::string appleStoreAppId;     // editor: App Store id the rate box is given
  std::string pellumPrivacyLink;   // privacy page of the NorvaneStudios account
  std::string drovanPrivacyLink;   // privacy page of a second account (not read)
  std::string pellumMoreAppsLink;  // more-apps page of the NorvaneStudios account
  std::string drovanMoreAppsLink;  // more-apps page of a second account (not read)
  AdIds androidAdIds;              // editor: ** Android AD Ids **
  GameLaunchAccount androidRelease = GameLaunchAccount::NorvaneStudios;  // editor: selects the links
  AdIds iOSAdIds;                                                        // editor: ** iOS AD Ids ** (not read)
  GameLaunchAccount iOSRelease = GameLaunchAccount::NorvaneStudios;      // editor (not read)
  std::vector<AdsHandler_Complete_Fail> adsPriorities;  // editor: the priority list, at least one entry
  bool amazonBuild = false;                       // editor: Check this only for AMAZON BUILDS (no Vistro, no Facebook)
  bool enableTestingMode = false;                 // editor: AdMob test unit, Vistro in test mode
  float minInterstitialInterval = 0.f;            // editor: unscaled seconds between interstitials; 0 = no limit
  std::vector<std::string> noInterstitialScenes;  // editor: scenes whose requests show nothing (a tutorial); none
  int interstitialFromProgress = 0;  // editor: "AssembleL" needed before an interstitial shows; 0 = from the start
  std::string vistroSimpleVideoAd = "video";            // Vistro placement of the interstitial video
  std::string vistroRewardedVideoAd = "rewardedVideo";  // Vistro placement of the rewarded video

  std::string productName;             // the app's name, read at creation (consent message)
  std::string packageName;             // the app's identifier, read at creation
  std::string productVersion;          // the app's version, read at creation
  std::string admobInterID;            // working AdMob interstitial unit
  std::string vistroAd_ID;             // working Vistro game id
  std::string facebookInterstitialAd;  // working Facebook placement
  std::string adColonyAppID;           // working AdColony app id
  std::string adColonyVideoZone;       // working AdColony zone of plain videos
  std::string adColonyRewardedZone;    // working AdColony zone of rewarded videos
  std::string moreAppsLink;            // the page openMoreApps opens
  std::string privacyPolicyLink;       // opened from the consent dialog, returned by privacyPolicy
  const std::vector<AdsHandler_Complete_Fail>* mainMenuAd = nullptr;  // placement 0: adsPriorities itself, from Start
  const std::vector<AdsHandler_Complete_Fail>* gameplayFailCompleteAd = nullptr;  // placement 1: the same list
  const std::vector<AdsHandler_Complete_Fail>* gameplayPauseAd = nullptr;         // placement 2: the same list
  std::optional<NetworkAd> interstitial;    // AdMob interstitial last requested; none when offline at creation
  AdColonyAds _ad;                          // AdColony ads received, per zone
  std::optional<NetworkAd> interstitialAd;  // Facebook interstitial of the last load
  bool isLoaded = false;                    // the current Facebook load reported loaded, not shown since
  static inline RewardedAdShownEvent onRewardedAdShown;  // class-wide: a rewarded ad earned its reward
  static inline int loadAdNumber_Gameplay_Fail = 0;      // class-wide rotation counter of placement 1
  static inline int loadAdNumber_MM = 0;                 // class-wide rotation counter of placement 0
  static inline int loadAdNumber_GP_Paused = 0;          // class-wide rotation counter of placement 2
  static inline int crosspromotionToggle = 0;            // class-wide: cross-promotion kind, 0 or 1
  // The single live manager; empty until one is created, and again once it is deleted.
  static inline Ref<AdsManagerHandler> adsManager;

  // Declared with the manager, read by nothing (request is only counted up); kept so that its
  // field list stays whole.
  int adNumber_Showen = 0;
  int analyticsNum = 0;
  std::string rateAppsLink;
  std::optional<NetworkAd> bannerView;  // AdMob banner
  uint64_t request = 0;                 // AdMob requests built
  uint64_t requestRewarded = 0;
  std::optional<NetworkAd> rewardBasedVideo;
  std::optional<NetworkAd> rewardedVideoAd;  // Facebook rewarded video
  bool rewardedAdColonyShown = false;
  bool isFBRewardedLoaded = false;
  static inline int loadAdNumber_Gameplay_Sucess = 0;
  static inline int rewardedAdShownNumber = 0;

  // The unit AdMob publishes for tests: every request with it fills with a test ad.
  static constexpr const char* kAdmobTestInterstitial = "ca-app-pub-3940256099942544/1033173712";

  // --- interstitials
  void showAd(int temp);
  // The same request without the pacing above (interval, scenes, progress): the ad test panel,
  // which exists to see the networks' ads on every press.
  void showAdUnpaced(int temp);
  void LoadFacebookInterstitial();
  void showCrosspromotionAd();
  // --- rewarded video
  void showRewardedVideoAd();
  // --- prompts, links, analytics
  void showConsetDialoug();
  void showExitMenu();
  void showRateUsDialoug();
  void openMoreApps();
  std::string privacyPolicy() const { return privacyPolicyLink; }
  void recordVistroLogs(const std::string& logName, const std::string& logDiscription, int number);

  // Placements asked for, in order, whatever came of them (tests, the run's checks).
  const std::vector<int>& requests() const { return requests_; }
  // An ad this manager put on screen has not closed yet.
  bool adOnScreen() const { return !shown_.empty(); }
  // Class-wide state back to its program-start values (each test starts as a fresh process).
  static void ResetClassState();

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

 private:
  enum class ShowKind { Interstitial, VistroRewarded, AdColonyRewarded, ChartboostRewarded };
  struct Shown {
    std::string network;
    std::string slot;
    uint64_t ticket;
    ShowKind kind;
  };
  using List = std::vector<AdsHandler_Complete_Fail>;

  void selectIDs_Platform();
  void adInit();
  void RequestInterstitial();
  void requestSimpleAdColonyInterstitial();
  void requestRewardedAdColonyInterstitial();
  void configureAdColonyAd();
  void overridedAdColonyMethords();
  void displayAd(const List& adHCF, int adNum);
  bool showPriorityAd(const List& adHCF, int temp);
  bool showSecondaryAd(const List& adHCF, int temp);
  bool showThirdAd(const List& adHCF, int temp);
  bool showLevel(AdPriority p);
  bool displayAdMobInterstitial();
  bool showVideoAds();
  bool ShowFacebookInterstitial();
  bool displayAdColonyAd();
  bool displayChartboostAd();
  bool showRewardedVistroAd();
  bool showRewardedAdColony();
  bool showRewardedChartboost();
  void handleShowResult(adnet::CloseReason result);
  // A rewarded video closed before its end: the player is told why no reward came.
  void TellSkipped();
  void didCompleteRewardedVideo(const std::string& location, int reward);

  bool online() const;
  adnet::AdNetwork* Net(const char* name) const;
  // Puts a slot's ready ad on screen and keeps track of it until it closes; 0 when nothing showed.
  uint64_t ShowSlot(adnet::AdNetwork& net, const std::string& slot, ShowKind kind,
                    adnet::AdFormat format = adnet::AdFormat::Interstitial);
  // Chartboost's cache: a location already cached or caching is left alone.
  void Cache(adnet::AdNetwork& net, const std::string& slot, adnet::AdFormat format);
  void InitialiseNetwork(const char* name, adnet::InitOptions options);
  void TellConsent(bool personalised);
  void OnAdEvent(const adnet::AdEvent& e);
  // Whether an interstitial request may not show anything now, and why (into `why`).
  bool InterstitialBlocked(std::string& why) const;
  // Whether the pacing holds an interstitial request back now, and why (into `why`).
  bool PacingHolds(std::string& why) const;
  void Request(int temp, bool paced);
  void HoldPause();
  void ReleasePause();

  std::vector<int> requests_;
  // Kept for their room: a request held back (the game over's, mid-run) allocates nothing.
  std::string why_, logLine_;
  std::vector<Shown> shown_;
  int listener_ = 0;
  bool duplicate_ = false;             // a later copy: it only deletes its own object
  bool offlineAtCreation_ = false;     // nothing was set up, for the rest of the process
  bool chartboostCompletion_ = false;  // didCompleteRewardedVideo is subscribed
  bool exitDialogOpen_ = false;
  bool pauseHeld_ = false;
  double lastInterstitialAt_ = -1.0;  // unscaled seconds; -1 before the first
};

}  // namespace sr
