// The frame loop shared by every kind of run, and the command line's scripted input.
#include "app/frame_loop.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "platform/services/quote.h"
#include "platform/core/world.h"
#include "platform/core/dialog.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"

namespace sr {

// The frame count is tested first, so a count of zero or less ends the loop before any frame runs.
bool FixedClock::Begin(World&, float& seconds) {
  if (done_ >= frames_) return false;
  // Frame k ends at round(k / fps) in whole microseconds, so frame lengths that do not divide
  // evenly (1/144 s) still add up exactly: 30 s is 1500 steps at any rate.
  auto endOf = [this](int64_t k) { return std::llround(double(k) * 1e6 / double(fps_)); };
  // The length is the gap between two rounded end times, so rounding never piles up. At 144 fps
  // the ends fall at 6944, 13889 and 20833 microseconds, giving frames of 6944, 6945 and 6944.
  int64_t micros = endOf(done_ + 1) - endOf(done_);
  ++done_;
  seconds = float(double(micros) / 1e6);
  return true;
}

// Every stop is tested after End, so the frame that meets it is still finished by the clock, and a
// limit of 0 seconds still runs one frame. The time limit ends the loop on the first frame that
// reaches or passes it.
void RunFrames(World& world, FrameClock& clock, const LoopStop& stop) {
  double elapsed = 0.0;
  float dt = 0.f;
  while (clock.Begin(world, dt)) {
    world.Frame(dt);
    clock.End(world);
    elapsed += double(dt);
    if (world.app().quitRequested) break;
    if (stop.whenRunIsOver && RunIsOver(world)) break;
    if (stop.afterSeconds && elapsed >= *stop.afterSeconds) break;
  }
}

bool ParsePress(const std::string& text, ScriptedPress& out, std::string& error) {
  auto at = text.rfind('@');
  if (at == std::string::npos || at == 0 || at + 1 == text.size()) {
    error = "--press " + QuoteName(text) + ": expected NAME@SECONDS";
    return false;
  }
  std::string num = text.substr(at + 1);
  char* end = nullptr;
  double s = std::strtod(num.c_str(), &end);
  // strtod stops at the first character it cannot use, so "2s" leaves `end` on the 's' and fails.
  // It also accepts "nan" and "inf", which the finite test turns away. `out` is untouched on
  // failure.
  if (!end || *end != '\0' || !std::isfinite(s) || s < 0.0) {
    error = "--press " + QuoteName(text) + ": " + QuoteName(num) + " is not a number of seconds (finite, 0 or more)";
    return false;
  }
  out.target = text.substr(0, at);
  out.seconds = s;
  return true;
}

namespace {

// A scene id match wins at once, even over a name match found earlier in the list; among equal
// names the first object is kept.
GameObject* FindButton(World& world, const std::string& target) {
  GameObject* byName = nullptr;
  for (const auto& o : world.objects()) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    auto* b = o->GetComponent<Button>();
    if (!b || !b->enabled()) continue;
    if (o->sceneId() == target) return o.get();
    if (!byName && o->name() == target) byName = o.get();
  }
  return byName;
}

// The button's centre as a normalised screen point, through its canvas's scaling.
bool CentreOf(World& world, GameObject& obj, Vec2& point) {
  auto* rt = obj.GetComponent<RectTransform>();
  Canvas* canvas = UiSystem::CanvasOf(obj);
  if (!rt || !canvas) return false;
  Vec2 screen = world.input().screenSize;
  Vec2 size = UiSystem::CanvasSize(*canvas, screen);
  Vec4 r = rt->ScreenRect(size);
  if (size.x <= 0.f || size.y <= 0.f) return false;
  // The rect is x, y, width and height in canvas units. On an 800x400 canvas, a rect at (100, 50)
  // of 200x100 gives (0.25, 0.25).
  point = Vec2((r.x + r.z * 0.5f) / size.x, (r.y + r.w * 0.5f) / size.y);
  return true;
}

}  // namespace

