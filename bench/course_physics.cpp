// Cost of our full fixed step in a course-like world against bare Bullet stepping the same
// bodies: a kinematic rig swept along +z through a row of triggers, past ten panes that burst
// into shards at the start (140 awake bodies), contacts delivered to components on our side.
// Both worlds are stepped side by side in one run; each step's cost is the least of a few runs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/physics/backend/physics_probe.h"
#include "platform/physics/rigidbody.h"

namespace sr {
namespace {

constexpr int kSteps = 500;
constexpr float kDt = 0.02f;
constexpr float kRigSpeed = 6.f;  // world units per second, as the camera travel goes
constexpr int kPanes = 10, kShardsPerPane = 14, kTriggers = 24;
constexpr int kRuns = 7;

// What the course's components do with contacts, reduced to counting them.
class ContactCounter : public Component {
 public:
  static const char* KindName() { return "ContactCounter"; }
  int triggers = 0, collisions = 0;

 protected:
  void OnTriggerEnter(GameObject&) override { ++triggers; }
  void OnCollisionEnter(GameObject&) override { ++collisions; }
};

// The camera travel: the rig moves by code every step.
class RigMover : public Component {
 public:
  static const char* KindName() { return "RigMover"; }

 protected:
  void FixedUpdate() override { transform().Translate(Vec3(0.f, 0.f, kRigSpeed * kDt)); }
};

std::vector<Vec3> ShardHull() {
  std::vector<Vec3> pts;
  for (int i = 0; i < 8; ++i)
    pts.push_back(
        Vec3((i & 1 ? 0.1f : -0.1f) * (i & 4 ? 0.7f : 1.f), i & 2 ? 0.025f : -0.025f, i & 4 ? 0.08f : -0.08f));
  return pts;
}

struct Times {
  std::vector<double> ours, bare;               // microseconds per step
  std::vector<double> physics, simulate;        // parts of ours: the physics backend, its stepSimulation
  std::vector<int> awakeAfter, bareAwakeAfter;  // after each step
  int triggers = 0, collisions = 0, awake = 0, bareAwake = 0;
};

Times RunOnce() {
  World world;
  InstallPhysics(world);
  world.time().fixedDeltaTime = kDt;
  BareWorld bare(Vec3(0.f, -9.81f, 0.f));
  std::vector<ContactCounter*> counters;

  auto addStatic = [&](const char* name, Vec3 at, Vec3 size, bool trigger) {
    GameObject& o = world.CreateObject(name);
    o.transform().SetPosition(at);
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    counters.push_back(&o.AddComponent<ContactCounter>());
    BareBody b;
    b.boxSize = size;
    b.position = at;
    b.trigger = trigger;
    bare.Add(b);
  };
  addStatic("Floor", Vec3(0.f, -0.5f, 60.f), Vec3(12.f, 1.f, 160.f), false);
  addStatic("WallL", Vec3(-3.f, 2.f, 60.f), Vec3(0.2f, 4.f, 160.f), false);
  addStatic("WallR", Vec3(3.f, 2.f, 60.f), Vec3(0.2f, 4.f, 160.f), false);
  // Room switches, left-behind checks and the like: a trigger every few units of the way.
  for (int i = 0; i < kTriggers; ++i)
    addStatic("Trigger", Vec3(0.f, 1.5f, 4.f + 4.f * float(i)), Vec3(5.f, 3.f, 0.5f), true);

  // The rig: a kinematic box carried by code, as the camera rig is.
  const Vec3 rigStart(0.f, 1.5f, 0.f), rigSize(0.6f, 0.6f, 0.6f);
  GameObject& rig = world.CreateObject("Rig");
  rig.transform().SetPosition(rigStart);
  rig.AddComponent<Rigidbody>().isKinematic = true;
  rig.AddComponent<BoxCollider>().size = rigSize;
  counters.push_back(&rig.AddComponent<ContactCounter>());
  rig.AddComponent<RigMover>();
  const size_t rigIndex = counters.size() - 1;  // bodies were added to the bare world in the same order
  BareBody rigBody;
  rigBody.boxSize = rigSize;
  rigBody.position = rigStart;
  rigBody.kinematic = true;
  bare.Add(rigBody);

  // The ten-pane burst: every pane's pieces fly out of it at once, towards the rig and down.
  const std::vector<Vec3> hull = ShardHull();
  for (int pane = 0; pane < kPanes; ++pane) {
    float z = 6.f + 5.f * float(pane);
    for (int k = 0; k < kShardsPerPane; ++k) {
      BareBody s;
      s.hull = hull;
      s.mass = 0.05f;
      s.angularDrag = 0.2f;
      s.position = Vec3(-1.2f + 0.4f * float(k % 7), 0.6f + 0.45f * float(k / 7) + 0.1f * float(pane % 3), z);
      s.velocity = Vec3(0.3f * float(k % 7 - 3), 0.8f, -1.5f - 0.1f * float(k % 5));
      GameObject& o = world.CreateObject("Shard");
      o.transform().SetPosition(s.position);
      o.AddComponent<ConvexCollider>().points = hull;
      auto& rb = o.AddComponent<Rigidbody>();
      rb.mass = s.mass;
      rb.angularDrag = s.angularDrag;
      rb.SetVelocity(s.velocity);
      counters.push_back(&o.AddComponent<ContactCounter>());
      s.position = o.transform().position();
      s.rotation = o.transform().rotation();
      bare.Add(s);
    }
  }
  (void)world.physics()->Pick(world, Vec2(0.5f));  // build our bodies before the clock runs

  Times t;
  t.ours.reserve(kSteps);
  t.bare.reserve(kSteps);
  using Clock = std::chrono::steady_clock;
  GetPhysicsCounters(world);  // our steps are timed from here on
  for (int k = 0; k < kSteps; ++k) {
    for (int turn = 0; turn < 2; ++turn) {
      bool oursNow = (turn == 0) == (k % 2 == 0);
      auto t0 = Clock::now();
      if (oursNow) {
        world.Step();
      } else {
        bare.Move(rigIndex, rigStart + Vec3(0.f, 0.f, kRigSpeed * kDt * float(k + 1)));
        bare.Step(kDt);
      }
      double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      (oursNow ? t.ours : t.bare).push_back(us);
      if (oursNow) {
        PhysicsCounters c = GetPhysicsCounters(world);
        t.physics.push_back(c.lastStepMicros);
        t.simulate.push_back(c.lastSimulateMicros);
      }
    }
    t.awakeAfter.push_back(GetPhysicsCounters(world).awake);
    t.bareAwakeAfter.push_back(bare.AwakeCount());
  }
  for (ContactCounter* c : counters) {
    t.triggers += c->triggers;
    t.collisions += c->collisions;
  }
  t.awake = GetPhysicsCounters(world).awake;
  t.bareAwake = bare.AwakeCount();
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

double Sum(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s;
}

// Our shards fall asleep sooner than bare Bullet's, and a world with fewer awake bodies steps
// faster: the fair comparison is over the steps where both hold the same number awake.
double RatioAtEqualAwake(const Times& t) {
  double ours = 0.0, bare = 0.0;
  for (size_t k = 0; k < t.ours.size(); ++k)
    if (t.awakeAfter[k] == t.bareAwakeAfter[k]) {
      ours += t.ours[k];
      bare += t.bare[k];
    }
  return bare > 0.0 ? ours / bare : 0.0;
}

int EqualAwakeSteps(const Times& t) {
  int n = 0;
  for (size_t k = 0; k < t.awakeAfter.size(); ++k) n += t.awakeAfter[k] == t.bareAwakeAfter[k];
  return n;
}

}  // namespace
}  // namespace sr

int main() {
  using namespace sr;
  Times best;
  for (int run = 0; run < kRuns; ++run) {
    Times r = RunOnce();
    if (run == 0) {
      best = r;
      continue;
    }
    for (size_t k = 0; k < best.ours.size(); ++k) {
      best.ours[k] = std::min(best.ours[k], r.ours[k]);
      best.bare[k] = std::min(best.bare[k], r.bare[k]);
      best.physics[k] = std::min(best.physics[k], r.physics[k]);
      best.simulate[k] = std::min(best.simulate[k], r.simulate[k]);
    }
    if (r.awakeAfter != best.awakeAfter || r.bareAwakeAfter != best.bareAwakeAfter)
      std::fprintf(stderr, "course physics: run %d woke and slept differently from the first\n", run);
  }
  // The first 150 steps hold the burst in full flight; the rest, shards settling and the rig
  // still passing triggers.
  std::vector<double> burstOurs(best.ours.begin(), best.ours.begin() + 150),
      burstBare(best.bare.begin(), best.bare.begin() + 150);
  std::printf("course-like world: %d triggers, a kinematic rig at %.0f units/s, %d shards from %d panes, %d steps\n",
              kTriggers, double(kRigSpeed), kPanes * kShardsPerPane, kPanes, kSteps);
  std::printf("contacts delivered: %d trigger entries, %d collisions; awake at the end: ours %d, bare %d\n",
              best.triggers, best.collisions, best.awake, best.bareAwake);
  std::printf("%-22s %12s %12s %8s\n", "", "ours us", "bare us", "ratio");
  std::printf("%-22s %12.1f %12.1f %8.3f\n", "median step", Median(best.ours), Median(best.bare),
              Median(best.ours) / Median(best.bare));
  std::printf("%-22s %12.1f %12.1f %8.3f\n", "burst, median step", Median(burstOurs), Median(burstBare),
              Median(burstOurs) / Median(burstBare));
  std::printf("%-22s %12.0f %12.0f %8.3f\n", "all steps, total", Sum(best.ours), Sum(best.bare),
              Sum(best.ours) / Sum(best.bare));
  std::printf("where our steps go (us, all steps): components %.0f, sync+sweeps+contacts %.0f, stepSimulation %.0f\n",
              Sum(best.ours) - Sum(best.physics), Sum(best.physics) - Sum(best.simulate), Sum(best.simulate));
  std::printf("steps with as many awake in both worlds: %d of %d\n", EqualAwakeSteps(best), kSteps);
  std::printf("course physics ratio: %.2f\n", Sum(best.ours) / Sum(best.bare));
  std::printf("course physics ratio at equal awake: %.3f\n", RatioAtEqualAwake(best));
  return 0;
}
