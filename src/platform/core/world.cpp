#include "platform/core/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/core/backend/field_codec.h"
#include "platform/services/quote.h"
#include "platform/core/registry.h"
#include "platform/services/analytics.h"
#include "platform/core/dialog.h"
#include "platform/services/log.h"
#include "platform/core/ratebox.h"
#include "platform/core/toast.h"

namespace sr {

namespace {
int64_t Micros(double seconds) { return int64_t(std::llround(seconds * 1e6)); }
}  // namespace

World::World() : prefs_(std::make_shared<MemoryPrefs>()), app_(std::make_shared<FakeAppServices>()) {}

World::~World() {
  // Routine frames hold pointers to their components: end them before the objects go.
  for (auto& r : routines_) r.routine.reset();
  routines_.clear();
  for (auto& o : objects_) o->destroyed_ = true;
  objects_.clear();
  physics_.reset();
}

void World::SetPhysics(std::unique_ptr<PhysicsBackend> p) { physics_ = std::move(p); }

// ---------------------------------------------------------------- objects

GameObject& World::CreateObject(std::string name, GameObject* parent) {
  auto obj = GameObject::Make(this, std::move(name));
  obj->id_ = nextId_++;
  GameObject& ref = *obj;
  objects_.push_back(std::move(obj));
  liveStale_ = true;
  if (parent) ref.transform_.SetParent(&parent->transform_, false);
  return ref;
}

GameObject& World::AdoptObject(std::unique_ptr<GameObject> staged) {
  std::shared_ptr<GameObject> obj(std::move(staged));
  obj->world_ = this;
  obj->id_ = nextId_++;
  GameObject& ref = *obj;
  objects_.push_back(std::move(obj));
  liveStale_ = true;
  // Index loop: a hook run here (outside a batch) may add a component to the object.
  for (size_t i = 0; i < ref.components_.size(); ++i) NotifyComponentAdded(*ref.components_[i]);
  return ref;
}

void World::NotifyCreated(GameObject&) {}

void World::MarkAwoken(Component& c) {
  c.awoken_ = true;
  pendingStart_.push_back(&c);
}

void World::BeginBatch() { ++batchDepth_; }

void World::EndBatch() {
  if (batchDepth_ == 0 || --batchDepth_ > 0) return;
  ComponentList list;
  list.swap(batchAwake_);
  // Awake for all first, then OnEnable, so that OnEnable may use what other Awakes set up.
  for (Component* c : list)
    if (!c->destroyed_ && c->owner_->activeInHierarchy() && !c->awoken_) {
      MarkAwoken(*c);
      c->Awake();
    }
  for (Component* c : list)
    if (c->awoken_ && c->isActiveAndEnabled() && !c->enabledCalled_) {
      c->enabledCalled_ = true;
      c->OnEnable();
    }
}

void World::NotifyComponentAdded(Component& c) {
  liveStale_ = true;
  if (batchDepth_ > 0) {
    batchAwake_.push_back(&c);
    return;
  }
  // Awake waits for the object's first activation.
  if (!c.owner_->activeInHierarchy()) return;
  MarkAwoken(c);
  c.Awake();
  if (c.isActiveAndEnabled() && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    c.OnEnable();
  }
}

void World::NotifyActiveChanged(GameObject& obj, bool nowActive) {
  liveStale_ = true;
  // Index loop: a hook may add a component to this object.
  for (size_t i = 0; i < obj.components_.size(); ++i) {
    Component* c = obj.components_[i].get();
    if (c->destroyed_) continue;
    if (nowActive) {
      if (!c->awoken_) {
        if (batchDepth_ > 0) continue;  // EndBatch will wake it
        MarkAwoken(*c);
        c->Awake();
      }
      if (c->enabled_ && !c->enabledCalled_ && obj.activeInHierarchy_) {
        c->enabledCalled_ = true;
        c->OnEnable();
      }
    } else {
      StopRoutines(*c, {}, true);
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
      }
    }
  }
  if (physics_) physics_->OnObjectActiveChanged(obj);
}

void World::NotifyEnabledChanged(Component& c, bool nowEnabled) {
  if (!c.awoken_ || c.destroyed_) return;
  if (nowEnabled) {
    if (c.owner_->activeInHierarchy() && !c.enabledCalled_) {
      c.enabledCalled_ = true;
      c.OnEnable();
    }
  } else if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    c.OnDisable();
  }
}

