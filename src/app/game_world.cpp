// Builds the game's world: every component kind, assets, preferences, services, physics,
// UI and the scene loader, with the start scene loaded.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "ads/register.h"
#include "app/app.h"
#include "app/asset_roots.h"
#include "app/frame_loop.h"
#include "platform/audio/audio.h"
#include "menu/ComfortSetting.h"
#include "menu/register.h"
#include "platform/adnet/install.h"
#include "platform/anim/animation.h"
#include "platform/boot.h"
#include "platform/services/quote.h"
#include "platform/core/registry.h"
#include "platform/core/texts.h"
#include "platform/core/world.h"
#include "platform/fx/fx.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "platform/scenefile/scenefile.h"
#include "platform/services/analytics.h"
#include "platform/core/dialog.h"
#include "platform/services/log.h"
#include "platform/ui/focus.h"
#include "platform/ui/ui.h"
#include "run/register.h"
#include "shell/register.h"
#include "tappables/register.h"

namespace sr {

namespace fs = std::filesystem;

void RegisterAllComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPlatformComponents();
  RegisterRunComponents();
  RegisterTappablesComponents();
  RegisterMenuComponents();
  RegisterShellComponents();
  RegisterAdsComponents();
  RegisterInlineAssetReader("animclip", [](const std::string& id, const std::string& text, std::string& error) {
    return std::static_pointer_cast<Asset>(ParseAnimationClip(text, id, error));
  });
  SetLayerCollisionHook([](World& w, int a, int b, bool collide) { SetLayerCollision(w, a, b, collide); });
}

std::unique_ptr<World> MakeGameWorld(const Options& opt, std::string& error) {
  RegisterAllComponents();
  if (!SetUpAssetRoots(opt.assetDir, error)) return nullptr;

  auto world = std::make_unique<World>();
  world->random().Seed(opt.seed);
  world->headlessFps = opt.fps > 0.f ? opt.fps : 60.f;

  if (opt.memoryPrefs) {
    world->SetPrefs(std::make_shared<MemoryPrefs>());
  } else {
    std::string dir = opt.dataDir.empty() ? DefaultDataDir() : opt.dataDir;
    world->SetPrefs(std::shared_ptr<Prefs>(OpenSqlitePrefs((fs::path(dir) / "prefs.db").string())));
    // Events are rare (ads): the analytics file is opened at the first, not at start-up.
    world->SetAnalytics(
        std::shared_ptr<Analytics>(OpenSqliteAnalyticsOnFirstEvent((fs::path(dir) / "analytics.db").string())));
  }
  WatchPrefsSaving(*world);

  // The stored graphics choice holds in every scene from the first frame, whether or not the
  // scene has a graphics button; without one (or with a value the game never writes) the
  // platform's start-up level stands.
  int graphics = world->prefs().GetInt("GraphicsSave", 0);
  Quality::SetLevel(graphics >= 1 && graphics <= 3 ? graphics : 2);
  ApplyStoredVolume(world->prefs());
  // The player's language, text size and palette; --lang and --text-size stand for this run
  // only and store nothing.
  ApplyTextPreferences(*world);
  if (!opt.language.empty() && !TextsOf(*world).SetLanguage(opt.language, error)) return nullptr;
  if (opt.textSize != 0) TextsOf(*world).SetTextSize(opt.textSize);

  // A headless run opens nothing outside itself: links are recorded, not opened.
  std::shared_ptr<AppServices> app;
  if (opt.headless) app = std::make_shared<FakeAppServices>();
  else app = std::make_shared<AppServices>();
#ifdef __EMSCRIPTEN__
  app->canQuit = false;
#endif
  app->online = !opt.offline;
  world->SetApp(app);

  // Nobody answers a headless run's dialogs without --answer: they stay open and are logged,
  // but the run goes on under them (set before the scene's first dialog can open).
  if (opt.headless && opt.answer.empty()) world->dialogs().SetNonBlocking(true);

  // Taps pick along the main camera's screen ray, the very view the renderer draws, so a tap
  // lands on what is under it.
  InstallPhysics(*world);
  InstallUi(*world);
  InstallFocus(*world);
  Focus& focus = FocusOf(*world);
  focus.aimWhen = CoursePlaying;
  focus.startIsBackWhen = InCourse;
  std::optional<int> assist = opt.aimAssist;
  focus.assistWhen = [assist](World& w) {
    return assist ? *assist != 0 : w.prefs().GetOrCreateInt("AimAssist", 1) != 0;
  };

  // The local stand-in ad networks, from --ads or the shipped settings; a bad file is refused
  // like a bad scene, before anything runs.
  adnet::AdSettings ads = adnet::DefaultAdSettings();
  std::string adsPath = opt.adsFile.empty() ? AssetStore::Get().Resolve("ads/networks.json") : opt.adsFile;
  if (!adsPath.empty() && !adnet::ReadAdSettings(adsPath, ads, error)) return nullptr;
  adnet::InstallLocalAdNetworks(*world, ads, opt.seed);

  if (!InstallSceneFiles(*world, error)) return nullptr;
  std::string start = opt.scene;
  if (start.empty()) {
    if (world->scenes().startScene().empty()) {
      error = "no start scene: give --scene NAME (no build list in scenes/build.json)";
      return nullptr;
    }
    start = world->scenes().startScene();
  }
  if (!opt.scene.empty() && (!IsValidSceneName(start) || FindSceneFile(start).empty())) {
    // A mistyped name is the likely cause: say which names there are.
    error = "no scene " + QuoteName(start) + "; the scenes are:";
    for (const auto& name : world->scenes().buildList()) error += " " + name;
    return nullptr;
  }
  // The start scene lays itself out for the screen it opens on.
  int w = 0, h = 0;
  DrawableSize(opt, w, h);
  world->input().screenSize = Vec2(float(w), float(h));
  world->input().pixelRatio = opt.pixelRatio;
  if (!world->scenes().LoadSceneNow(start, error)) return nullptr;
  return world;
}

