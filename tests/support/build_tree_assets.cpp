// Compiled into each program that runs inside the build tree (tests, benchmarks, fuzz
// targets): the checkout's assets and the generated ones are the asset store's first roots
// before main() runs, as an installed copy's folder is for the game.
#include "platform/core/asset.h"

namespace {

const bool kBuildTreeRoots = [] {
  sr::AssetStore& store = sr::AssetStore::Get();
  store.AddRoot(SR_ASSET_DIR);
  store.AddRoot(SR_GENERATED_ASSET_DIR);
  return true;
}();

}  // namespace