GameObject* World::Instantiate(const Template& t) {
  GameObject* root = t.root();
  if (!root) return nullptr;
  return Instantiate(t, root->transform().localPosition(), root->transform().localRotation(), nullptr);
}

GameObject* World::Instantiate(const Template& t, Vec3 position, Quat rotation, GameObject* parent) {
  if (t.objects.empty()) return nullptr;
  // The copy's own tables come from the kept blocks, as its objects and components do.
  using ObjectMap =
      std::unordered_map<const GameObject*, GameObject*, std::hash<const GameObject*>, std::equal_to<const GameObject*>,
                         blocks::Allocator<std::pair<const GameObject* const, GameObject*>>>;
  ObjectMap map;
  BeginBatch();
  // Objects first, inactive-by-flag as in the template, so no hook runs before the copy is whole.
  for (auto& src : t.objects) {
    auto obj = GameObject::Make(this, src->name_);
    obj->id_ = nextId_++;
    obj->tag_ = src->tag_;
    obj->sceneId_ = src->sceneId_;
    obj->layer_ = src->layer_;
    obj->activeSelf_ = src->activeSelf_;
    obj->activeInHierarchy_ = src->activeSelf_;
    obj->transform_.localPos_ = src->transform_.localPos_;
    obj->transform_.localRot_ = src->transform_.localRot_;
    obj->transform_.localScale_ = src->transform_.localScale_;
    map[src.get()] = obj.get();
    objects_.push_back(std::move(obj));
  }
  liveStale_ = true;
  for (auto& src : t.objects) {
    GameObject* dst = map[src.get()];
    GameObject* sp = src->transform_.parentObj_;
    if (sp && map.count(sp)) dst->transform_.SetParent(&map[sp]->transform_, false);
  }
  GameObject* root = map[t.objects[0].get()];
  if (parent) root->transform_.SetParent(&parent->transform_, false);
  root->transform_.SetPosition(position);
  root->transform_.SetRotation(rotation);
  // Active-in-hierarchy from the copied flags, top-down.
  for (auto& src : t.objects) {
    GameObject* dst = map[src.get()];
    GameObject* p = dst->transform_.parentObj_;
    dst->activeInHierarchy_ = dst->activeSelf_ && (p ? p->activeInHierarchy_ : true);
  }
  // Components: a fresh component of the same kind, fields copied, references into the
  // template redirected to the copy.
  std::vector<std::pair<Component*, Component*>, blocks::Allocator<std::pair<Component*, Component*>>> made;
  for (auto& src : t.objects) {
    GameObject* dst = map[src.get()];
    for (auto& sc : src->components_) {
      const ComponentKind* kind = sc->kind_;
      if (!kind) {
        Log::Warn("Instantiate: component of " + QuoteName(src->name_) + " has no registered kind; not copied");
        continue;
      }
      auto nc = kind->create();
      nc->enabled_ = sc->enabled_;
      Component* ncp = dst->AttachComponent(std::move(nc));
      made.emplace_back(sc.get(), ncp);
    }
  }
  auto mapComponent = [&](Component* c) -> Component* {
    if (!c) return nullptr;
    auto it = map.find(c->owner_);
    if (it == map.end()) return c;
    auto& list = c->owner_->components_;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].get() == c) {
        // Components not copied (no kind) shift indices: match by kind and order instead.
        size_t nth = 0;
        for (size_t j = 0; j < i; ++j)
          if (list[j]->kind_ == c->kind_) ++nth;
        for (auto& nc : it->second->components_)
          if (nc->kind_ == c->kind_ && nth-- == 0) return nc.get();
      }
    return nullptr;
  };
  struct Copier : FieldCopier {
    const ObjectMap& objects;
    std::function<Component*(Component*)> components;
    Copier(const ObjectMap& o, std::function<Component*(Component*)> c) : objects(o), components(std::move(c)) {}
    GameObject* MapObject(GameObject* o) const override {
      auto it = o ? objects.find(o) : objects.end();
      return it != objects.end() ? it->second : o;
    }
    Component* MapComponent(Component* c) const override { return components(c); }
  } copier(map, mapComponent);
  for (auto& [sc, dc] : made)
    for (const FieldInfo& f : sc->kind_->fields) CopyField(f, f.at(*dc), f.at(*sc), copier);
  EndBatch();
  return root;
}

