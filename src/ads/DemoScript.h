// The ad test panel: developer buttons that drive the live ads manager, and two labels that
// show the rewards received and the analytics presses.
#pragma once
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class DemoScript : public Component {
 public:
  static const char* KindName() { return "DemoScript"; }
  static void Describe(Fields<DemoScript>& f);

  Ref<Text> demoReward;  // shows the reward total
  // Panel buttons the scene names; nothing reads them.
  Ref<GameObject> destroyBannerButton_Editor;
  Ref<GameObject> displayBannerButton_Editor;
  Ref<GameObject> showAdsButton_Editor;
  Ref<Text> text;  // shows the log count

  static inline int recordedLogs = 0;  // class-wide: presses of the log button

  void recordLogs();
  void showAd();
  void showBannerAd();
  void crosspromotionButton();
  void showRewardedVideoAd();
  void rewardUser();
  void rateUs();
  void moreApps();
  int rewardTotal() const { return temp; }

 protected:
  void Start() override;
  void OnDisable() override;
  void Update() override;

 private:
  int temp = 0;  // reward total
};

}  // namespace sr
