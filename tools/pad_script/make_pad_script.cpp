// Plays a course as a player with a gamepad would and writes the stick and the A presses as a
// --gamepad-script. What to aim at comes from the autopilot's choices (its taps are taken
// away before they land); the thumb steers the reticle to the thing on screen, as it moves,
// and presses A once the reticle is over it. Deterministic: the script replays the same run.
//
//   make_pad_script SCENE OUT.pad
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/asset_roots.h"
#include "app/frame_loop.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/camera/camera.h"
#include "platform/core/world.h"
#include "platform/services/log.h"
#include "platform/ui/focus.h"

namespace {

using namespace sr;

constexpr float kLookAhead = 0.07f;  // seconds the thumb means to take to close the gap

struct Thumb {
  std::vector<uint64_t> wanted;  // objects the autopilot chose, by id
  Vec2 stick{0.f};
  uint64_t lastPress = 0;  // frame
  std::vector<std::string> lines;
};

GameObject* Live(World& world, uint64_t id) {
  for (auto& o : world.objects())
    if (o->id() == id) return o->destroyed() || !o->activeInHierarchy() ? nullptr : o.get();
  return nullptr;
}

std::string Time(World& world) {
  // Rounded down: the event then falls in the very frame it was made in.
  char t[32];
  std::snprintf(t, sizeof t, "%.4f", std::floor(world.time().unscaledTime * 1e4) / 1e4);
  return t;
}

void Steer(World& world, Thumb& thumb) {
  Focus& focus = FocusOf(world);
  Camera* cam = Camera::Main(world);
  const Vec2 screen = world.input().screenSize;
  const float aspect = screen.x / screen.y;
  Vec2 want(0.f);
  GameObject* target = nullptr;
  if (focus.aiming() && cam) {
    // The most urgent of what is wanted: the nearest ahead still on screen.
    float nearest = 1e30f;
    std::vector<uint64_t> keep;
    for (uint64_t id : thumb.wanted) {
      GameObject* o = Live(world, id);
      if (!o) continue;
      Vec3 s = cam->WorldToScreen(o->transform().position(), aspect);
      if (s.z <= 0.f || s.x < 0.f || s.x > 1.f || s.y < 0.f || s.y > 1.f) continue;
      keep.push_back(id);
      float d = glm::length(o->transform().position() - cam->transform().position());
      if (d < nearest) nearest = d, target = o, want = Vec2(s.x, s.y);
    }
    thumb.wanted = keep;
  }
  Vec2 stick(0.f);
  if (target) {
    const Vec2 r = focus.reticle();
    if (world.physics()->Pick(world, r) == target && world.time().frameCount > thumb.lastPress + 1) {
      thumb.lines.push_back(Time(world) + " press a");
      focus.Press(PadButton::A);
      thumb.lastPress = world.time().frameCount;
      std::erase(thumb.wanted, target->id());
    }
    Vec2 gap((want.x - r.x) * aspect, want.y - r.y);  // screen heights
    float speed = glm::length(gap) / kLookAhead / Focus::kReticleSpeed;
    if (speed > 0.02f) {
      speed = std::min(1.f, speed);
      Vec2 dir = glm::normalize(gap);
      // Past the dead zone, as the focus reads a stick.
      stick = dir * (0.25f + 0.75f * speed);
      stick = glm::round(stick * 100.f) / 100.f;
    }
  }
  if (stick != thumb.stick) {
    thumb.stick = stick;
    char line[64];
    std::snprintf(line, sizeof line, " stick %.2f %.2f", double(stick.x), double(stick.y));
    thumb.lines.push_back(Time(world) + line);
    focus.SetStick(stick);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_pad_script SCENE OUT.pad\n");
    return 2;
  }
  std::string error;
  if (!SetUpAssetRoots("", error)) {
    std::fprintf(stderr, "make_pad_script: %s\n", error.c_str());
    return 1;
  }
  Log::SetConsoleLevel(LogLevel::Warn);
  AudioSystem::Init(AudioBackend::Null);
  Options opt;
  opt.scene = argv[1];
  opt.headless = true;
  opt.memoryPrefs = true;
  auto world = MakeGameWorld(opt, error);
  if (!world || !PrepareRun(*world, opt, error)) {
    std::fprintf(stderr, "make_pad_script: %s\n", error.c_str());
    return 1;
  }
  auto thumb = std::make_shared<Thumb>();
  InstallAutopilot(*world);
  auto chooser = world->onBeforeFixedStep;
  world->onBeforeFixedStep = [chooser, thumb](World& w) {
    chooser(w);
    for (Vec2 p : w.input().taps)
      if (GameObject* hit = w.physics()->Pick(w, p);
          hit && !std::count(thumb->wanted.begin(), thumb->wanted.end(), hit->id()))
        thumb->wanted.push_back(hit->id());
    w.input().taps.clear();
  };
  world->AddTicker([thumb](World& w, float) { Steer(w, *thumb); });
  FixedClock clock(opt.fps, int64_t(600 * opt.fps));
  LoopStop stop;
  stop.whenRunIsOver = true;
  RunFrames(*world, clock, stop);
  std::ofstream out(argv[2]);
  // A closed-loop thumb's record: it holds for the frames it was made on, at 60 a second with
  // aim assist on (the defaults), not at another frame rate.
  out << "# " << opt.scene
      << ": made by tools/pad_script/make_pad_script at 60 frames a second, aim assist on\n"
         "# SECONDS stick X Y | SECONDS press BUTTON\n";
  for (const auto& l : thumb->lines) out << l << "\n";
  std::printf("%s\n", RunReportJson(*world).c_str());
  world->Quit();
  return out ? 0 : 1;
}