void World::Destroy(GameObject& obj) {
  if (obj.world_ != this || obj.destroyed_ || obj.destroyQueued_) return;
  obj.destroyQueued_ = true;
  pendingDestroy_.push_back(&obj);
}

bool World::DestroyQueued(const GameObject& obj) const {
  if (pendingDestroy_.empty()) return false;
  for (const GameObject* o = &obj; o; o = o->transform_.parentObj_)
    if (o->destroyQueued_) return true;
  return false;
}

bool World::Doomed(const Component& c) const {
  if (!pendingComponentDestroy_.empty() &&
      std::find(pendingComponentDestroy_.begin(), pendingComponentDestroy_.end(), &c) != pendingComponentDestroy_.end())
    return true;
  return DestroyQueued(*c.owner_);
}

void World::Destroy(Component& c) {
  if (std::find(pendingComponentDestroy_.begin(), pendingComponentDestroy_.end(), &c) == pendingComponentDestroy_.end())
    pendingComponentDestroy_.push_back(&c);
}

void World::DontDestroyOnLoad(GameObject& obj) {
  // Only a root can be kept; a kept child would lose its parent.
  GameObject* root = &obj;
  while (root->transform_.parentObj_) root = root->transform_.parentObj_;
  root->kept_ = true;
}

GameObject* World::Find(std::string_view name) const {
  for (auto& o : objects_)
    if (!o->destroyed_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
  return nullptr;
}

namespace {
void CollectSubtree(GameObject* o, std::vector<GameObject*>& out) {
  out.push_back(o);
  for (GameObject* c : o->transform().children()) CollectSubtree(c, out);
}
}  // namespace

void World::FlushDestroyed() {
  if (!pendingComponentDestroy_.empty()) {
    // Walked from a kept list: OnDestroy may queue more, which wait for the next frame.
    std::vector<Component*> list;
    list.swap(componentFlushScratch_);
    list.swap(pendingComponentDestroy_);
    for (Component* c : list) {
      if (c->destroyed_) continue;
      StopRoutines(*c, {}, true);
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
      }
      c->destroyed_ = true;
      c->OnDestroy();
      std::erase(pendingStart_, c);
      auto& comps = c->owner_->components_;
      comps.erase(std::remove_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; }), comps.end());
    }
    list.clear();
    componentFlushScratch_.swap(list);
  }
  if (physics_ && !pendingDestroy_.empty()) physics_->OnDestroyQueueFlush(*this);
  while (!pendingDestroy_.empty()) {
    // The queue and the subtrees are walked from kept lists; OnDestroy may queue more, which
    // go round again.
    std::vector<GameObject*> list, all;
    list.swap(destroyFlushScratch_);
    list.swap(pendingDestroy_);
    all.swap(subtreeScratch_);
    all.clear();
    for (GameObject* o : list)
      if (!o->destroyed_) CollectSubtree(o, all);
    for (GameObject* o : all) {
      if (o->destroyed_) continue;
      for (auto& c : o->components_) {
        StopRoutines(*c, {}, true);
        if (c->enabledCalled_) {
          c->enabledCalled_ = false;
          c->OnDisable();
        }
      }
      for (auto& c : o->components_) {
        c->destroyed_ = true;
        c->OnDestroy();
      }
      o->destroyed_ = true;
      liveStale_ = destroyedInList_ = true;
      if (physics_) physics_->OnObjectRemoved(*o);
    }
    // Detach the removed roots from parents that stay.
    for (GameObject* o : list)
      if (o->transform_.parentObj_ && !o->transform_.parentObj_->destroyed_) {
        auto& sib = o->transform_.parentObj_->transform_.children_;
        sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
        o->transform_.parentObj_ = nullptr;
        o->transform_.ForgetWorld();
      }
    list.clear();
    destroyFlushScratch_.swap(list);
    subtreeScratch_.swap(all);
  }
  SweepRoutines();
  std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
  // A frame that destroyed nothing does not pass every object of the course again.
  if (destroyedInList_) {
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->destroyed_; }),
                   objects_.end());
    destroyedInList_ = false;
  }
}

