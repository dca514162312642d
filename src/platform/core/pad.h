// The buttons of a gamepad, and the keys that stand for them when the keyboard plays alone.
// The window turns a controller's buttons and the keyboard's arrows, Tab, Enter and Space into
// these; a scripted run names them as written in PadButtonName.
#pragma once
#include <optional>
#include <string_view>

namespace sr {

enum class PadButton {
  A,      // press what is focused; in a course, tap at the reticle (Enter, Space)
  B,      // the back key
  Start,  // in a course: pause and continue
  Up,     // d-pad, arrow keys, W A S D
  Down,
  Left,
  Right,
  Next,      // Tab
  Previous,  // Shift+Tab
};

// "a", "b", "start", "up", "down", "left", "right", "next", "previous".
const char* PadButtonName(PadButton b);
std::optional<PadButton> PadButtonNamed(std::string_view name);
inline bool IsDirection(PadButton b) {
  return b == PadButton::Up || b == PadButton::Down || b == PadButton::Left || b == PadButton::Right;
}

}  // namespace sr
