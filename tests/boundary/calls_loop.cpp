// Built as if it were a game component. Each SR_PROBE_* reaches for the loop's side of the
// world through what a component is handed, and must not compile; with none chosen the file
// builds, so a probe fails for its call and nothing else.
#include <string>

#include "platform/adnet/adnet.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace sr {

class LoopProbe : public Component {
 protected:
  void Update() override {
    // What a component may do, for the build without a probe.
    world().SetTimeScale(world().time().timeScale);
    world().scenes().LoadScene(world().scenes().activeSceneIndex());
    world().MakeRateBox("1234");
#if defined(SR_PROBE_frame)
    world().Frame(0.02f);
#elif defined(SR_PROBE_advance)
    world().Advance(1.f);
#elif defined(SR_PROBE_step)
    world().Step();
#elif defined(SR_PROBE_physics)
    world().SetPhysics(nullptr);
#elif defined(SR_PROBE_prefs)
    world().SetPrefs(nullptr);
#elif defined(SR_PROBE_notify)
    world().NotifyCreated(gameObject());
#elif defined(SR_PROBE_object)
    gameObject().world()->Frame(0.02f);
#elif defined(SR_PROBE_ticker)
    world().AddTicker([](GameContext& w, float) { w.Step(); });
#elif defined(SR_PROBE_loader)
    world().scenes().SetLoader(nullptr);
#elif defined(SR_PROBE_buildlist)
    world().scenes().SetBuildList({"menu"});
#elif defined(SR_PROBE_loadnow)
    std::string error;
    world().scenes().LoadSceneNow("menu", error);
#elif defined(SR_PROBE_ratebox)
    world().SetRateBox(nullptr);
#elif defined(SR_PROBE_frames)
    world().time().frameCount = 0;
#elif defined(SR_PROBE_delta)
    world().time().deltaTime = 0.f;
#elif defined(SR_PROBE_adnetworks)
    world().adNetworks()->Add(nullptr);
#elif defined(SR_PROBE_adclock)
    adNetworks()->Tick(1.f);
#endif
  }
};

}  // namespace sr