std::vector<GameObject*> World::TakeObjectList() {
  if (spareObjectLists_.empty()) return {};
  std::vector<GameObject*> list = std::move(spareObjectLists_.back());
  spareObjectLists_.pop_back();
  list.clear();
  return list;
}

void World::GiveObjectList(std::vector<GameObject*>&& list) {
  list.clear();
  spareObjectLists_.push_back(std::move(list));
}

void World::ReserveForPlay(size_t objects) {
  for (auto* list : {&pendingDestroy_, &destroyFlushScratch_, &subtreeScratch_}) list->reserve(objects);
  pendingComponentDestroy_.reserve(objects);
  componentFlushScratch_.reserve(objects);
  // Taps trade storage with their kept lists each frame; both start with room for a few.
  constexpr size_t kTaps = 16;
  for (auto* list : {&input_.taps, &tapScratch_}) list->reserve(kTaps);
  for (auto* list : {&input_.directTaps, &directTapScratch_}) list->reserve(kTaps);
  overlayTapList_.reserve(kTaps);
  // Routines come and go with what the player meets; room for one per object of the scene.
  routines_.reserve(std::max(routines_.size(), objects));
  // Walks nest as deep as the deepest subtree switched at once; a few levels are made here.
  constexpr size_t kLevels = 8, kChildren = 64;
  spareObjectLists_.reserve(spareObjectLists_.size() + kLevels);
  while (spareObjectLists_.size() < kLevels) {
    spareObjectLists_.emplace_back();
    spareObjectLists_.back().reserve(kChildren);
  }
}

void World::ClearScene() {
  for (auto& o : objects_) {
    GameObject* root = o.get();
    while (root->transform_.parentObj_) root = root->transform_.parentObj_;
    if (!root->kept_) Destroy(*o);
  }
  FlushDestroyed();
}

// ---------------------------------------------------------------- routines

void World::ScheduleRoutine(Component& owner, std::string name, Routine r) {
  routines_.push_back(RunningRoutine{&owner, std::move(name), std::move(r)});
  Routine::Handle h = routines_.back().routine.handle();
  ++resumeDepth_;
  h.resume();  // the first step runs at once
  --resumeDepth_;
  // The vector may have grown while the routine ran: find it again by handle.
  for (auto& rr : routines_)
    if (rr.routine.handle() == h) {
      ArmRoutine(rr);
      if (rr.routine.done()) rr.dead = true;
      break;
    }
  SweepRoutines();
}

void World::ArmRoutine(RunningRoutine& r) {
  auto& p = r.routine.handle().promise();
  // Outside a frame (start-up, tests) the next frame counts as later.
  p.suspendedFrame = inFrame_ ? int64_t(time_.frameCount) : int64_t(time_.frameCount) - 1;
  if (p.wait == Routine::promise_type::Wait::Seconds && !p.armed) {
    p.wakeAt = time_.stepMicros + Micros(p.seconds);
    p.armed = true;
  }
}

void World::StopRoutines(Component& owner, std::string_view name, bool all) {
  for (auto& r : routines_)
    if (r.owner == &owner && (all || r.name == name)) r.dead = true;
}

bool World::HasRoutine(const Component& owner, std::string_view name) const {
  for (auto& r : routines_)
    if (!r.dead && r.owner == &owner && r.name == name) return true;
  return false;
}

void World::SweepRoutines() {
  // Never destroy a frame that is running: a routine may stop itself.
  if (resumeDepth_ > 0) return;
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return r.dead; }), routines_.end());
}

void World::ResumeRoutines(bool timers) {
  using Wait = Routine::promise_type::Wait;
  size_t n = routines_.size();
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    if (routines_[i].dead || routines_[i].routine.done()) continue;
    auto& p = routines_[i].routine.handle().promise();
    bool due;
    if (timers) {
      due = p.wait == Wait::Seconds && time_.stepMicros >= p.wakeAt;
    } else {
      // Suspended in this frame: the next frame.
      due = p.wait == Wait::Frame && p.suspendedFrame < int64_t(time_.frameCount);
    }
    if (!due) continue;
    Component* owner = routines_[i].owner;
    if (!owner->owner_->activeInHierarchy() || owner->destroyed_) {
      routines_[i].dead = true;
      continue;
    }
    // Stopped when the queue is flushed; until then, as if it were already gone.
    if (timers && Doomed(*owner)) continue;
    Routine::Handle h = routines_[i].routine.handle();
    ++resumeDepth_;
    h.resume();
    --resumeDepth_;
    // Re-read by index: the vector may have grown (never shrinks while resuming).
    ArmRoutine(routines_[i]);
    if (routines_[i].routine.done()) routines_[i].dead = true;
  }
  SweepRoutines();
}

