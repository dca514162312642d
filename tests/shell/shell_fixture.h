// Shell template worlds built in code: the wallet, the sound manager, the menu with its
// three screens, and the gameplay flow with level templates, over the fake ad networks.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_fixture.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/ui/ui.h"
#include "shell/GameplayScript_Handler.h"
#include "shell/LevelGoal.h"
#include "shell/LevelModel_Handler.h"
#include "shell/MainMenuScriptHandler.h"
#include "shell/SelectionStoreHandler.h"
#include "shell/SoundManager.h"
#include "shell/StoreScriptHandler.h"
#include "shell/TimerScript.h"
#include "shell/register.h"

namespace sr::test {

// A memory store that counts single writes and batches, and can refuse batches.
class CountingPrefs : public MemoryPrefs {
 public:
  // Only integer writes are recorded here; floats go straight to the base store. A test's own
  // seeding counts too, so SetInt("TotalCoinsEarned", 1000) leaves one entry in singles before the
  // code under test has run.
  void SetInt(const std::string& key, int v) override {
    singles.push_back(key);
    MemoryPrefs::SetInt(key, v);
  }
  bool Commit(const PrefsBatch& batch) override {
    // A refusal returns before anything is recorded or stored, so a refused batch leaves no key
    // behind and no entry in commits.
    if (refuseCommits) return false;
    std::vector<std::string> keys;
    for (const auto& op : batch.ops()) keys.push_back(op.key);
    commits.push_back(keys);
    durable.push_back(batch.durable());
    return MemoryPrefs::Commit(batch);
  }
  std::vector<std::string> singles;
  std::vector<std::vector<std::string>> commits;
  std::vector<bool> durable;  // per commit: asked to survive a power cut
  bool refuseCommits = false;
};

// Holds the world together with the store that its components read and write. The store is shared
// with the world, so a test can seed keys before building a scene and read them back afterwards.
struct ShellWorld : AdsWorld {
  std::shared_ptr<CountingPrefs> store = std::make_shared<CountingPrefs>();

  // The store is installed before any scene object exists, so components that read preferences on
  // waking already see the test's values. Several worlds can be built in one process, so the
  // registrations run again for each.
  ShellWorld() {
    RegisterPlatformComponents();
    RegisterShellComponents();
    w.SetPrefs(store);
    w.scenes().SetBuildList({"shell_menu", "shell_gameplay"});
  }

  template <class T>
  T& Add(const std::string& name, GameObject* parent = nullptr) {
    // Each call makes a new object for the component and returns the component, not the object.
    return w.CreateObject(name, parent).AddComponent<T>();
  }
  Text& Label(const std::string& name, GameObject* parent = nullptr) { return Add<Text>(name, parent); }
  // Passing active = false is how the builders below defer start-up: components are added and
  // their fields filled while the object is off, and switching it on then lets them run with
  // complete data.
  GameObject& Obj(const std::string& name, GameObject* parent = nullptr, bool active = true) {
    GameObject& o = w.CreateObject(name, parent);
    o.SetActive(active);
    return o;
  }

  // Both tables are indexed from zero, by level and by product. They are filled before the object
  // is switched on, so the wallet never wakes with empty ones.
  StoreScriptHandler& Wallet(std::vector<int> rewards, std::vector<int> costs) {
    GameObject& o = Obj("wallet", nullptr, false);
    auto& s = o.AddComponent<StoreScriptHandler>();
    s.rewardPerLevels = std::move(rewards);
    s.costOfProduct = std::move(costs);
    o.SetActive(true);
    return s;
  }

