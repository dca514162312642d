// The in-game dialog overlay.
#include "platform/services/dialog.h"

#include "platform/core/world.h"

namespace sr {

namespace {
// Compares only what the player sees; two dialogs that differ just in their actions count as the
// same.
bool SameDialog(const DialogSpec& a, const DialogSpec& b) {
  if (a.title != b.title || a.message != b.message || a.buttons.size() != b.buttons.size()) return false;
  for (size_t i = 0; i < a.buttons.size(); ++i)
    if (a.buttons[i].label != b.buttons[i].label) return false;
  return true;
}
}  // namespace

int Dialogs::Show(World& world, DialogSpec spec) {
  for (const auto& o : stack_)
    if (SameDialog(o.spec, spec)) return 0;
  // Only the first dialog pauses the world, matching Close, which resumes it when the last one
  // goes.
  if (stack_.empty()) world.Pause("dialog");
  stack_.push_back({nextId_++, std::move(spec)});
  if (onOpened) onOpened(world, stack_.back().spec);
  // The onOpened handler may already have closed the dialog, so the stack can be empty here.
  return stack_.empty() ? 0 : stack_.back().id;
}

const DialogSpec* Dialogs::top() const { return stack_.empty() ? nullptr : &stack_.back().spec; }

// Needs a non-empty stack; Press and Dismiss check that before calling.
void Dialogs::Close(World& world) {
  stack_.pop_back();
  if (stack_.empty()) world.Resume("dialog");
}

bool Dialogs::Press(World& world, const std::string& label) {
  if (stack_.empty()) return false;
  for (const auto& b : stack_.back().spec.buttons)
    if (b.label == label) {
      // Copied because Close destroys the button that owns it. It runs after closing, so an action
      // that shows another dialog does not have that one popped.
      auto action = b.action;
      Close(world);
      if (action) action();
      return true;
    }
  return false;
}

bool Dialogs::Dismiss(World& world) {
  if (stack_.empty()) return false;
  auto listener = stack_.back().spec.onDismiss;
  Close(world);
  if (listener) listener();
  return true;
}

bool Dialogs::HandleTap(World& world, Vec2 p, Vec2 screen) {
  if (stack_.empty()) return false;
  auto rects = ButtonRects(screen);
  // The tap arrives as fractions of the screen, while the button rectangles are in pixels.
  Vec2 px = p * screen;
  for (size_t i = 0; i < rects.size(); ++i)
    if (RectContains(rects[i], px)) {
      Press(world, stack_.back().spec.buttons[i].label);
      return true;
    }
  // A tap beside the buttons is still consumed while a dialog is open.
  return true;
}

bool Dialogs::HandleBack(World& world) { return Dismiss(world); }

std::vector<Vec4> Dialogs::ButtonRects(Vec2 screen) const {
  std::vector<Vec4> out;
  if (stack_.empty()) return out;
  size_t n = stack_.back().spec.buttons.size();
  // The buttons share the middle half of the screen's width. With two, w is 0.25, so they start at
  // 0.26 and 0.51 and are each 0.23 wide.
  float w = 0.5f / float(n ? n : 1);
  for (size_t i = 0; i < n; ++i) out.push_back(ScreenRect(Vec4(0.25f + w * float(i) + 0.01f, 0.6f, w - 0.02f, 0.08f), screen));
  return out;
}

void Dialogs::Draw(OverlayDraw& out, Vec2 screen) const {
  if (stack_.empty()) return;
  const DialogSpec& d = stack_.back().spec;
  out.Quad(Vec4(0, 0, screen.x, screen.y), Color(0, 0, 0, 0.55f));
  out.Quad(ScreenRect(Vec4(0.22f, 0.25f, 0.56f, 0.46f), screen), Color(0.96f, 0.96f, 0.97f, 1));
  out.Label(ScreenRect(Vec4(0.24f, 0.28f, 0.52f, 0.08f), screen), d.title, int(screen.y * 0.045f), Color(0.1f, 0.1f, 0.12f, 1));
  out.Label(ScreenRect(Vec4(0.24f, 0.37f, 0.52f, 0.2f), screen), d.message, int(screen.y * 0.028f), Color(0.2f, 0.2f, 0.24f, 1));
  // The same rectangles HandleTap tests, so what is drawn is what can be pressed.
  auto rects = ButtonRects(screen);
  for (size_t i = 0; i < rects.size(); ++i) {
    out.Quad(rects[i], Color(0.18f, 0.45f, 0.85f, 1));
    out.Label(rects[i], d.buttons[i].label, int(screen.y * 0.032f), Color(1));
  }
}

}  // namespace sr
