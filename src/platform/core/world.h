// The World: every live object, the clock, the frame, and the services components reach.
//
// Lifecycle contract (tested in tests/platform/core; DEVELOPING.md lists each line's tests):
//  - Creation: AddComponent / scene load / Instantiate run Awake at once when the object is
//    active in the hierarchy (otherwise at its first activation), then OnEnable if the component
//    is enabled. Scene loads and Instantiate run Awake for all new components first, then
//    OnEnable, in file order.
//  - Start runs once per component, just before its first FixedUpdate, Update or LateUpdate,
//    also when another component made it earlier in the same walk.
//  - One frame (Frame):
//      0. Start for components that have not had it yet
//      1. input: taps are picked (UI first, then the world) and delivered as OnTap
//      2. fixed steps while the accumulated scaled time allows (at most maxFixedSteps):
//           FixedUpdate of every component, physics step, then contacts
//           (OnTriggerEnter / OnCollisionEnter, to both objects), then routines whose
//           timed wait (WaitSeconds, counted on the step clock) is over
//      3. Update
//      4. routines waiting on the next frame resume
//      5. LateUpdate
//      6. deferred work: Destroy()ed objects leave (OnDisable, OnDestroy), a scene load runs
//         (or, its scene's files not arrived yet, waits for a later frame's end)
//  - Before all of it, every frame, paused or not: tickers (the ad networks deliver their
//    events), then overlays tick on the unscaled clock.
//  - Input goes down one stack, in this order: overlays (dialog, then ad screen, then rate
//    box), then the UI canvases, then the world's pick. While a dialog is open the back key
//    dismisses it and reaches nothing else.
//  - Pause(reason) is counted: while any reason holds, no game hook runs (no Start, fixed
//    steps, routines, Update or LateUpdate), scaled time stands still and taps that no
//    overlay takes are dropped. The time scale, which game code owns, is left alone. A pause
//    that begins during a frame holds from the next stage on. Deferred work (deletions, a
//    scene load an overlay's button asked for) still runs at the frame's end.
//  - Time scale 0 runs no fixed steps and no routine timers; Update goes on.
//  - A hook runs only while its component is enabled and its object active in the hierarchy.
//  - Deactivating an object calls OnDisable and ends the routines of its components.
//  - OnApplicationQuit runs for every component on Quit().
//  - Frame is not re-entrant: a Frame or Advance asked for inside a frame is refused with a
//    logged error.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/overlay.h"
#include "platform/core/random.h"
#include "platform/services/app.h"
#include "platform/services/prefs.h"

