// The in-game dialog overlay: layout, input, and the order in which a closing dialog hands
// control back (close first, then the button's action or the dismiss listener).
#include "platform/core/dialog.h"

#include <algorithm>
#include <exception>

#include "platform/core/backend/world_access.h"
#include "platform/core/world.h"
#include "platform/services/log.h"
#include "platform/services/quote.h"

namespace sr {

namespace {

bool SameDialog(const DialogContent& a, const DialogContent& b) {
  if (a.title != b.title || a.message != b.message || a.buttons.size() != b.buttons.size()) return false;
  for (size_t i = 0; i < a.buttons.size(); ++i)
    if (a.buttons[i].label != b.buttons[i].label) return false;
  return true;
}

// A throwing action must not take the frame down with it, nor leave the dialog up.
void RunGuarded(const std::function<void()>& f, const std::string& title, const char* what) {
  if (!f) return;
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error("dialog " + QuoteName(title) + ": " + what + " failed: " + e.what());
  } catch (...) {
    Log::Error("dialog " + QuoteName(title) + ": " + what + " failed");
  }
}

}  // namespace

// The layout of a dialog's texts as the player reads them; presses still go by the English label.
Dialogs::Dialogs() { ReservePanel(layout_); }

// Through kept texts: a dialog opening lays itself out without allocating.
void Dialogs::LayOut(const DialogContent& d, Vec2 screen, PanelLayout& out) const {
  shownLabels_.resize(d.buttons.size());
  for (size_t i = 0; i < d.buttons.size(); ++i) shownLabels_[i].assign(Shown(d.buttons[i].label, labelScratch_));
  LayOutPanel(out, Shown(d.title, titleScratch_), Shown(d.message, messageScratch_), shownLabels_, screen, 1.f,
              TextScale());
}

int Dialogs::Show(GameContext& world, DialogContent content) {
  for (const auto& o : stack_)
    if (SameDialog(o.content, content)) return 0;
  if (!pauseHeld_ && !nonBlocking_) {
    pauseHeld_ = true;
    world.Pause("dialog");
  }
  int id = nextId_++;
  stack_.push_back({id, std::move(content)});
  Log::Debug("dialog: " + BareName(stack_.back().content.title));
  // The listener may answer the dialog at once: nothing of it is touched afterwards.
  if (onOpened) {
    DialogContent copy = stack_.back().content;
    try {
      onOpened(WorldAccess::Of(world), copy);
    } catch (const std::exception& e) {
      Log::Error("dialog " + QuoteName(copy.title) + ": open listener failed: " + e.what());
    }
  }
  return id;
}

const DialogContent* Dialogs::top() const { return stack_.empty() ? nullptr : &stack_.back().content; }

DialogContent Dialogs::Pop(const char* how) {
  DialogContent content = std::move(stack_.back().content);
  stack_.pop_back();
  Log::Debug("dialog closed: " + BareName(content.title) + " (" + how + ")");
  return content;
}

void Dialogs::Settle(World& world) {
  if (stack_.empty() && pauseHeld_) {
    pauseHeld_ = false;
    world.Resume("dialog");
  }
}

bool Dialogs::Press(World& world, const std::string& labelRef) {
  if (stack_.empty()) return false;
  // The caller's label may live in the dialog about to close.
  const std::string label = labelRef;
  const auto& buttons = stack_.back().content.buttons;
  auto it = std::find_if(buttons.begin(), buttons.end(), [&](const DialogButton& b) { return b.label == label; });
  if (it == buttons.end()) return false;
  // The action is moved out with the dialog: it may open another dialog, load a scene or
  // delete the object that built this one. The pause is held across it, so a dialog that
  // opens the next one does not let the game run (and the sound resume) in between.
  auto action = it->action;
  DialogContent closed = Pop(label.c_str());
  RunGuarded(action, closed.title, ("button \"" + label + "\"").c_str());
  Settle(world);
  return true;
}

bool Dialogs::Dismiss(World& world) {
  if (stack_.empty()) return false;
  DialogContent closed = Pop("dismissed");
  RunGuarded(closed.onDismiss, closed.title, "dismiss listener");
  Settle(world);
  return true;
}

bool Dialogs::HandleTap(World& world, Vec2 p, Vec2 screen) {
  if (stack_.empty() || nonBlocking_) return false;
  const PanelLayout& L = TopLayout(screen);
  Vec2 px = p * screen;
  for (size_t i = 0; i < L.buttons.size(); ++i)
    if (RectContains(L.buttons[i], px)) {
      // A copy: Press closes the dialog that holds the label.
      std::string label = stack_.back().content.buttons[i].label;
      Press(world, label);
      return true;
    }
  if (!RectContains(L.panel, px)) Dismiss(world);
  // Modal: a tap on the panel between buttons, or one that dismissed it, reaches nothing else.
  return true;
}

bool Dialogs::HandleBack(World& world) { return !nonBlocking_ && Dismiss(world); }

std::vector<Vec4> Dialogs::ButtonRects(Vec2 screen) const {
  if (stack_.empty()) return {};
  return TopLayout(screen).buttons;
}

void Dialogs::FocusRects(std::vector<Vec4>& out, Vec2 screen) const {
  if (!TakesTaps() || stack_.empty()) return;
  for (const Vec4& r : TopLayout(screen).buttons) out.push_back(r);
}

Vec4 Dialogs::PanelRect(Vec2 screen) const {
  if (stack_.empty()) return Vec4(0.f);
  return TopLayout(screen).panel;
}

const PanelLayout& Dialogs::TopLayout(Vec2 screen) const {
  // Ids are never reused, so the same id is the same content.
  if (layoutId_ != stack_.back().id || layoutScreen_ != screen || layoutShownAs_ != ShownAs()) {
    LayOut(stack_.back().content, screen, layout_);
    layoutId_ = stack_.back().id;
    layoutScreen_ = screen;
    layoutShownAs_ = ShownAs();
  }
  return layout_;
}

void Dialogs::Draw(OverlayDraw& out, Vec2 screen) const {
  if (stack_.empty()) return;
  const PanelLayout& L = TopLayout(screen);
  out.Quad(Vec4(0.f, 0.f, screen.x, screen.y), Color(0.f, 0.f, 0.f, 0.6f));
  out.Quad(L.panel, Color(0.96f, 0.96f, 0.97f, 1.f));
  if (!L.title.empty()) out.Label(L.titleRect, L.title, L.titleSize, Color(0.1f, 0.1f, 0.12f, 1.f));
  if (!L.message.empty()) out.Label(L.messageRect, L.message, L.messageSize, Color(0.22f, 0.22f, 0.26f, 1.f));
  for (size_t i = 0; i < L.buttons.size(); ++i) {
    out.Quad(L.buttons[i], Color(0.18f, 0.45f, 0.85f, 1.f));
    out.Label(L.buttons[i], L.labels[i], L.buttonSize, Color(1.f));
  }
}

}  // namespace sr