// ---------------------------------------------------------------- frame

void World::ListLive() {
  for (auto& list : live_) list.clear();
  for (auto& o : objects_) {
    if (o->destroyed_ || !o->activeInHierarchy_) continue;
    unsigned wanted = 0;
    for (auto& c : o->components_) wanted |= ~unsigned(c->idleHooks_);
    for (int i = 0; i < kLiveLists; ++i)
      if (wanted & (1u << i)) live_[i].push_back(o.get());
  }
  liveStale_ = liveTrim_ = false;
}

template <class F>
void World::ForEachLive(F&& f, int list, bool startFirst) {
  static_assert(Component::kIdleFixedUpdate == 1 && Component::kIdleUpdate == 2 && Component::kIdleLateUpdate == 4);
  const unsigned idle = list < 0 ? 0u : 1u << list;
  auto visit = [&](GameObject* o) {
    if (o->destroyed_ || !o->activeInHierarchy_) return;
    for (size_t j = 0; j < o->components_.size(); ++j) {
      Component* c = o->components_[j].get();
      // Found empty: it had its Start before the walk first reached it.
      if (c->idleHooks_ & idle) continue;
      if (!c->enabled_ || c->destroyed_ || !c->awoken_) continue;
      if (!o->activeInHierarchy_) break;
      if (startFirst && !c->started_) {
        // Made earlier in this walk (a step or an Update spawned it): the frame's Start pass
        // is behind us, and no hook of the loop may reach a component before its Start.
        c->started_ = true;
        c->Start();
        if (!c->enabled_ || c->destroyed_ || !o->activeInHierarchy_) continue;
      }
      f(*c);
      if (c->idleHooks_ & idle) liveTrim_ = true;
    }
  };
  // Objects created during the walk are visited too (their Start runs first); index loops keep
  // that safe while the vectors grow. The list of live objects is walked while it holds: the
  // first change (an object made, woken, put to sleep or destroyed, a component added) hands
  // the rest of the walk to every object after the one just visited, each looked at when
  // reached, as if the whole walk had gone that way.
  size_t from = 0;
  if (list >= 0 && liveWalks_ == 0) {
    if (liveStale_ || liveTrim_) ListLive();
    struct Walking {
      int& walks;
      explicit Walking(int& w) : walks(w) { ++walks; }
      ~Walking() { --walks; }
    } walking(liveWalks_);
    const std::vector<GameObject*>& live = live_[list];
    for (size_t k = 0; k < live.size(); ++k) {
      const uint64_t id = live[k]->id_;
      visit(live[k]);
      if (liveStale_) {
        // objects_ is in the order of ids: the walk goes on after the one visited.
        from = size_t(std::upper_bound(objects_.begin(), objects_.end(), id,
                                       [](uint64_t v, const auto& o) { return v < o->id_; }) -
                      objects_.begin());
        break;
      }
    }
    if (!liveStale_) return;
  }
  for (size_t i = from; i < objects_.size(); ++i) visit(objects_[i].get());
}

void World::StartPass() {
  // Only the components still waiting for Start are looked at, so a world at rest pays
  // nothing here. Start may create components: index loop, compacted afterwards.
  if (pendingStart_.empty()) return;
  bool any = false;
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c) continue;
    if (c->destroyed_ || c->started_) {
      pendingStart_[i] = nullptr;
      any = true;
      continue;
    }
    if (c->isActiveAndEnabled()) {
      pendingStart_[i] = nullptr;
      any = true;
      c->started_ = true;
      c->Start();
    }
  }
  if (any) std::erase(pendingStart_, nullptr);
}

void World::DeliverTap(GameObject& obj) {
  if (obj.destroyed_ || !obj.activeInHierarchy_) return;
  for (size_t j = 0; j < obj.components_.size(); ++j) {
    Component* c = obj.components_[j].get();
    if (c->isActiveAndEnabled() && c->awoken_) c->OnTap();
  }
}

