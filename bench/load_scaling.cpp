// What loading a scene costs per object as scenes grow: generated courses of 1k, 10k and 100k
// objects, each loaded by name through the world's scene manager as the game loads a course
// (the check, then the load with every Awake and OnEnable). Every room is live, unlike a
// shipped course that wakes its rooms one by one, so nothing is left for later. The best of a
// few loads counts, which drops the time other processes on the machine took from us; a
// per-object figure that climbs with the size is work that grows faster than the scene.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench_temp_dir.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/asset.h"
#include "platform/core/world.h"
#include "platform/services/log.h"

namespace sr {
namespace {

constexpr int kObjectsPerRoom = 25;
constexpr float kRoomLength = 30.f;

struct SizeResult {
  int objects = 0;  // as written in the file
  int loaded = 0;   // as counted by the world after the load (the game's own kept objects too)
  double bestMs = 0.0;
};
std::vector<SizeResult> gResults;

std::string Vec(float x, float y, float z) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "[%g, %g, %g]", double(x), double(y), double(z));
  return buf;
}

// One object of a room: a box-shaped piece of the room, solid when `collider`.
std::string Box(const std::string& id, const std::string& name, const std::string& parent, float x, float y, float z,
                float sx, float sy, float sz, bool collider, const std::string& tag = "") {
  std::string s = "{\"id\": \"" + id + "\", \"name\": \"" + name + "\", ";
  if (!tag.empty()) s += "\"tag\": \"" + tag + "\", ";
  s += "\"parent\": \"" + parent + "\", \"position\": " + Vec(x, y, z) + ", \"scale\": " + Vec(sx, sy, sz) +
       ", \"components\": [{\"type\": \"MeshRenderer\", \"shape\": \"box\", \"color\": [0.4, 0.42, 0.5, 1]}";
  if (collider) s += ", {\"type\": \"BoxCollider\", \"size\": [1, 1, 1], \"isTrigger\": false}";
  return s + "]}";
}

// A glass pane that shatters into the scene's broken-pane template, as the courses place them.
std::string Pane(const std::string& id, const std::string& parent, float x, float z) {
  return "{\"id\": \"" + id + "\", \"name\": \"Pane\", \"tag\": \"Badly\", \"parent\": \"" + parent +
         "\", \"position\": " + Vec(x, 1.6f, z) +
         ", \"scale\": [2.4, 2.4, 1], \"components\": ["
         "{\"type\": \"AudioSource\", \"volume\": 0.9}, "
         "{\"type\": \"Rigidbody\", \"isKinematic\": true, \"mass\": 1.0, \"useGravity\": false}, "
         "{\"type\": \"BoxCollider\", \"size\": [1, 1, 1], \"isTrigger\": false}, "
         "{\"type\": \"MeshRenderer\", \"shape\": \"pane\", \"color\": [0.55, 0.78, 0.98, 0.55], \"glass\": true}, "
         "{\"type\": \"Crash\", \"PrefabShards\": \"#pane_broken\", "
         "\"AudioSound\": [\"sounds/glass_1.ogg\", \"sounds/glass_2.ogg\"], "
         "\"AudioSoundNoGravity\": [\"sounds/glass_float_1.ogg\"], \"Add\": null}]}";
}