namespace sr {

class World;
class Dialogs;
class Toasts;
class RateBox;
class Analytics;
namespace adnet {
class AdNetworks;
class GameAdNetworks;
}  // namespace adnet

// Scene time. Scaled times follow timeScale; all are in seconds.
struct Time {
  float fixedDeltaTime = 0.02f;  // project setting, seconds per physics step
  float timeScale = 1.f;         // 0 stops fixed steps and routine timers
  int maxFixedSteps = 8;         // per frame, so a stall cannot spiral
  float deltaTime = 0.f;         // scaled, of the current frame
  float unscaledDeltaTime = 0.f;
  double time = 0.0;  // scaled seconds since the world started
  double unscaledTime = 0.0;
  uint64_t frameCount = 0;
  uint64_t fixedStepCount = 0;  // physics steps run
  // Integer clock behind the floats so that long runs do not drift.
  int64_t scaledMicros = 0;
  // The routine clock: scaled time counted in whole physics steps. Timed waits resume on
  // step boundaries, so a replay behaves the same at any frame rate.
  int64_t stepMicros = 0;
  int64_t accumulatorMicros = 0;
};

// A template: objects kept outside the world, copied in by Instantiate.
class Template : public Asset {
 public:
  std::vector<std::unique_ptr<GameObject>> objects;  // objects[0] is the root
  GameObject* root() const { return objects.empty() ? nullptr : objects[0].get(); }
};

// Input facts of the current frame.
struct Input {
  bool backPressed = false;             // Escape / Android back, this frame only
  bool backHeld = false;                // the back key is down (pressed this frame or earlier)
  std::vector<Vec2> taps;               // normalised screen points (0..1, y down), this frame
  std::vector<GameObject*> directTaps;  // test helper and replays by object
  Vec2 screenSize{1280.f, 720.f};       // pixels
  float pixelRatio = 1.f;               // pixels per point: how large a pixel is to a finger
  // Horizontal drags let go this frame, as travel from press to release (normalised screen
  // units, x right); none while an overlay that takes taps is up or the world is paused.
  std::vector<Vec2> swipes;
};

// Something that can take a tap at a screen point before the world does (UI canvases).
class TapHandler {
 public:
  virtual ~TapHandler() = default;
  // True when the tap was taken (it then reaches nothing behind).
  virtual bool HandleTap(World& world, Vec2 normalizedPoint) = 0;
};

// The physics backend as the World drives it; implemented in platform/physics.
class PhysicsBackend {
 public:
  virtual ~PhysicsBackend() = default;
  virtual void Step(World& world, float dt) = 0;  // step and deliver contacts
  // First tappable object along the ray from the active camera through the point, or null.
  virtual GameObject* Pick(World& world, Vec2 normalizedPoint) = 0;
  virtual void OnObjectRemoved(GameObject& obj) = 0;
  virtual void OnObjectActiveChanged(GameObject& obj) = 0;
  // The destroy queue is about to be carried out (the end of a frame). A backend that drops
  // queued objects early drops them here too, in the same order, so the order bodies leave in
  // is the same whichever way they go.
  virtual void OnDestroyQueueFlush(World&) {}
  virtual uint64_t StateHash() const = 0;
  virtual Vec3 gravity() const = 0;
  virtual void SetGravity(Vec3 g) = 0;
};

class SceneManager;

// What game code reaches of the scenes (GameContext::scenes()): deferred loads by name or
// build index, the active scene and the build list, read only. The loader, the checker, the
// build list's and start scene's setters and the load at once are the loop's (SceneManager).
class GameScenes {
 public:
  GameScenes(const GameScenes&) = delete;
  GameScenes& operator=(const GameScenes&) = delete;

  // Deferred to the end of the frame; the last request of a frame wins.
  void LoadScene(const std::string& name);
  void LoadScene(int buildIndex);
  const std::string& activeSceneName() const;
  int activeSceneIndex() const;
  const std::vector<std::string>& buildList() const;
  // -1 for a scene not in the build list.
  int BuildIndexOf(const std::string& name) const;
  // A deferred load is asked for and not yet done (it may be waiting for its scene's files).
  bool loadPending() const;
  // Why the last load that failed failed (kept after later loads succeed).
  const std::string& lastError() const;

 private:
  // Only a SceneManager is one.
  friend class SceneManager;
  GameScenes() = default;
  ~GameScenes() = default;
  SceneManager& self();
  const SceneManager& self() const;
};

// Build list and deferred scene loads: the loop's side.
class SceneManager : public GameScenes {
 public:
  // Loads the scene's objects into the world; false with a message on failure.
  using Loader = std::function<bool(World&, const std::string& sceneName, std::string& error)>;

  // Tells whether a scene would load, without touching the world; false with a message.
  using Checker = std::function<bool(const std::string& sceneName, std::string& error)>;

  explicit SceneManager(World& w) : world_(w) {}
  void SetBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
  const std::vector<std::string>& buildList() const { return buildList_; }
  // The scene the game opens with when none is asked for; need not be build index 0.
  void SetStartScene(std::string name) { start_ = std::move(name); }
  const std::string& startScene() const { return start_; }
  int BuildIndexOf(const std::string& name) const;
  void SetLoader(Loader l) { loader_ = std::move(l); }
  // With a checker, a scene that would not load leaves the current scene as it is.
  void SetChecker(Checker c) { checker_ = std::move(c); }
  // Tells whether a scene's files are here yet (a page fetches most of its data after the
  // menu is up); false with no message.
  using Arrived = std::function<bool(const std::string& sceneName)>;
  // A deferred load of a scene that has not arrived stays pending, the current scene going on,
  // until it has; LoadSceneNow does not wait.
  void SetArrived(Arrived a) { arrived_ = std::move(a); }