  // One rendered frame of 1/fps seconds.
  void Frames(int n, float fps = 60.f) {
    for (int i = 0; i < n; ++i) w.Frame(1.f / fps);
  }
  // Adding 0.5 rounds to the nearest whole frame, so a product just under an integer does not lose
  // a frame. At 60 fps, 0.6 s gives 36 frames and 0.505 s (30.3) gives 30; less than half a frame
  // runs none.
  void Seconds(float s, float fps = 60.f) { Frames(int(s * fps + 0.5f), fps); }
};

// The menu scene: main menu, player selection (shop) and level selection.
struct Menu {
  // The world owns the objects behind these pointers, so a Menu must not be used after its
  // ShellWorld is gone. The pointers without an initialiser hold nothing usable until MakeMenu
  // assigns them.
  MainMenuScriptHandler* menu = nullptr;
  SelectionStoreHandler* shop = nullptr;
  GameObject *mainMenu, *selection, *levelSelection, *loading, *levels;
  GameObject *left, *right, *select, *buy, *price, *notEnough;
  Text *priceText, *mmCoins, *lsCoins, *ssCoins;
  // Indexed by number: players[n] is the shop's player n, and locks[n] is the overlay on the
  // button of level n.
  std::vector<GameObject*> players, locks;
};

// The last steps start the menu, so stored progress, coins and the wallet must be in place before
// this call. Setting "TotalLevelsUnlocked" to 1 first, for example, is what makes the menu hide
// locks 0 and 1.
inline Menu MakeMenu(ShellWorld& s, int levels = 3, int players = 3) {
  Menu m;
  m.mainMenu = &s.Obj("mainMenu");
  m.selection = &s.Obj("selection", nullptr, false);
  m.levelSelection = &s.Obj("levelSelection", nullptr, false);
  m.loading = &s.Obj("loading", nullptr, false);
  m.levels = &s.Obj("levels", m.levelSelection);
  for (int n = 0; n < levels; ++n) {
    GameObject& b = s.Obj("level" + std::to_string(n), m.levels);
    // Every lock starts visible, so a hidden one shows that the menu opened that level.
    m.locks.push_back(&s.Obj("lock", &b));
  }
  m.left = &s.Obj("left", m.selection);
  m.right = &s.Obj("right", m.selection);
  m.select = &s.Obj("select", m.selection);
  m.buy = &s.Obj("buy", m.selection);
  m.price = &s.Obj("price", m.selection);
  // Starts hidden, so finding it active after a purchase means that the purchase was refused.
  m.notEnough = &s.Obj("notEnough", m.selection, false);
  // A child of the price panel, so it disappears from the screen together with it.
  m.priceText = &s.Label("priceText", m.price);
  m.mmCoins = &s.Label("mmCoins", m.mainMenu);
  m.lsCoins = &s.Label("lsCoins", m.levelSelection);
  m.ssCoins = &s.Label("ssCoins", m.selection);
  for (int n = 0; n < players; ++n) {
    // Only player 0 starts visible, matching the shop's first selection. The players stand 3 units
    // apart on x, so player 2 is at x = 6.
    GameObject& p = s.Obj("player" + std::to_string(n), nullptr, n == 0);
    p.transform().SetLocalPosition({3.f * float(n), 0.f, 0.f});
    m.players.push_back(&p);
  }
  GameObject& o = s.Obj("menu", nullptr, false);
  m.menu = &o.AddComponent<MainMenuScriptHandler>();
  m.menu->loadingImage = m.loading;
  // At 60 fps this is 30 frames, so a test that needs the result of the loading routine has to run
  // longer than that after MakeMenu returns.
  m.menu->loadingDelayTime = 0.5f;
  m.menu->mainMenu = m.mainMenu;
  m.menu->levelSelection = m.levelSelection;
  m.menu->levelsParent = m.levels;
  m.menu->selectionScene = m.selection;
  m.menu->MMScene = m.mmCoins;
  m.menu->LS_Scene = m.lsCoins;
  m.menu->SScene = m.ssCoins;
  // The shop sits on the same inactive object as the menu, so both start together once all
  // references are set.
  m.shop = &o.AddComponent<SelectionStoreHandler>();
  for (auto* p : m.players) m.shop->objectSelected.emplace_back(p);
  m.shop->cameraLookingAtPlayer = &s.Obj("cameraRig");
  m.shop->leftButton = m.left;
  m.shop->rightButton = m.right;
  m.shop->selectPlayer = m.select;
  m.shop->buyPlayer = m.buy;
  m.shop->costOfPlayer = m.price;
  m.shop->notEnoughCoins = m.notEnough;
  m.shop->costOfPlayerText = m.priceText;
  o.SetActive(true);
  s.Frames(1);  // Start
  return m;
}

// The gameplay scene: the flow controller, its screens and `times.size()` level templates,
// each a root with a LevelModel_Handler, an inactive timer child and a goal child.
struct Gameplay {
  GameplayScript_Handler* flow = nullptr;
  GameObject *loading, *pause, *failed, *complete, *offer, *objective, *pauseButton;
  Image* ring;
  Text *timerText, *coins, *objText;
  std::vector<std::shared_ptr<Template>> templates;
  // Asks the flow on each call instead of keeping a pointer, so the answer follows the level that
  // is current at that moment.
  LevelModel_Handler* model() const { return flow->returnLevelModelHandler(); }
  TimerScript* timer() const { return model() ? model()->timerScript.get() : nullptr; }
  LevelGoal* goal() const {
    // Looks at direct children of the level root only, which is where LevelTemplate puts the goal.
    // The flow must already have a level, as there is no null check before the dereference.
    for (GameObject* c : flow->level()->transform().children())
      if (auto* g = c->GetComponent<LevelGoal>()) return g;
    return nullptr;
  }
};

// Without a model, the root carries no handler but the timer and goal children still exist. With a
// model and withTimer = false, the timer child exists too, but the model does not refer to it.
inline std::shared_ptr<Template> LevelTemplate(float seconds, bool withModel = true, bool withTimer = true) {
  auto t = std::make_shared<Template>();
  t->objects.push_back(std::make_unique<GameObject>(nullptr, "Level"));
  t->objects.push_back(std::make_unique<GameObject>(nullptr, "Timer"));
  t->objects.push_back(std::make_unique<GameObject>(nullptr, "Goal"));
  // These references stay valid because the vector holds pointers; the objects themselves do not
  // move.
  GameObject& root = *t->objects[0];
  GameObject& timer = *t->objects[1];
  GameObject& goal = *t->objects[2];
  timer.transform().SetParent(&root.transform(), false);
  goal.transform().SetParent(&root.transform(), false);
  // Switched off before the timer component is added, so the timer waits until something activates
  // it.
  timer.SetActive(false);
  auto& ts = timer.AddComponent<TimerScript>();
  goal.AddComponent<LevelGoal>();
  if (withModel) {
    auto& m = root.AddComponent<LevelModel_Handler>();
    m.primaryObjective = "Tap the goal";
    m.timeAloted = seconds;
    if (withTimer) m.timerScript = &ts;
  }
  return t;
}

// `selected` is stored under "SelectedLevel" before the scene starts; the flow's Start runs
// in the first frame and the loading screen is up for `loadingSeconds`.
inline Gameplay MakeGameplay(ShellWorld& s, std::vector<float> times = {60.f, 60.f, 60.f},
                             float loadingSeconds = 0.5f) {
  // Nothing below writes to the store, so a test that wants a particular level has to store its
  // key before calling.
  Gameplay g;
  g.loading = &s.Obj("loading", nullptr, false);
  g.pause = &s.Obj("pause", nullptr, false);
  g.failed = &s.Obj("failed", nullptr, false);
  g.complete = &s.Obj("complete", nullptr, false);
  g.offer = &s.Obj("offer", nullptr, false);
  g.objective = &s.Obj("objective", nullptr, false);
  g.pauseButton = &s.Obj("pauseButton");
  g.ring = &s.Add<Image>("ring", g.offer);
  g.ring->fillAmount = 0.f;
  g.timerText = &s.Label("timerText");
  g.coins = &s.Label("coins", g.complete);
  g.objText = &s.Label("objText", g.objective);
  // One template per entry, so the list sets both the number of levels and their times; {60, 30}
  // gives two levels.
  for (float t : times) g.templates.push_back(LevelTemplate(t));
  GameObject& o = s.Obj("flow", nullptr, false);
  g.flow = &o.AddComponent<GameplayScript_Handler>();
  g.flow->objDialoug = g.objective;
  g.flow->objText = g.objText;
  g.flow->gpButtons = {Ref<GameObject>(g.pauseButton)};
  g.flow->loadingScreen = g.loading;
  g.flow->loadingScreenDisplayTime = loadingSeconds;
  g.flow->pauseScreen = g.pause;
  g.flow->failedScreen = g.failed;
  g.flow->completeScreen = g.complete;
  // The flow and the returned struct share the same templates, so a change made through
  // g.templates reaches the flow's list as well.
  g.flow->Levels = g.templates;
  g.flow->totalCoinsEarned = g.coins;
  g.flow->timerText = g.timerText;
  g.flow->rewardedAd = g.offer;
  g.flow->spinnerImage = g.ring;
  g.flow->timeToBeAlotedAfterRewardedVideo = 20.f;
  g.flow->startPlayWithObjective = true;
  o.SetActive(true);
  s.Frames(1);  // Start: the level is created
  return g;
}

}  // namespace sr::test