// A course of `rooms` rooms of kObjectsPerRoom objects each: shell, lamps, stripes, pillars,
// two panes, a gate and the switch that hands over to the next room (a reference forward and
// back, resolved across the whole file).
std::string CourseText(int rooms) {
  std::string s;
  s.reserve(size_t(rooms) * kObjectsPerRoom * 420);
  s += "{\"name\": \"load_scaling\", \"settings\": {\"fixedDeltaTime\": 0.02, \"gravity\": [0, -9.81, 0]},\n";
  s += "\"templates\": [{\"id\": \"pane_broken\", \"objects\": [{\"id\": \"pane_broken_root\", \"name\": "
       "\"BrokenPane\", "
       "\"components\": [{\"type\": \"ShardSet\", \"Size\": [2.4, 2.4, 0.04], \"Pieces\": 20, \"Seed\": 7, "
       "\"Tint\": [0.62, 0.8, 0.95, 0.45], \"Glass\": true, \"Mass\": 2.0, \"Scatter\": 0.9, \"Push\": 2.5, "
       "\"Spin\": 3.0, \"ShardLayer\": 2, \"BehindDistance\": 3.0, \"FallDistance\": 25.0}]}]}],\n";
  s += "\"objects\": [\n";
  for (int r = 0; r < rooms; ++r) {
    const std::string room = "room" + std::to_string(r);
    const std::string p = room + "_";
    std::vector<std::string> o;
    o.push_back("{\"id\": \"" + room + "\", \"name\": \"Room\", \"position\": " + Vec(0, 0, kRoomLength * float(r)) +
                ", \"components\": []}");
    o.push_back(Box(p + "floor", "Floor", room, 0, -0.1f, 0, 8, 0.2f, 30, true));
    o.push_back(Box(p + "ceiling", "Ceiling", room, 0, 4.8f, 0, 8, 0.2f, 30, false));
    o.push_back(Box(p + "wall_l", "Wall", room, -4.1f, 2.35f, 0, 0.2f, 4.7f, 30, true));
    o.push_back(Box(p + "wall_r", "Wall", room, 4.1f, 2.35f, 0, 0.2f, 4.7f, 30, true));
    o.push_back(Box(p + "skirt_l", "Skirting", room, -3.96f, 0.12f, 0, 0.12f, 0.24f, 30, false));
    o.push_back(Box(p + "skirt_r", "Skirting", room, 3.96f, 0.12f, 0, 0.12f, 0.24f, 30, false));
    for (int i = 0; i < 3; ++i)
      o.push_back(Box(p + "lamp_" + std::to_string(i), "Lamp", room, 0, 4.67f, -10.f + 10.f * float(i), 1.6f, 0.06f,
                      0.5f, false));
    for (int i = 0; i < 6; ++i)
      o.push_back(Box(p + "stripe_" + std::to_string(i), "Stripe", room, 0, 0.01f, -12.5f + 5.f * float(i), 0.12f,
                      0.02f, 2.2f, false));
    o.push_back(Box(p + "pillar_l", "Pillar", room, -2.9f, 2.35f, -14.7f, 2.2f, 4.7f, 0.5f, false));
    o.push_back(Box(p + "pillar_r", "Pillar", room, 2.9f, 2.35f, -14.7f, 2.2f, 4.7f, 0.5f, false));
    o.push_back(Box(p + "lintel", "Lintel", room, 0, 4.1f, -14.7f, 3.6f, 1.2f, 0.5f, false));
    o.push_back(Pane(p + "pane_a", room, 0, -7));
    o.push_back(Pane(p + "pane_b", room, 0, 7));
    o.push_back(Box(p + "gate_l", "GateBeam", room, -1.2f, 1.6f, 12, 0.45f, 2.9f, 0.35f, true, "Badly"));
    o.push_back(Box(p + "gate_r", "GateBeam", room, 1.2f, 1.6f, 12, 0.45f, 2.9f, 0.35f, true, "Badly"));
    o.push_back(Box(p + "gate_top", "GateBeam", room, 0, 2.83f, 12, 2.f, 0.45f, 0.35f, true, "Badly"));
    const std::string prev = "room" + std::to_string(r > 0 ? r - 1 : 0);
    const std::string next = "room" + std::to_string(r + 1 < rooms ? r + 1 : r);
    o.push_back("{\"id\": \"" + p + "switch\", \"name\": \"switch\", \"parent\": \"" + room +
                "\", \"position\": [0, 2.35, -13], \"components\": ["
                "{\"type\": \"BoxCollider\", \"size\": [8, 4.7, 1], \"isTrigger\": true}, "
                "{\"type\": \"DestroyRoom\", \"Last\": " +
                std::string(r + 1 == rooms ? "true" : "false") + ", \"ThisRoom\": \"@" + prev +
                "\", \"NextRoom\": \"@" + next + "\"}]}");
    for (size_t i = 0; i < o.size(); ++i) {
      s += o[i];
      s += (r + 1 == rooms && i + 1 == o.size()) ? "\n" : ",\n";
    }
  }
  s += "]}\n";
  return s;
}

// The game's world as a headless run makes it, showing the empty scene of the bench's folder.
std::unique_ptr<World> OpenWorld(const std::string& root) {
  Options opt;
  opt.headless = true;
  opt.offline = true;
  opt.memoryPrefs = true;
  opt.scene = "menu";
  std::string error;
  auto world = MakeGameWorld(opt, error);
  if (world) {
    AssetStore::Get().AddRoot(root);
    if (!world->scenes().LoadSceneNow("load_scaling_empty", error)) world.reset();
  }
  if (!world) std::fprintf(stderr, "bench: %s\n", error.c_str());
  return world;
}

BenchTempDir& Folder() {
  static BenchTempDir dir("sr_bench_load");
  return dir;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void LoadScaling(benchmark::State& state) {
  const int objects = int(state.range(0));
  const int rooms = objects / kObjectsPerRoom;
  const int loads = objects >= 100000 ? 3 : objects >= 10000 ? 5 : 15;
  const auto scenes = Folder().path / "scenes";
  const std::string name = "load_scaling_" + std::to_string(objects);
  WriteFile((scenes / (name + ".json")).string(), CourseText(rooms));
  for (auto _ : state) {
    SizeResult r;
    r.objects = rooms * kObjectsPerRoom;
    for (int i = 0; i < loads; ++i) {
      auto world = OpenWorld(Folder().path.string());
      if (!world) {
        state.SkipWithError("no world");
        return;
      }
      std::string error;
      auto t0 = std::chrono::steady_clock::now();
      bool ok = world->scenes().LoadSceneNow(name, error);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (!ok) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        state.SkipWithError("scene did not load");
        return;
      }
      r.loaded = int(world->objectCount());
      r.bestMs = i == 0 ? ms : std::min(r.bestMs, ms);
    }
    gResults.push_back(r);
    state.SetIterationTime(1e-3 * r.bestMs);
    state.counters["us_per_object"] = 1e3 * r.bestMs / r.objects;
  }
}
BENCHMARK(LoadScaling)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sr

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  sr::Log::SetConsoleLevel(sr::LogLevel::Warn);
  sr::AudioSystem::Init(sr::AudioBackend::Null);
  auto& dir = sr::Folder();
  if (dir.path.empty()) {
    std::fprintf(stderr, "bench: no temporary folder\n");
    return 1;
  }
  std::filesystem::create_directories(dir.path / "scenes");
  sr::WriteFile((dir.path / "scenes" / "load_scaling_empty.json").string(), "{\"objects\": []}\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%8s %8s %10s %14s\n", "objects", "loaded", "best ms", "us per object");
  double at100k = -1.0;
  for (const auto& r : sr::gResults) {
    double us = 1e3 * r.bestMs / r.objects;
    std::printf("%8d %8d %10.1f %14.2f\n", r.objects, r.loaded, r.bestMs, us);
    if (r.objects == 100000) at100k = us;
  }
  if (at100k >= 0) std::printf("load us per object at 100k: %.2f\n", at100k);
  return 0;
}
