// The player's notice that progress cannot be saved right now, and the retries behind it.
#include "platform/core/world.h"
#include "platform/core/dialog.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"

namespace sr {

void WatchPrefsSaving(World& world) {
  // Seconds between tries to write held values: a lock costs the busy timeout per try.
  constexpr float kRetrySeconds = 5.f;
  struct State {
    bool told = false;
    float sinceTry = 0.f;
  };
  auto state = std::make_shared<State>();
  world.AddTicker([state](World& w, float dt) {
    Prefs& prefs = w.prefs();
    if (prefs.saving()) {
      state->told = false;  // a later outage is told again
      return;
    }
    // Not before the first frame has started the scene: the dialog pauses the world, and the
    // menu behind it would stand unfilled (no progress, no distances) until it is closed.
    if (!state->told && w.time().frameCount > 0) {
      state->told = true;
      Log::Warn("preferences: progress cannot be saved right now; telling the player");
      w.dialogs().Show(w, DialogContent{"Progress not saved",
                                        "Your progress cannot be saved right now: the disk is full or the save file "
                                        "is in use. Play on; it is saved as soon as it can be.",
                                        {DialogButton{"Ok", nullptr}},
                                        nullptr});
    }
    state->sinceTry += dt;
    if (state->sinceTry >= kRetrySeconds) {
      state->sinceTry = 0.f;
      prefs.SavePending();
    }
  });
}

}  // namespace sr
