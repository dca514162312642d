// The worst shatter burst a course holds: ten large panes (2.4 x 2.4, 40 pieces each) tapped
// one every 0.1 s, each broken by the game's own ShardSet from where a pick hit it, in a world
// set up as a course (50 Hz, shards not meeting shards), with a floor to land on. Reports our
// full fixed step (components, physics, contacts) against the 25 % of the fixed step it may take,
// and the draw calls of a frame at the peak of the burst, for 5 and for 10 panes, counted by the
// null renderer and, where a GL context can be made, by the GL renderer.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_window.h"
#include "platform/boot.h"
#include "platform/camera/camera.h"
#include "platform/core/world.h"
#include "platform/physics/backend/physics_probe.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "tappables/ShardSet.h"
#include "tappables/register.h"

namespace sr {
namespace {

constexpr float kDt = 0.02f;
constexpr int kPanes = 10, kPieces = 40, kStepsBetweenTaps = 5, kSteps = 250, kRuns = 5;
constexpr int kShardLayer = 2;
constexpr int kDrawW = 320, kDrawH = 180;  // the count does not depend on the size

struct Run {
  std::vector<double> steps;  // microseconds per step
  int peakAwake = 0;
};

// The frame of a burst with the most meshes drawn, and its draw calls.
struct DrawPeak {
  int drawCalls = 0, instances = 0;
};

// One burst of `panes` panes. With renderers, a camera looks down the row of panes and every
// step is drawn by each (outside the timed step), keeping the frame with the most meshes.
Run RunOnce(int panes = kPanes, std::vector<Renderer*> renderers = {}, std::vector<DrawPeak>* peaks = nullptr) {
  World world;
  InstallPhysics(world);
  world.time().fixedDeltaTime = kDt;
  SetLayerCollision(world, kShardLayer, kShardLayer, false);
  GameObject& floor = world.CreateObject("Floor");
  floor.transform().SetPosition(Vec3(0.f, -0.5f, 30.f));
  floor.AddComponent<BoxCollider>().size = Vec3(20.f, 1.f, 80.f);

  auto broken = std::make_shared<Template>();
  broken->objects.push_back(std::make_unique<GameObject>(nullptr, "pane_broken"));
  auto& set = broken->objects[0]->AddComponent<ShardSet>();
  set.Size = Vec3(2.4f, 2.4f, 0.04f);
  set.Pieces = kPieces;
  set.ShardLayer = kShardLayer;

  if (!renderers.empty()) {
    GameObject& cam = world.CreateObject("Camera");
    cam.transform().SetPosition(Vec3(0.f, 1.6f, -8.f));  // far enough back to see every pane
    cam.AddComponent<Camera>();
    peaks->assign(renderers.size(), DrawPeak{});
  }
  std::vector<GameObject*> paneObjects;
  for (int i = 0; i < panes; ++i) {
    GameObject& pane = world.CreateObject("Pane");
    pane.transform().SetPosition(Vec3(0.f, 1.6f, 6.f + 4.f * float(i)));
    pane.AddComponent<BoxCollider>().size = Vec3(2.4f, 2.4f, 0.04f);
    paneObjects.push_back(&pane);
  }
  // Each tap aims at a different spot of its pane, so several fractures are in play.
  int target = 0;
  SetPickRayProvider(world, [&](World&, Vec2, Vec3& origin, Vec3& dir, float& length) {
    Vec3 p = paneObjects[size_t(target)]->transform().position();
    origin = Vec3(0.6f * float(target % 3 - 1), 1.6f + 0.5f * float(target % 2), p.z - 3.f);
    dir = Vec3(0.f, 0.f, 1.f);
    length = 10.f;
    return true;
  });

  Run r;
  using Clock = std::chrono::steady_clock;
  for (int k = 0; k < kSteps; ++k) {
    if (k % kStepsBetweenTaps == 0 && target < panes) {
      GameObject* hit = world.physics()->Pick(world, Vec2(0.5f));
      if (hit) {
        world.Instantiate(*broken, hit->transform().position(), QuatIdentity(), hit);
      }
      ++target;
    }
    auto t0 = Clock::now();
    world.Step();
    r.steps.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    r.peakAwake = std::max(r.peakAwake, GetPhysicsCounters(world).awake);
    for (size_t i = 0; i < renderers.size(); ++i) {
      renderers[i]->Render(world, kDrawW, kDrawH);
      const RenderStats& st = renderers[i]->stats();
      if (st.meshInstances > (*peaks)[i].instances) (*peaks)[i] = DrawPeak{st.drawCalls, st.meshInstances};
    }
  }
  return r;
}

double Percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

}  // namespace
}  // namespace sr

int main() {
  using namespace sr;
  RegisterPlatformComponents();
  RegisterTappablesComponents();
  // The machine is shared: each step's cost is the least over a few identical runs.
  Run best = RunOnce();
  for (int i = 1; i < kRuns; ++i) {
    Run r = RunOnce();
    for (size_t k = 0; k < best.steps.size(); ++k) best.steps[k] = std::min(best.steps[k], r.steps[k]);
  }
  const double budget = 0.25 * kDt * 1e6;
  double worst = *std::max_element(best.steps.begin(), best.steps.end());
  std::printf("ten-pane burst: %d panes of %d pieces, one every %.2f s; %d bodies awake at the peak\n", kPanes, kPieces,
              kStepsBetweenTaps * kDt, best.peakAwake);
  std::printf("%-12s %10s %12s\n", "step", "us", "of fixed step");
  for (auto [name, v] : {std::pair{"median", Percentile(best.steps, 0.5)},
                         std::pair{"p99", Percentile(best.steps, 0.99)}, std::pair{"worst", worst}})
    std::printf("%-12s %10.1f %11.1f%%\n", name, v, 100.0 * v / (kDt * 1e6));
  std::printf("budget: %.0f us (25%% of the fixed step): %s\n", budget, worst <= budget ? "met" : "MISSED");

  // Draw calls at the peak: they should not follow the pieces from 5 panes to 10.
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> gl;
  OpenBenchGl(kDrawW, kDrawH, window, gl);
  auto null = CreateNullRenderer();
  std::vector<Renderer*> renderers = {null.get()};
  if (gl) renderers.push_back(gl.get());
  for (int panes : {5, kPanes}) {
    std::vector<DrawPeak> peaks;
    RunOnce(panes, renderers, &peaks);
    std::printf("draw calls at the peak, %2d panes: null renderer %d (%d meshes)", panes, peaks[0].drawCalls,
                peaks[0].instances);
    if (gl) std::printf(", GL renderer %d (%d meshes)", peaks[1].drawCalls, peaks[1].instances);
    std::printf("\n");
  }
  return 0;
}
