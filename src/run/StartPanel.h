// Start panel: shown at level start when "SaveFlight" is 1, then the game freezes.
#pragma once
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class StartPanel : public Component {
 public:
  static const char* KindName() { return "StartPanel"; }
  static void Describe(Fields<StartPanel>& f);

  Ref<GameObject> Table;     // the panel
  Ref<Image> TableRT;        // panel image; its colour fades in
  Ref<GameObject> Continie;  // continue button
  Ref<Image> ContinieRT;
  Ref<GameObject> New;  // new-run button
  Ref<Image> NewRT;
  Ref<GameObject> Menu;  // menu button
  Ref<Image> MenuRT;
  Ref<GameObject> Cam;  // the camera rig

  Routine iStart();
  bool stat() const { return Stat; }

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  bool Stat = false;  // the panel is fading in
};

}  // namespace sr