void World::ProcessTaps() {
  // Taps by object wait out a pause: they belong to the game, not to an overlay.
  if (!input_.directTaps.empty() && !paused()) {
    // Swapped with a kept list, so both keep their storage from frame to frame; a tap queued
    // while these are delivered waits for the next frame, as it always has.
    std::vector<GameObject*>& direct = directTapScratch_;
    direct.swap(input_.directTaps);
    input_.directTaps.clear();
    for (GameObject* o : direct) {
      // The object may have been removed since the tap was queued.
      bool alive = false;
      for (auto& p : objects_)
        if (p.get() == o) alive = true;
      if (alive) DeliverTap(*o);
    }
    direct.clear();
  }
  if (!input_.taps.empty()) {
    std::vector<Vec2>& taps = tapScratch_;
    taps.swap(input_.taps);
    input_.taps.clear();
    for (Vec2 pt : taps) {
      if (onTapPoint) onTapPoint(*this, pt);
      bool taken = false;
      // A copy: a dialog's button may show an ad screen or make the rate box, which changes
      // the list being walked.
      std::vector<Overlay*>& list = overlayTapList_;
      list.assign(overlays_.begin(), overlays_.end());
      for (auto it = list.rbegin(); it != list.rend() && !taken; ++it)
        if (std::find(overlays_.begin(), overlays_.end(), *it) != overlays_.end())
          taken = (*it)->visible() && (*it)->HandleTap(*this, pt, input_.screenSize);
      // While paused nothing behind the overlays hears a tap.
      if (taken || paused()) continue;
      for (size_t i = 0; i < tapHandlers_.size() && !taken; ++i) taken = tapHandlers_[i]->HandleTap(*this, pt);
      if (taken || !physics_) continue;
      if (GameObject* hit = physics_->Pick(*this, pt)) DeliverTap(*hit);
    }
    taps.clear();
  }
}

void World::ProcessInput() {
  input_.backPressed = backQueued_;
  input_.backHeld = backHeldKey_ || backQueued_;
  backQueued_ = false;
  input_.swipes.swap(swipeQueue_);
  swipeQueue_.clear();
  // A drag over a modal overlay belongs to it, as a tap there would.
  if (paused() ||
      std::any_of(overlays_.begin(), overlays_.end(), [](Overlay* o) { return o->visible() && o->TakesTaps(); }))
    input_.swipes.clear();
  // The back key goes to the topmost overlay that wants it; a taken key reaches nothing else.
  if (input_.backPressed) {
    std::vector<Overlay*> list = overlays_;  // as for taps: a handler may change the list
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if ((*it)->visible() && (*it)->HandleBack(*this)) {
        input_.backPressed = false;
        input_.backHeld = false;
        break;
      }
  }
  // A dialog holds the back key for itself for as long as it is up.
  if (dialogs_ && dialogs_->visible()) input_.backHeld = false;
  if (onInput && !paused()) onInput(*this);
  ProcessTaps();
}

void World::FixedStepInternal() {
  if (onBeforeFixedStep) {
    onBeforeFixedStep(*this);
    ProcessTaps();
  }
  StartPass();
  if (pendingDestroy_.empty() && pendingComponentDestroy_.empty())
    ForEachLive([](Component& c) { c.FixedUpdate(); }, 0);
  else
    ForEachLive(
        [this](Component& c) {
          if (!Doomed(c)) c.FixedUpdate();
        },
        0);
  if (physics_) physics_->Step(*this, time_.fixedDeltaTime);
  ++time_.fixedStepCount;
  time_.stepMicros += std::max<int64_t>(1, Micros(time_.fixedDeltaTime));
  ResumeRoutines(true);
  if (onFixedStep) onFixedStep(*this);
}

void World::Step() { FixedStepInternal(); }