  // Deferred to the end of the frame; the last request of a frame wins.
  void LoadScene(const std::string& name);
  void LoadScene(int buildIndex);
  // At once (start-up, tests). False with error when the scene cannot be loaded; the caller
  // reports it (a deferred load that fails is logged instead, as nobody waits for it).
  bool LoadSceneNow(const std::string& name, std::string& error);
  const std::string& activeSceneName() const { return active_; }
  int activeSceneIndex() const { return BuildIndexOf(active_); }
  bool loadPending() const { return !pending_.empty(); }
  // The pending load waits for its scene's files to arrive.
  bool waiting() const { return waiting_; }
  const std::string& lastError() const { return lastError_; }
  int loadCount() const { return loadCount_; }

 private:
  friend class World;
  void RunPending();
  // LoadSceneNow; `refused` tells a scene its check turned away (the current one stays) from
  // one that failed after the current scene was cleared.
  bool Load(const std::string& name, std::string& error, bool& refused);
  World& world_;
  Loader loader_;
  Checker checker_;
  Arrived arrived_;
  bool waiting_ = false;
  std::vector<std::string> buildList_;
  std::string start_;
  std::string active_;
  std::string pending_;
  std::string lastError_;
  int loadCount_ = 0;
};

// What a component reaches of its world (Component::world(), GameObject::world()): the clock
// (read only but for the time scale), input, random numbers, scenes, making, finding and
// destroying objects, pause and the services. The loop's side (Frame, Advance, Step, the clock's
// counters, taps queued from outside, the Set* of physics and the services, the notifications
// objects send) is World's alone, and game code is never handed a World: the build holds both
// (tests/boundary).
class GameContext {
 public:
  GameContext(const GameContext&) = delete;
  GameContext& operator=(const GameContext&) = delete;

  // --- clock, input, random numbers, scenes
  const Time& time() const;
  // The one part of the clock game code sets; the counters and the step are the loop's.
  void SetTimeScale(float scale);
  const Input& input() const;
  Random& random();
  GameScenes& scenes();

  // --- objects (see World for the rules: Destroy is deferred to the frame's end)
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  GameObject* Instantiate(const Template& t, Vec3 position, Quat rotation, GameObject* parent = nullptr);
  GameObject* Instantiate(const Template& t);
  void Destroy(GameObject& obj);
  void Destroy(Component& c);
  void DontDestroyOnLoad(GameObject& obj);
  GameObject* Find(std::string_view name) const;
  template <class T>
  T* FindComponent() const;
  template <class T>
  std::vector<T*> FindComponents() const;

  // --- pause (counted by reason), quitting, tickers that run paused or not
  void Pause(const std::string& reason);
  void Resume(const std::string& reason);
  bool paused() const;
  const std::vector<std::string>& pauseReasons() const;
  void Quit();
  int AddTicker(std::function<void(GameContext&, float)> tick);
  void RemoveTicker(int id);

  // --- physics: none in a world that runs without it (gravity then reads empty and a set is
  // dropped).
  std::optional<Vec3> gravity() const;
  void SetGravity(Vec3 g);

  // --- services
  Prefs& prefs();
  AppServices& app();
  Dialogs& dialogs();
  Toasts& toasts();
  Analytics& analytics();
  RateBox* rateBox() const;
  // The world's rate box, made for the store id when there is none yet (the ads manager makes
  // it from its resource); one already there is kept as it is.
  RateBox& MakeRateBox(const std::string& storeId);
  // Finding networks and hearing their events; installing them and their clock are the loop's.
  adnet::GameAdNetworks* adNetworks() const;