const char* GameVersion() { return "0.1.0"; }

bool ParseSize(const std::string& text, int& width, int& height) {
  auto x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  auto whole = [](const char* first, const char* last, int& out) {
    auto [end, ec] = std::from_chars(first, last, out);
    return first != last && ec == std::errc() && end == last && out >= 1 && out <= 16384;
  };
  int w = 0, h = 0;
  if (!whole(text.data(), text.data() + x, w) || !whole(text.data() + x + 1, text.data() + text.size(), h))
    return false;
  width = w;
  height = h;
  return true;
}

void DrawableSize(const Options& opt, int& width, int& height) {
  const int w = opt.width > 0 ? opt.width : 1280, h = opt.height > 0 ? opt.height : 720;
  width = std::max(1, int(std::lround(double(w) * double(opt.pixelRatio))));
  height = std::max(1, int(std::lround(double(h) * double(opt.pixelRatio))));
}

bool PrepareRun(World& world, const Options& opt, std::string& error) {
  if (opt.autopilot) InstallAutopilot(world);
  if (!opt.replay.empty() && !InstallReplay(world, opt.replay, error)) return false;
  if (!opt.record.empty()) InstallRecorder(world, opt.record);
  std::vector<ScriptedPress> presses;
  for (const auto& p : opt.presses) {
    ScriptedPress sp;
    if (!ParsePress(p, sp, error)) return false;
    presses.push_back(sp);
  }
  InstallScriptedInput(world, std::move(presses), opt.answer);
  if (!opt.gamepadScript.empty()) {
    std::vector<PadEvent> events;
    if (!ReadGamepadScript(opt.gamepadScript, events, error)) return false;
    InstallGamepadScript(world, std::move(events));
  }
  // An ad or a dialog over the game holds its sound; the sound button's own listener pause
  // is a separate switch and stays as the player left it.
  world.onPausedChanged = [](bool paused) { AudioSystem::Suspend(paused); };
  return true;
}

}  // namespace sr