void World::Frame(float realSeconds) {
  if (inFrame_) {
    // A hook, a ticker or an overlay asked for a frame inside this one: running it would walk
    // the lists being walked and call the hooks of the caller again.
    Log::Error("World::Frame was called from inside a frame (a hook, a ticker or an overlay); ignored");
    return;
  }
  // A hook that throws leaves the world able to run its next frame.
  struct LeaveFrame {
    bool& inFrame;
    ~LeaveFrame() { inFrame = false; }
  } leave{inFrame_};
  if (realSeconds < 0.f) realSeconds = 0.f;
  time_.unscaledDeltaTime = realSeconds;
  time_.deltaTime = realSeconds * time_.timeScale;
  time_.unscaledTime += realSeconds;
  int64_t scaled = time_.timeScale > 0.f ? Micros(double(realSeconds) * double(time_.timeScale)) : 0;

  inFrame_ = true;
  TickServices(realSeconds);
  if (paused()) {
    // Overlays and their input only: no game hook runs and scaled time stands still. What an
    // overlay asked for (a dialog's button deleting an object or loading a scene) still
    // happens at the frame's end.
    time_.deltaTime = 0.f;
    ProcessInput();
    FinishFrame();
    return;
  }
  // Start comes before the frame's taps: a tap in the first frame after a load meets a
  // component that has finished setting itself up.
  StartPass();
  ProcessInput();

  // A pause that begins during the frame (a dialog opened by Start or a tap, an ad shown by a
  // step) holds from the next stage on.
  if (!paused()) {
    int64_t fixedUs = std::max<int64_t>(1, Micros(time_.fixedDeltaTime));
    time_.accumulatorMicros += scaled;
    int steps = 0;
    while (time_.timeScale > 0.f && time_.accumulatorMicros >= fixedUs && !paused()) {
      if (steps == time_.maxFixedSteps) {
        // A stall: drop the backlog rather than spiral.
        time_.accumulatorMicros %= fixedUs;
        break;
      }
      FixedStepInternal();
      time_.accumulatorMicros -= fixedUs;
      ++steps;
    }
    time_.scaledMicros += scaled;
    time_.time = double(time_.scaledMicros) / 1e6;
  } else {
    time_.deltaTime = 0.f;
  }
  // Checked at each stage: an Update or a routine may open a dialog or show an ad.
  if (!paused()) {
    StartPass();
    ForEachLive([](Component& c) { c.Update(); }, 1);
  }
  if (!paused()) ResumeRoutines(false);
  if (!paused()) ForEachLive([](Component& c) { c.LateUpdate(); }, 2);
  FinishFrame();
}

void World::FinishFrame() {
  FlushDestroyed();
  scenes_.RunPending();
  ++time_.frameCount;
  inFrame_ = false;
}

void World::TickServices(float realSeconds) {
  for (size_t i = 0; i < tickers_.size(); ++i)
    if (tickers_[i].second) tickers_[i].second(*this, realSeconds);
  tickers_.erase(std::remove_if(tickers_.begin(), tickers_.end(), [](const auto& t) { return !t.second; }),
                 tickers_.end());
  // A copy, kept between frames: an overlay's tick may add or remove overlays.
  std::vector<Overlay*>& list = overlayTickList_;
  list.assign(overlays_.begin(), overlays_.end());
  for (Overlay* o : list)
    if (std::find(overlays_.begin(), overlays_.end(), o) != overlays_.end()) o->Tick(*this, realSeconds);
}

void World::Advance(float seconds) {
  float fps = headlessFps > 0.f ? headlessFps : 60.f;
  // Whole frames only, counted in integers so that long advances do not drift.
  int64_t frameUs = Micros(1.0 / fps);
  int64_t total = Micros(seconds);
  for (int64_t t = 0; t + frameUs / 2 < total; t += frameUs) Frame(float(frameUs) / 1e6f);
}

void World::Quit() {
  ForEachLive([](Component& c) { c.OnApplicationQuit(); }, -1, false);
  if (app_) app_->Quit();
}

uint64_t World::StateHash() const {
  auto keptRoot = [](const GameObject& o) {
    const GameObject* root = &o;
    while (root->transform_.parentObj_) root = root->transform_.parentObj_;
    return root->kept_;
  };
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t n) {
    auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (auto& o : objects_) {
    if (o->destroyed_ || keptRoot(*o)) continue;
    mix(o->name_.data(), o->name_.size());
    bool a = o->activeInHierarchy_;
    mix(&a, 1);
    Vec3 p = o->transform_.localPos_;
    Quat q = o->transform_.localRot_;
    Vec3 s = o->transform_.localScale_;
    mix(&p, sizeof p);
    mix(&q, sizeof q);
    mix(&s, sizeof s);
  }
  uint64_t extra[3] = {random_.state(), time_.fixedStepCount, physics_ ? physics_->StateHash() : 0};
  mix(extra, sizeof extra);
  return h;
}

}  // namespace sr
