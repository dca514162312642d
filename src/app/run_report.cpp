// How a run stands, and the one JSON line a headless run ends with.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/core/world.h"
#include "run/Finish.h"
#include "common/scene_bits.h"
#include "run/Stars.h"
#include "run/SystemKilling.h"

namespace sr {

namespace {

// The objects the end-of-run check reads, found once per scene and kept: the check runs after
// every physics step, and a scan of every object there cost a list and a pass over hundreds
// of shards each time. The objects are held weakly and looked for again when the scene changes
// or one of them has gone; objects made since the last look (the world keeps them in the
// order they were made) are looked at alone.
class RunParts {
 public:
  explicit RunParts(World&) {}
  template <class F>
  void ForEachFinish(World& world, F&& f) {
    Refresh(world);
    for (auto& weak : finishes_)
      if (auto o = weak.lock(); o && !o->destroyed())
        if (auto* fin = o->GetComponent<Finish>()) f(*fin);
  }
  SystemKilling* Killing(World& world) {
    Refresh(world);
    auto o = killing_.lock();
    return o && !o->destroyed() ? o->GetComponent<SystemKilling>() : nullptr;
  }

 private:
  void Refresh(World& world) {
    // Asked again with nothing run since (the check reads the finishes and the run in turn):
    // nothing can have changed.
    const auto& objects = world.objects();
    const uint64_t newest = objects.empty() ? 0 : objects.back()->id();
    const Moment moment{world.scenes().loadCount(), world.time().frameCount, world.time().fixedStepCount, newest,
                        objects.size()};
    if (moment == lastLook_) return;
    lastLook_ = moment;
    bool stale = scene_ != world.scenes().loadCount();
    for (auto& weak : finishes_) {
      auto o = weak.lock();
      stale = stale || !o || o->destroyed();
    }
    if (haveKilling_) {
      auto o = killing_.lock();
      stale = stale || !o || o->destroyed();
    }
    if (stale) {
      scene_ = world.scenes().loadCount();
      seenUpTo_ = 0;
      finishes_.clear();
      killing_.reset();
      haveKilling_ = false;
    }
    if (objects.empty() || objects.back()->id() <= seenUpTo_) return;
    // The first object made since the last look, then each after it.
    size_t first = objects.size();
    while (first > 0 && objects[first - 1]->id() > seenUpTo_) --first;
    for (size_t i = first; i < objects.size(); ++i) {
      const auto& o = objects[i];
      if (o->destroyed()) continue;
      if (o->GetComponent<Finish>()) finishes_.push_back(o);
      if (!haveKilling_ && o->GetComponent<SystemKilling>()) {
        killing_ = o;
        haveKilling_ = true;
      }
    }
    seenUpTo_ = objects.back()->id();
  }
  // When the last look was taken: the scene load, frame and step, the newest object and the
  // number of them (objects are destroyed only at the end of a frame or by a scene load).
  struct Moment {
    int scene = -1;
    uint64_t frame = 0, step = 0, newest = 0;
    size_t count = 0;
    bool operator==(const Moment&) const = default;
  };
  Moment lastLook_;
  int scene_ = -1;
  uint64_t seenUpTo_ = 0;  // the id of the newest object looked at
  bool haveKilling_ = false;
  std::vector<std::weak_ptr<GameObject>> finishes_;
  std::weak_ptr<GameObject> killing_;
};

RunParts& PartsOf(World& world) { return world.Extension<RunParts>(); }

Finish* ReachedFinish(World& world) {
  Finish* reached = nullptr;
  PartsOf(world).ForEachFinish(world, [&](Finish& f) {
    if (!reached && f.Process() != 0) reached = &f;
  });
  return reached;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    auto u = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// Shortest text that reads back as the same float, so equal runs print equal lines.
std::string JsonFloat(float v) {
  if (!std::isfinite(v)) return "null";
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The line as it stood right after the physics step on which the run ended. Frame loops
// notice the end only after a whole frame, and a frame holds as many steps as its length
// allows; latching at the step keeps the report the same at any frame rate.
// What the line says, taken as numbers: the step that ends the run makes no text (and takes
// no memory); the line is written when it is asked for.
struct Facts {
  std::string outcome;  // "finished", "game_over" or "running"
  int distance = 0;
  int stars = -1;  // -1: null
  int hits = 0;
  bool hasRun = false;  // the reserve is null without a run
  float reserve = 0.f;
  uint64_t steps = 0;
  uint64_t hash = 0;
};

struct Latch {
  Facts facts;
  bool over = false;
  int scene = -1;  // scene load the line belongs to: a reload starts a new run
};

Facts Take(World& world);
std::string Line(World& world, const Facts& facts);
bool OverNow(World& world);

// The world's latch, a per-world extension: installed on first use as a hook after every
// physics step, gone with the world.
struct LatchHook {
  explicit LatchHook(World& world) {
    auto previous = world.onFixedStep;
    Latch* l = &latch;
    world.onFixedStep = [l, previous](World& w) {
      if (previous) previous(w);
      if (l->over && l->scene != w.scenes().loadCount()) l->over = false;
      if (!l->over && OverNow(w)) {
        l->over = true;
        l->facts = Take(w);
        l->scene = w.scenes().loadCount();
      }
    };
  }
  Latch latch;
};

Latch* LatchOf(World& world) { return &world.Extension<LatchHook>().latch; }

}  // namespace

std::string RunOutcome(World& world) {
  if (ReachedFinish(world)) return "finished";
  if (auto* run = PartsOf(world).Killing(world); run && run->endReserve()) return "game_over";
  return "running";
}

namespace {
bool Latched(World& world, const Latch& latch) { return latch.over && latch.scene == world.scenes().loadCount(); }
}  // namespace

bool InCourse(World& world) {
  auto* run = PartsOf(world).Killing(world);
  return run && run->cycleGameOver() == 0 && !ReachedFinish(world);
}

bool CoursePlaying(World& world) {
  return !world.paused() && world.time().timeScale > 0.f && InCourse(world) && !RunIsOver(world);
}

bool RunIsOver(World& world) { return Latched(world, *LatchOf(world)) || OverNow(world); }

std::string RunReportJson(World& world) {
  Latch* latch = LatchOf(world);
  return Line(world, Latched(world, *latch) ? latch->facts : Take(world));
}

namespace {

bool OverNow(World& world) {
  bool over = false;
  PartsOf(world).ForEachFinish(world, [&](Finish& f) { over = over || f.Process() == 3; });
  if (over) return true;
  auto* run = PartsOf(world).Killing(world);
  return run && run->cycleGameOver() == 2;
}

Facts Take(World& world) {
  Facts f;
  auto* run = PartsOf(world).Killing(world);
  std::string outcome = RunOutcome(world);
  // The score the player is shown and that was stored: taken when the run ended, not where
  // the braking rig stands now.
  int distance = run ? run::Truncate(run->CourseDistance()) : 0;
  if (outcome == "game_over" && run && run->cycleGameOver() > 0) distance = run->scoreNaw();
  if (outcome == "finished")
    PartsOf(world).ForEachFinish(world, [&](Finish& finish) {
      if (finish.storedDistance() >= 0) distance = finish.storedDistance();
    });

  if (outcome == "finished" && run) {
    if (auto* rating = run->gameObject().GetComponent<Stars>())
      // Before the table is complete the budget has not been turned into stars yet.
      f.stars = rating->finishCalled() ? rating->Hits : Stars::StarsFor(rating->Hits);
  }
  f.outcome = std::move(outcome);
  f.distance = distance;
  f.hits = run ? run->countedHits() : 0;
  f.hasRun = run != nullptr;
  f.reserve = run ? run->reserveFloat() : 0.f;
  f.steps = world.time().fixedStepCount;
  f.hash = world.StateHash();
  return f;
}

std::string Line(World& world, const Facts& f) {
  char hash[24];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(f.hash));
  std::string out = "{\"scene\":" + JsonString(world.scenes().activeSceneName());
  out += ",\"outcome\":" + JsonString(f.outcome);
  out += ",\"distance\":" + std::to_string(f.distance);
  out += ",\"stars\":" + (f.stars >= 0 ? std::to_string(f.stars) : std::string("null"));
  out += ",\"hits\":" + std::to_string(f.hits);
  out += ",\"reserve\":" + (f.hasRun ? JsonFloat(f.reserve) : std::string("null"));
  out += ",\"steps\":" + std::to_string(f.steps);
  out += ",\"hash\":\"" + std::string(hash) + "\"}";
  return out;
}

}  // namespace

}  // namespace sr
