// Start panel: a saved flight offers continue / new / menu before the run starts.
#include "run/StartPanel.h"

#include "platform/core/world.h"
#include "common/scene_bits.h"

namespace sr {

using namespace run;

void StartPanel::Describe(Fields<StartPanel>& f) {
  f.Required("Table", &StartPanel::Table)
      .Required("TableRT", &StartPanel::TableRT)
      .Required("Continie", &StartPanel::Continie)
      .Required("ContinieRT", &StartPanel::ContinieRT)
      .Required("New", &StartPanel::New)
      .Required("NewRT", &StartPanel::NewRT)
      .Required("Menu", &StartPanel::Menu)
      .Required("MenuRT", &StartPanel::MenuRT)
      .Required("Cam", &StartPanel::Cam);
}

void StartPanel::Start() { StartRoutine("iStart", iStart()); }

Routine StartPanel::iStart() {
  if (world().prefs().GetInt("SaveFlight", 0) != 1) co_return;
  if (Cam) Cam->SetLayer(2);
  co_await WaitSeconds{0.5f};
  SetActive(Table, true);
  SetActive(Continie, true);
  SetActive(New, true);
  SetActive(Menu, true);
  Stat = true;
}

void StartPanel::FixedUpdate() {
  if (!Stat || !TableRT) return;
  if (TableRT->color.a < 1.f) {
    TableRT->color.a = TableRT->color.a + 0.05f;
    // The buttons follow the panel's whole colour.
    for (const Ref<Image>& button : {ContinieRT, NewRT, MenuRT})
      if (button) button->color = TableRT->color;
  } else {
    // Frozen until one of the panel's buttons sets the time scale again.
    world().SetTimeScale(0.f);
    Stat = false;
  }
}

}  // namespace sr