 private:
  // Only a World is one.
  friend class World;
  GameContext() = default;
  ~GameContext() = default;
  World& self();
  const World& self() const;
};

class World : public GameContext {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- objects
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Deep copy of a template's objects and components; references inside the template point
  // into the copy. The copy's root gets the given world pose and parent.
  GameObject* Instantiate(const Template& t, Vec3 position, Quat rotation, GameObject* parent = nullptr);
  GameObject* Instantiate(const Template& t);
  // Takes in an object built outside any world (a scene file's build, once it is all good):
  // it joins as if made here now, its components as if added now, so inside a batch they wake
  // with the batch's end.
  GameObject& AdoptObject(std::unique_ptr<GameObject> staged);
  // Deferred to the end of the frame; the object and its children go.
  void Destroy(GameObject& obj);
  // Deferred deletion of one component.
  void Destroy(Component& c);
  // Objects whose Destroy() is waiting for the end of the frame. Physics drops their bodies
  // from the next step on: how many steps a frame holds must not decide what they still hit.
  const std::vector<GameObject*>& destroyQueue() const { return pendingDestroy_; }
  // Whether the object or one of its parents is in that queue.
  bool DestroyQueued(const GameObject& obj) const;
  void DontDestroyOnLoad(GameObject& obj);
  GameObject* Find(std::string_view name) const;
  // Live objects in creation order (destroyed ones until the end of the frame).
  const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }
  size_t objectCount() const { return objects_.size(); }
  template <class T>
  T* FindComponent() const {
    for (auto& o : objects_)
      if (!o->destroyed_)
        if (auto* c = o->GetComponent<T>()) return c;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindComponents() const {
    std::vector<T*> out;
    for (auto& o : objects_)
      if (!o->destroyed_)
        for (auto& c : o->components_)
          if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
    return out;
  }

  // --- running
  // One rendered frame of `realSeconds` unscaled time.
  void Frame(float realSeconds);
  // Frames of 1/headlessFps until `seconds` of unscaled time have passed.
  void Advance(float seconds);
  // Exactly one fixed step (tests): FixedUpdate, physics, contacts.
  void Step();
  // Delivers OnTap to the object's enabled components at the next frame's input stage.
  void Tap(GameObject& obj) { input_.directTaps.push_back(&obj); }
  void TapScreen(Vec2 normalizedPoint) { input_.taps.push_back(normalizedPoint); }
  void PressBack() { backQueued_ = true; }
  // A horizontal drag (touch or mouse) let go, seen by the next frame as input().swipes.
  void SwipeScreen(Vec2 travel) { swipeQueue_.push_back(travel); }
  // The back key's held state (the window reports key down and up; PressBack alone holds it
  // for one frame).
  void SetBackHeld(bool held) { backHeldKey_ = held; }
  void Quit();
  float headlessFps = 60.f;

  // --- begin/end of a bulk creation (scene loads): Awake for all, then OnEnable for all.
  void BeginBatch();
  void EndBatch();

  // --- facilities
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  const Input& input() const { return input_; }
  Random& random() { return random_; }
  SceneManager& scenes() { return scenes_; }
  // --- services: owned by the world, destroyed with it; tests inject fakes the same way.
  Prefs& prefs() { return *prefs_; }
  void SetPrefs(std::shared_ptr<Prefs> p) { prefs_ = std::move(p); }
  AppServices& app() { return *app_; }
  void SetApp(std::shared_ptr<AppServices> a) { app_ = std::move(a); }
  // An in-game dialog overlay of this world unless another was set.
  Dialogs& dialogs();
  void SetDialogs(std::shared_ptr<Dialogs> d);
  // The short notices at the foot of the screen (platform/core/toast.h).
  Toasts& toasts();
  // In-memory recorder unless another was set.
  Analytics& analytics();
  void SetAnalytics(std::shared_ptr<Analytics> a);
  // Null until one is made (the ads manager makes it from its resource).
  RateBox* rateBox() const { return rateBox_.get(); }
  void SetRateBox(std::shared_ptr<RateBox> r);
  // Null when the world has no ad networks (tests, --offline makes no difference here).
  adnet::AdNetworks* adNetworks() const { return adNetworks_.get(); }
  // Defined with the ad networks (platform/adnet/adnet.cpp), which see both of their faces.
  void SetAdNetworks(std::shared_ptr<adnet::AdNetworks> n);
  // Per-world state of a platform module (the UI system, the run report): made on first
  // use, destroyed with the world. T needs a constructor taking World&.
  template <class T>
  T& Extension() {
    auto& slot = extensions_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>(*this);
    return *static_cast<T*>(slot.get());
  }
  template <class T>
  T* FindExtension() const {
    auto it = extensions_.find(std::type_index(typeid(T)));
    return it == extensions_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  template <class T>
  void ResetExtension() {
    extensions_.erase(std::type_index(typeid(T)));
  }

  // --- overlays: drawn last and asked first for input (see the frame order above).
  void AddOverlay(Overlay* o);
  void RemoveOverlay(Overlay* o);
  // Lowest layer first (draw order); input walks it backwards.
  const std::vector<Overlay*>& overlays() const { return overlays_; }
  // Called every frame with the unscaled seconds, paused or not, before overlays tick.
  int AddTicker(std::function<void(World&, float)> tick);
  void RemoveTicker(int id);

  // --- pause: counted by reason ("ad", "dialog", "window"); each Pause needs its Resume.
  void Pause(const std::string& reason);
  void Resume(const std::string& reason);
  bool paused() const { return !pauseReasons_.empty(); }
  const std::vector<std::string>& pauseReasons() const { return pauseReasons_; }
  // Told when the world goes from running to paused (true) and back (false): the app
  // pauses the sound output with it.
  std::function<void(bool)> onPausedChanged;
  PhysicsBackend* physics() const { return physics_.get(); }
  void SetPhysics(std::unique_ptr<PhysicsBackend> p);
  // UI canvases and other tap takers, asked in order before the world is picked.
  void AddTapHandler(TapHandler* h) { tapHandlers_.push_back(h); }
  void RemoveTapHandler(TapHandler* h);
  // Called once per fixed step after contacts (replay recorder, autopilot).
  std::function<void(World&)> onFixedStep;
  // Called at the start of each frame's input stage (autopilot).
  std::function<void(World&)> onInput;
  // Called before each fixed step; taps it queues are delivered at once, before that step's
  // FixedUpdate. Replays use it so that a tap lands on the same step at any frame rate.
  std::function<void(World&)> onBeforeFixedStep;
  // Sees every screen tap as it is delivered (the recorder): fixedStepCount tells the step.
  std::function<void(World&, Vec2)> onTapPoint;

  // A hash of the world's state (transforms, active flags, physics) for determinism tests.
  // Objects kept across scene loads (the long-lived managers) are left out: they belong to
  // the process, not to the course being played, and must not change a course's hash.
  uint64_t StateHash() const;

  // Removes every object not kept across loads (scene unload).
  void ClearScene();
  // The scene loader's: room in the destroy queue and the walks' lists for about `objects` objects (a loaded
  // scene's count), so that deleting and switching whole subtrees during play reuses storage.
  void ReserveForPlay(size_t objects);

 private:
  // What objects and components tell their world; only they may.
  friend class GameObject;
  friend class Component;
  void NotifyCreated(GameObject& obj);
  void NotifyComponentAdded(Component& c);
  void NotifyActiveChanged(GameObject& obj, bool nowActive);
  void NotifyEnabledChanged(Component& c, bool nowEnabled);
  void ScheduleRoutine(Component& owner, std::string name, Routine r);
  void StopRoutines(Component& owner, std::string_view name, bool all);
  bool HasRoutine(const Component& owner, std::string_view name) const;
  // Lists for walks that may nest (activating a subtree), kept for reuse; hand each back empty or not.
  std::vector<GameObject*> TakeObjectList();
  void GiveObjectList(std::vector<GameObject*>&& list);

  struct RunningRoutine {
    Component* owner;
    std::string name;
    Routine routine;
    bool dead = false;
  };
  void FixedStepInternal();
  void TickServices(float realSeconds);
  void FinishFrame();
  void ProcessInput();
  void ProcessTaps();
  void DeliverTap(GameObject& obj);
  void StartPass();
  void ResumeRoutines(bool timers);
  void SweepRoutines();
  void ArmRoutine(RunningRoutine& r);
  void MarkAwoken(Component& c);
  void FlushDestroyed();
  void DeliverEnable(GameObject& obj, bool on);
  // `list`: the walk of fixed steps (0), of Update (1) or of LateUpdate (2), or -1 for a walk
  // of everything live.
  template <class F>
  void ForEachLive(F&& f, int list, bool startFirst = true);
  void ListLive();
  // Waiting to be destroyed (its object, a parent of it, or itself queued): it gets no more
  // fixed steps. Whether a frame ends, and the queue is flushed, between the step that
  // destroyed it and the next one depends on the frame rate.
  bool Doomed(const Component& c) const;

  std::vector<std::shared_ptr<GameObject>> objects_;
  // The objects each walk over live components visits, in the order of objects_, while nothing
  // has been made, woken, put to sleep or destroyed and no component added since they were
  // listed: live objects with a component whose hook is not known to be empty. Most of a
  // course waits inactive for its room, and most components (meshes, colliders, sounds) have
  // no per-frame hook; a walk would otherwise pass all of them three times a frame.
  static constexpr int kLiveLists = 3;
  std::vector<GameObject*> live_[kLiveLists];
  bool liveStale_ = true;
  bool liveTrim_ = false;  // a hook found empty since: the lists hold more than they need
  int liveWalks_ = 0;      // walks going on over the lists (a hook may start another)
  std::vector<RunningRoutine> routines_;
  std::vector<GameObject*> pendingDestroy_;
  bool destroyedInList_ = false;  // objects_ holds destroyed objects to drop
  std::vector<Component*> pendingComponentDestroy_;
  // FlushDestroyed's lists, kept so that the end of a frame that deletes things reuses them.
  std::vector<GameObject*> destroyFlushScratch_, subtreeScratch_;
  std::vector<Component*> componentFlushScratch_;
  std::vector<std::vector<GameObject*>> spareObjectLists_;
  std::vector<TapHandler*> tapHandlers_;
  std::shared_ptr<Prefs> prefs_;
  std::shared_ptr<AppServices> app_;
  std::shared_ptr<Dialogs> dialogs_;
  std::shared_ptr<Toasts> toasts_;
  std::shared_ptr<Analytics> analytics_;
  std::shared_ptr<RateBox> rateBox_;
  std::shared_ptr<adnet::AdNetworks> adNetworks_;
  // The same set, as game code sees it (GameContext::adNetworks); set with it.
  friend class GameContext;
  adnet::GameAdNetworks* gameAdNetworks_ = nullptr;
  std::unordered_map<std::type_index, std::shared_ptr<void>> extensions_;
  std::vector<Overlay*> overlays_;
  std::vector<Overlay*> overlayTickList_;  // TickServices' copy of overlays_, storage kept
  // ProcessTaps' lists: the taps being delivered and its copy of overlays_, storage kept.
  std::vector<Vec2> tapScratch_;
  std::vector<GameObject*> directTapScratch_;
  std::vector<Overlay*> overlayTapList_;
  std::vector<std::pair<int, std::function<void(World&, float)>>> tickers_;
  int nextTicker_ = 1;
  std::vector<std::string> pauseReasons_;
  bool backHeldKey_ = false;
  std::unique_ptr<PhysicsBackend> physics_;
  Time time_;
  Input input_;
  Random random_;
  SceneManager scenes_{*this};
  uint64_t nextId_ = 1;
  int batchDepth_ = 0;
  // Made afresh by every copy of a template: from the kept blocks, like the copy itself.
  using ComponentList = std::vector<Component*, blocks::Allocator<Component*>>;
  ComponentList batchAwake_;
  std::vector<Component*> pendingStart_;  // awoken, Start not yet run
  bool backQueued_ = false;
  std::vector<Vec2> swipeQueue_;
  int resumeDepth_ = 0;
  bool inFrame_ = false;
};

// GameContext's calls are World's own, inline.
inline World& GameContext::self() { return static_cast<World&>(*this); }
inline const World& GameContext::self() const { return static_cast<const World&>(*this); }
inline const Time& GameContext::time() const { return self().time(); }
inline void GameContext::SetTimeScale(float scale) { self().time().timeScale = scale; }
inline const Input& GameContext::input() const { return self().input(); }
inline Random& GameContext::random() { return self().random(); }
inline GameScenes& GameContext::scenes() { return self().scenes(); }
inline GameObject& GameContext::CreateObject(std::string name, GameObject* parent) {
  return self().CreateObject(std::move(name), parent);
}
inline GameObject* GameContext::Instantiate(const Template& t, Vec3 position, Quat rotation, GameObject* parent) {
  return self().Instantiate(t, position, rotation, parent);
}
inline GameObject* GameContext::Instantiate(const Template& t) { return self().Instantiate(t); }
inline void GameContext::Destroy(GameObject& obj) { self().Destroy(obj); }
inline void GameContext::Destroy(Component& c) { self().Destroy(c); }
inline void GameContext::DontDestroyOnLoad(GameObject& obj) { self().DontDestroyOnLoad(obj); }
inline GameObject* GameContext::Find(std::string_view name) const { return self().Find(name); }
template <class T>
T* GameContext::FindComponent() const {
  return self().template FindComponent<T>();
}
template <class T>
std::vector<T*> GameContext::FindComponents() const {
  return self().template FindComponents<T>();
}
inline void GameContext::Pause(const std::string& reason) { self().Pause(reason); }
inline void GameContext::Resume(const std::string& reason) { self().Resume(reason); }
inline bool GameContext::paused() const { return self().paused(); }
inline const std::vector<std::string>& GameContext::pauseReasons() const { return self().pauseReasons(); }
inline void GameContext::Quit() { self().Quit(); }
inline int GameContext::AddTicker(std::function<void(GameContext&, float)> tick) {
  return self().AddTicker(std::move(tick));
}
inline void GameContext::RemoveTicker(int id) { self().RemoveTicker(id); }
inline std::optional<Vec3> GameContext::gravity() const {
  if (PhysicsBackend* p = self().physics()) return p->gravity();
  return std::nullopt;
}
inline void GameContext::SetGravity(Vec3 g) {
  if (PhysicsBackend* p = self().physics()) p->SetGravity(g);
}
inline Prefs& GameContext::prefs() { return self().prefs(); }
inline AppServices& GameContext::app() { return self().app(); }
inline Dialogs& GameContext::dialogs() { return self().dialogs(); }
inline Toasts& GameContext::toasts() { return self().toasts(); }
inline Analytics& GameContext::analytics() { return self().analytics(); }
inline RateBox* GameContext::rateBox() const { return self().rateBox(); }
inline adnet::GameAdNetworks* GameContext::adNetworks() const { return self().gameAdNetworks_; }

// GameScenes' calls are SceneManager's own, inline.
inline SceneManager& GameScenes::self() { return static_cast<SceneManager&>(*this); }
inline const SceneManager& GameScenes::self() const { return static_cast<const SceneManager&>(*this); }
inline void GameScenes::LoadScene(const std::string& name) { self().LoadScene(name); }
inline void GameScenes::LoadScene(int buildIndex) { self().LoadScene(buildIndex); }
inline const std::string& GameScenes::activeSceneName() const { return self().activeSceneName(); }
inline int GameScenes::activeSceneIndex() const { return self().activeSceneIndex(); }
inline const std::vector<std::string>& GameScenes::buildList() const { return self().buildList(); }
inline int GameScenes::BuildIndexOf(const std::string& name) const { return self().BuildIndexOf(name); }
inline bool GameScenes::loadPending() const { return self().loadPending(); }
inline const std::string& GameScenes::lastError() const { return self().lastError(); }

}  // namespace sr
