// Play without a pointer: the focus of a gamepad or the keyboard alone, and the aim reticle
// of a course. The window (and a scripted run) hands its stick and buttons in here; each frame,
// before the world's input stage, they become what a player's taps would be: a press of the
// focused button is a tap on its centre, A in a course a tap at the reticle, B the back key. So
// whatever takes taps first (a dialog, the ad screen, the rate box) takes the focus first too.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/overlay.h"
#include "platform/core/pad.h"

namespace sr {

class World;
class GameObject;

// Something the focus can land on: a UI button, or a button of the topmost overlay.
struct FocusTarget {
  Vec4 rect{0.f};                // pixels: x, y (top-left, y down), width, height
  GameObject* button = nullptr;  // the UI button; null for an overlay's
  int index = 0;                 // an overlay's: its place in the overlay's FocusRects
  Vec2 centre() const { return Vec2(rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f); }
};

// What the focus can land on now, in reading order: the topmost overlay's buttons while one
// that takes taps is up (none while the world is otherwise paused), else every interactable UI
// button a tap on its centre would press (on screen, not covered).
void FocusTargets(World& world, std::vector<FocusTarget>& out);
std::vector<FocusTarget> FocusTargets(World& world);
// The target a move from `from` in direction `dir` (Up, Down, Left or Right) lands on: the
// nearest whose centre lies that way, a sideways offset counting double. -1 when none does.
int FocusNeighbour(const std::vector<FocusTarget>& targets, int from, PadButton dir);

class Focus {
 public:
  explicit Focus(World& world);
  ~Focus();
  Focus(const Focus&) = delete;
  Focus& operator=(const Focus&) = delete;

  // --- what the window or a script reports
  // The last used pad's left stick, -1..1 each way (y down); a dead zone is applied here.
  void SetStick(Vec2 stick);
  // A d-pad button or arrow key held (moves the reticle) or let go.
  void SetHeld(PadButton direction, bool held);
  // A button pressed (taken at the next frame).
  void Press(PadButton button);
  // The mouse or a finger was used: the reticle and the highlight hide until the next press.
  void PointerUsed();

  // --- what the game decides
  // True while a course is being played: the stick moves the reticle and A taps at it.
  std::function<bool(World&)> aimWhen;
  // True where Start pauses and continues (a course, its pause table): it is the back key there.
  std::function<bool(World&)> startIsBackWhen;
  // Eases the reticle towards the nearest tappable thing under it.
  bool aimAssist = true;
  // Asked each time aiming begins, for the player's setting; null leaves aimAssist as it is.
  std::function<bool(World&)> assistWhen;

  // --- state
  bool shown() const { return shown_; }  // a pad or the keyboard was used last
  bool aiming() const { return aiming_; }
  Vec2 reticle() const { return reticle_; }  // normalised (0..1, y down)
  // The focused target as the last frame began (its button may be gone once the frame has
  // ended); false when nothing is focused or a course is being aimed at.
  bool focused(FocusTarget& out) const;
  // Presses of A made through the focus or the reticle (tests and logs).
  uint64_t presses() const { return presses_; }

  // Once per frame, before the input stage (a world ticker).
  void Tick(World& world, float unscaledSeconds);

  // The reticle's top speed at full stick, in the screen's shorter side per second.
  static constexpr float kReticleSpeed = 1.2f;
  // How far around the reticle aim assist looks, in the screen's shorter side.
  static constexpr float kAssistRadius = 0.07f;

 private:
  class Drawing;
  void Navigate(World& world, const std::vector<FocusTarget>& targets, PadButton dir);
  void Aim(World& world, float seconds);
  int IndexOfFocus(const std::vector<FocusTarget>& targets) const;
  void FocusOn(const FocusTarget& t);

  World& world_;
  std::vector<PadButton> queued_;
  std::vector<PadButton> pressing_;   // this tick's presses (kept for its room)
  std::vector<FocusTarget> targets_;  // this tick's targets (likewise)
  Vec2 stick_{0.f};
  bool held_[4] = {false, false, false, false};  // up, down, left, right
  bool shown_ = false;
  bool aiming_ = false;
  Vec2 reticle_{0.5f, 0.5f};
  // The focus, kept by what it is on: a UI button by id, an overlay's button by layer and place.
  uint64_t focusObject_ = 0;
  int focusLayer_ = -1, focusIndex_ = -1;
  Vec2 focusCentre_{-1.f};  // pixels: where the focus was, for a target that went away
  bool hasFocus_ = false;
  FocusTarget last_;
  // The stick held over as a move in focus mode: one step, then steps at the repeat rate.
  int stickDir_ = -1;
  float repeatIn_ = 0.f;
  uint64_t presses_ = 0;
  int loads_ = -1;  // the scene loads seen
  int ticker_ = 0;
  std::unique_ptr<Drawing> drawing_;
};

Focus& FocusOf(World& world);

}  // namespace sr