std::string WhyNotReachable(World& world, GameObject& button, Vec2 point) {
  // Written as a negated range test so that a NaN coordinate also counts as off screen.
  if (!(point.x >= 0.f && point.x <= 1.f && point.y >= 0.f && point.y <= 1.f)) {
    Vec2 screen = world.input().screenSize;
    char where[96];
    std::snprintf(where, sizeof where, "its centre (%.0f, %.0f) is off the %.0fx%.0f screen",
                  double(point.x * screen.x), double(point.y * screen.y), double(screen.x), double(screen.y));
    return where;
  }
  // Overlays come before the pause test because a dialog can itself pause the game, and the reason
  // should then name the dialog. The highest layer wins.
  const Overlay* top = nullptr;
  for (const Overlay* o : world.overlays())
    if (o->visible() && o->TakesTaps() && (!top || o->layer() > top->layer())) top = o;
  if (top) {
    const int layer = top->layer();
    return std::string("it is covered by the ") + (layer >= kLayerDialog     ? "dialog"
                                                   : layer >= kLayerAdScreen ? "ad screen"
                                                                             : "rate box");
  }
  if (world.paused()) return "the game is paused and hears no taps";
  GameObject* hit = UiOf(world).HitTest(point);
  // The tap goes to the nearest button at or above the element hit, as the UI hands it on.
  GameObject* takes = nullptr;
  // Climbs from the element hit: a label inside a button leads to that button. The canvas object
  // is itself tested before the climb stops there.
  for (GameObject* o = hit; o && !takes;) {
    if (auto* b = o->GetComponent<Button>(); b && b->enabled()) takes = o;
    if (o->GetComponent<Canvas>()) break;
    Transform* parent = o->transform().parent();
    o = parent ? &parent->gameObject() : nullptr;
  }
  if (takes == &button) return {};
  if (!hit) return "it takes no taps at its centre";
  return "it is covered by " + QuoteName((takes ? takes : hit)->name());
}

bool ButtonCentre(World& world, const std::string& target, Vec2& point) {
  GameObject* button = FindButton(world, target);
  return button && CentreOf(world, *button, point);
}

std::string WhyNotPressable(World& world, GameObject& button) {
  Vec2 point;
  if (!CentreOf(world, button, point)) return "it has no rect on a canvas";
  return WhyNotReachable(world, button, point);
}

namespace {

struct Script {
  std::vector<ScriptedPress> presses;
  std::vector<bool> done;
  std::string answer;
};

void Tick(World& world, Script& s) {
  double now = world.time().unscaledTime;
  for (size_t i = 0; i < s.presses.size(); ++i) {
    // The small slack lets a press fire on its own frame when the summed time falls a hair short,
    // such as 0.4999999999 for 0.5.
    if (s.done[i] || now + 1e-9 < s.presses[i].seconds) continue;
    // Marked before the attempt, so a refused press warns once and is not retried.
    s.done[i] = true;
    const std::string& target = s.presses[i].target;
    if (target == "back") {
      world.PressBack();
      Log::Info("--press back at " + std::to_string(now) + " s");
      continue;
    }
    GameObject* obj = FindButton(world, target);
    Vec2 point;
    if (!obj || !CentreOf(world, *obj, point)) {
      Log::Warn("--press " + BareName(target) + ": no active button with that id or name at " + std::to_string(now) +
                " s");
      continue;
    }
    if (std::string why = WhyNotReachable(world, *obj, point); !why.empty()) {
      Log::Warn("--press " + BareName(target) + ": not pressed at " + std::to_string(now) + " s: " + why);
      continue;
    }
    world.TapScreen(point);
    Log::Info("--press " + BareName(target) + " at " + std::to_string(now) + " s");
  }
  Dialogs& d = world.dialogs();
  if (!d.open() || s.answer.empty()) return;
  // One dialog at most is answered per tick. This word is matched exactly, case included, and
  // comes before the labels.
  if (s.answer == "dismiss") {
    d.Dismiss(world);
    return;
  }
  // Labels are matched ignoring case: "ok" answers an "Ok" and an "OK" alike.
  const DialogContent& top = *d.top();
  // The length test keeps std::equal from reading past the answer; unsigned char keeps tolower
  // defined for bytes above 127.
  auto same = [&](const std::string& label) {
    return label.size() == s.answer.size() &&
           std::equal(label.begin(), label.end(), s.answer.begin(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
  };
  for (const auto& b : top.buttons)
    if (same(b.label)) {
      std::string label = b.label;  // the dialog that holds it closes
      d.Press(world, label);
      return;
    }
  // A dialog the answer cannot close would hold the run (a blocking dialog pauses the game)
  // for good: it is dismissed, as the back key would.
  Log::Warn("--answer " + BareName(s.answer) + ": the dialog " + QuoteName(top.title) +
            " has no such button; dismissed instead");
  d.Dismiss(world);
}

}  // namespace

void InstallScriptedInput(World& world, std::vector<ScriptedPress> presses, std::string answer) {
  auto script = std::make_shared<Script>();
  // Sized before `presses` is moved from, since Tick indexes both lists together. The ticker
  // shares ownership of the script, which keeps it alive after this function returns.
  script->done.assign(presses.size(), false);
  script->presses = std::move(presses);
  script->answer = std::move(answer);
  world.AddTicker([script](World& w, float) { Tick(w, *script); });
}

}  // namespace sr
