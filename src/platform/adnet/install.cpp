// Installing the local stand-in networks into a world.
#include "platform/adnet/install.h"

#include <vector>

#include "platform/adnet/local_network.h"
#include "platform/core/world.h"

namespace sr::adnet {

LocalAdNetworks InstallLocalAdNetworks(World& world, const AdSettings& settings, uint64_t seed) {
  LocalAdNetworks out;
  out.networks = std::make_shared<AdNetworks>();
  out.screen = std::make_shared<AdScreen>(world);
  // Asked at each load and tick: the player may lose the network at any time.
  World* w = &world;
  LocalNetwork::Reachability online = [w] { return w->app().IsOnline(); };
  out.networks->Add(std::make_shared<AdmobNetwork>(settings.For("Admob"), seed, out.screen, online));
  out.networks->Add(std::make_shared<VistroNetwork>(settings.For("Vistro"), seed, out.screen, online));
  out.networks->Add(std::make_shared<FacebookNetwork>(settings.For("Facebook"), seed, out.screen, online));
  out.networks->Add(std::make_shared<AdColonyNetwork>(settings.For("AdColony"), seed, out.screen, online));
  out.networks->Add(std::make_shared<ChartboostNetwork>(settings.For("Chartboost"), seed, out.screen, online));
  // One ad screen per world: a second install replaces the first one's.
  for (Overlay* o : std::vector<Overlay*>(world.overlays()))
    if (dynamic_cast<AdScreen*>(o)) world.RemoveOverlay(o);
  world.AddOverlay(out.screen.get());
  // Only while this set is the world's: a later install (or a test's own set) takes over
  // without the old set ticking twice.
  // The ticker also keeps the screen alive for as long as the world lists it as an overlay.
  std::weak_ptr<AdNetworks> set = out.networks;
  world.AddTicker([set, screen = out.screen](World& wd, float dt) {
    auto n = set.lock();
    if (n && wd.adNetworks() == n.get()) n->Tick(dt);
  });
  world.SetAdNetworks(out.networks);
  return out;
}

}  // namespace sr::adnet
