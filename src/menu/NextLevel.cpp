// Next-level button. The progress is read while the table is up, since the finish raises it
// on the same frames the table opens.
#include "menu/NextLevel.h"

#include "platform/core/world.h"
#include "run/PauseGame.h"
#include "common/scene_bits.h"

namespace sr {

void NextLevel::Describe(Fields<NextLevel>& f) {
  f.Add("Level", &NextLevel::Level).Add("NameLevel", &NextLevel::NameLevel).Required("Button", &NextLevel::Button);
  f.Check([](NextLevel& n, std::vector<std::string>& p) {
    run::NeedOn<PauseGame>(n.Button, "Button", p);
    if (n.Level < 0) p.push_back("Level: " + std::to_string(n.Level) + " is below 0");
  });
}

void NextLevel::Update() {
  bool open = !NameLevel.empty() && prefs().GetInt("AssembleL", 0) >= Level;
  PauseGame* load = Button ? Button->GetComponent<PauseGame>() : nullptr;
  if (open && load && !shown_) {
    // The button only takes the reload role once there is somewhere to go.
    load->NameLevel = NameLevel;
    load->DefaultGo = true;
  }
  shown_ = open && load;
  run::SetActive(Button, shown_);
}

}  // namespace sr
