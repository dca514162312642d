// One frame loop for the window, headless and screenshot runs. Each run brings its clock
// (a fixed simulated frame, or the wall clock with window events); pause, dialogs, ads and
// the scripted inputs of the command line are wired here once.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/pad.h"

namespace sr {

class World;

// Where the next frame's time comes from, and what happens around each frame.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  // Before a frame: gathers input into the world and gives the frame's unscaled seconds.
  // False ends the loop.
  virtual bool Begin(World& world, float& seconds) = 0;
  // After a frame (render and present in a window).
  virtual void End(World& /*world*/) {}
};

// Fixed frames of 1/fps seconds, `frames` of them: headless and screenshot runs.
class FixedClock : public FrameClock {
 public:
  FixedClock(float fps, int64_t frames) : fps_(fps), frames_(frames) {}
  bool Begin(World& world, float& seconds) override;

 private:
  float fps_;
  int64_t frames_;
  int64_t done_ = 0;
};

struct LoopStop {
  bool whenRunIsOver = false;          // headless: the run's end ends the loop
  std::optional<double> afterSeconds;  // unscaled seconds of frames
};

// Runs frames until the clock ends them, the game asks to quit, or a stop holds.
void RunFrames(World& world, FrameClock& clock, const LoopStop& stop);

// A press of the command line: the Button on the object with this scene id or name ("back":
// the back key) at this many unscaled seconds.
struct ScriptedPress {
  std::string target;
  double seconds = 0.0;
};
// "NAME@S"; false with `error` for a malformed one (S must be a finite number >= 0).
bool ParsePress(const std::string& text, ScriptedPress& out, std::string& error);

// --press and --answer: presses happen at the start of the first frame whose unscaled time
// has reached them, as a tap on the button's centre; a press no player could make (the centre
// off screen, or under a dialog, the ad screen or another element that takes taps) is refused
// with a warning saying why; every dialog is answered by pressing `answer` (its label in any
// case; "dismiss" dismisses) as soon as it is up, and one without such a button is dismissed
// with a warning. An empty answer leaves dialogs open (they are logged, never block the run).
void InstallScriptedInput(World& world, std::vector<ScriptedPress> presses, std::string answer);

// One line of a --gamepad-script: at `seconds` of unscaled time, the stick moves, a button is
// pressed, or a direction is held down or let go.
struct PadEvent {
  enum class Kind { Stick, Press, Hold, Release };
  double seconds = 0.0;
  Kind kind = Kind::Press;
  Vec2 stick{0.f};  // Stick: -1..1 each way, y down
  PadButton button = PadButton::A;
};
// Lines "SECONDS stick X Y", "SECONDS press BUTTON", "SECONDS hold DIRECTION", "SECONDS release
// DIRECTION"; '#' starts a comment. Sorted by time, lines of one time in the order written.
// False with `error` naming `where`, the line and the field at the first bad line.
bool ParseGamepadScript(const std::string& text, const std::string& where, std::vector<PadEvent>& out,
                        std::string& error);
// The same from a regular file of at most 16 MB.
bool ReadGamepadScript(const std::string& path, std::vector<PadEvent>& out, std::string& error);
// Each event reaches the world's focus (platform/ui/focus.h) at the start of the first frame
// whose unscaled time has reached it, as a pad's would; the focus acts on it in the next frame.
void InstallGamepadScript(World& world, std::vector<PadEvent> events);

class GameObject;
// Why a player's tap at `point` (normalised) would not press `button`, or empty when it would:
// the point is off screen, a dialog, the ad screen, the rate box or a pause holds every tap,
// or another element on top takes it.
std::string WhyNotReachable(World& world, GameObject& button, Vec2 point);
// The same for a tap on the button's centre, through its canvas's scaling.
std::string WhyNotPressable(World& world, GameObject& button);
// The centre of the active button with that scene id (or else name), as a normalised screen
// point (y down), where a player's tap would press it; false when there is none.
bool ButtonCentre(World& world, const std::string& target, Vec2& point);

}  // namespace sr
