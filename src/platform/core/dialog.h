// The in-game dialog: a modal overlay with a title, a message, labelled buttons with actions
// and a dismiss listener. Never a blocking native message box: the frame loop goes on.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/overlay.h"

namespace sr {

struct DialogButton {
  std::string label;
  std::function<void()> action;  // may be empty: the button only closes the dialog
};

struct DialogContent {
  std::string title;
  std::string message;
  std::vector<DialogButton> buttons;
  std::function<void()> onDismiss;  // closed without a button (back key, tap outside, Dismiss)
};

// Dialogs of one world, newest on top. While one is open the game is paused (reason
// "dialog"), the back key dismisses the top dialog and reaches nothing else, and every tap
// goes to the top dialog: on a button it presses it, outside the panel it dismisses, on the
// panel elsewhere it does nothing.
class Dialogs : public Overlay {
 public:
  Dialogs();
  // Opens a dialog and returns its id; a dialog identical (title, message and labels) to one
  // already open is not opened again: 0. Logs "dialog: TITLE"; closing logs a line too.
  virtual int Show(GameContext& world, DialogContent content);
  bool open() const { return !stack_.empty(); }
  size_t openCount() const { return stack_.size(); }
  // The top dialog, or null.
  const DialogContent* top() const;
  // Presses the top dialog's button with this label: closes it, then runs its action (which
  // may open another dialog or load a scene; a throw is caught and logged). The "dialog" pause
  // is held across the action. False when the top dialog has no such button.
  bool Press(World& world, const std::string& label);
  // Closes the top dialog without a button: runs its dismiss listener. False when none is open.
  bool Dismiss(World& world);
  // Called with each dialog as it opens (the command line's --answer, logs).
  std::function<void(World&, const DialogContent&)> onOpened;
  // Non-blocking (headless runs that nobody answers): a dialog still opens, is logged and is
  // drawn, but pauses nothing and takes no tap or back key; only Press and Dismiss close it.
  // Set before the first dialog opens.
  void SetNonBlocking(bool on) { nonBlocking_ = on; }
  bool nonBlocking() const { return nonBlocking_; }

  int layer() const override { return kLayerDialog; }
  bool visible() const override { return open(); }
  bool HandleTap(World& world, Vec2 normalizedPoint, Vec2 screenPixels) override;
  bool TakesTaps() const override { return open() && !nonBlocking_; }
  bool HandleBack(World& world) override;
  void Draw(OverlayDraw& out, Vec2 screenPixels) const override;
  void FocusRects(std::vector<Vec4>& out, Vec2 screenPixels) const override;
  // Pixel rects of the top dialog's buttons, in order (drawing, tapping and tests agree).
  std::vector<Vec4> ButtonRects(Vec2 screenPixels) const;
  // Pixel rect of the top dialog's panel: a tap outside it dismisses. Zero when none is open.
  Vec4 PanelRect(Vec2 screenPixels) const;

 private:
  struct Open {
    int id;
    DialogContent content;
  };
  // Takes the top dialog off the stack; the "dialog" pause stays until Settle.
  DialogContent Pop(const char* how);
  // Lifts the pause once no dialog is left open.
  void Settle(World& world);
  // The top dialog's layout, kept while the same dialog shows on a screen of the same size:
  // wrapping its texts every drawn frame allocated.
  const PanelLayout& TopLayout(Vec2 screenPixels) const;
  void LayOut(const DialogContent& d, Vec2 screenPixels, PanelLayout& out) const;
  std::vector<Open> stack_;
  mutable PanelLayout layout_;
  mutable int layoutId_ = 0;
  mutable Vec2 layoutScreen_{-1.f};
  mutable std::pair<std::string, int> layoutShownAs_;  // language and text size
  mutable std::vector<std::string> shownLabels_;       // the buttons' texts as the player reads them
  mutable std::string labelScratch_, titleScratch_, messageScratch_;
  int nextId_ = 1;
  bool pauseHeld_ = false;  // this overlay's one "dialog" pause reason is held
  bool nonBlocking_ = false;
};

}  // namespace sr
