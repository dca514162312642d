// --gamepad-script: a gamepad's stick and buttons by time, fed to the focus as a pad would.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "app/frame_loop.h"
#include "platform/core/world.h"
#include "platform/services/log.h"
#include "platform/services/quote.h"
#include "platform/services/regular_file.h"
#include "platform/ui/focus.h"

namespace sr {

namespace {

// Turns a text of timed gamepad events into calls on the focus. The file is read whole and parsed
// line by line into a list sorted by time, and a ticker then walks that list once, playing what
// has come due. Reading needs no world, so a script can be checked before a run starts. The walk
// stops at the first event still ahead, so it relies on the order the parser leaves.
constexpr std::uint64_t kMaxScriptBytes = 16u << 20;

// The whole word must be a number: "1.5x" stops at the x and fails. strtod also accepts "nan" and
// "inf", which the finite test turns away. The result is written even on failure.
bool Number(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && std::isfinite(out);
}

struct Player {
  std::vector<PadEvent> events;
  // Index of the first event not yet played; it only grows, so no event plays twice.
  size_t next = 0;
};

void Apply(Focus& focus, const PadEvent& e) {
  switch (e.kind) {
    case PadEvent::Kind::Stick: focus.SetStick(e.stick); break;
    case PadEvent::Kind::Press: focus.Press(e.button); break;
    case PadEvent::Kind::Hold:
      focus.SetHeld(e.button, true);
      focus.Press(e.button);  // a d-pad button steps the focus as it goes down, as a pad's does
      break;
    case PadEvent::Kind::Release: focus.SetHeld(e.button, false); break;
  }
}

}  // namespace

bool ParseGamepadScript(const std::string& text, const std::string& where, std::vector<PadEvent>& out,
                        std::string& error) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  // After a refusal this holds the events before the bad line, not yet sorted.
  out.clear();
  while (std::getline(in, line)) {
    ++lineNo;
    // Cut before splitting, so a line of comment alone has no words and is skipped, though still
    // counted for messages.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    if (words.empty()) continue;
    const std::string at = where + ": line " + std::to_string(lineNo) + ": ";
    PadEvent e;
    if (!Number(words[0], e.seconds) || e.seconds < 0.0) {
      error = at + QuoteName(words[0]) + " is not a number of seconds (finite, 0 or more)";
      return false;
    }
    const std::string& verb = words.size() > 1 ? words[1] : std::string();
    if (verb == "stick") {
      double x = 0.0, y = 0.0;
      // The word count is tested first, which keeps the indexing below in bounds.
      if (words.size() != 4 || !Number(words[2], x) || !Number(words[3], y) || std::abs(x) > 1.0 || std::abs(y) > 1.0) {
        error = at + "expected SECONDS stick X Y, each from -1 to 1 (y down)";
        return false;
      }
      e.kind = PadEvent::Kind::Stick;
      e.stick = Vec2(float(x), float(y));
    } else if (verb == "press" || verb == "hold" || verb == "release") {
      // A wrong word count and an unknown button both end as no button and share one message.
      std::optional<PadButton> b = words.size() == 3 ? PadButtonNamed(words[2]) : std::nullopt;
      if (!b) {
        error = at + "expected SECONDS " + verb +
                " BUTTON, the button one of a b start up down left right next previous" +
                (words.size() > 2 ? " (not " + QuoteName(words[2]) + ")" : "");
        return false;
      }
      if (verb != "press" && !IsDirection(*b)) {
        error = at + verb + " takes a direction (up down left right), not " + QuoteName(words[2]);
        return false;
      }
      e.kind = verb == "press"  ? PadEvent::Kind::Press
               : verb == "hold" ? PadEvent::Kind::Hold
                                : PadEvent::Kind::Release;
      e.button = *b;
    } else {
      error = at + "expected SECONDS stick X Y, or SECONDS press|hold|release BUTTON" +
              (verb.empty() ? "" : " (not " + QuoteName(verb) + ")");
      return false;
    }
    out.push_back(e);
  }
  // Events of one time keep the order written.
  std::stable_sort(out.begin(), out.end(), [](const PadEvent& a, const PadEvent& b) { return a.seconds < b.seconds; });
  return true;
}

bool ReadGamepadScript(const std::string& path, std::vector<PadEvent>& out, std::string& error) {
  std::string text, why;
  RegularFile file = RegularFile::OpenToRead(path, why);
  if (!file.ok() || !file.ReadAll(path, kMaxScriptBytes, text, why)) {
    error = "--gamepad-script: " + why;
    return false;
  }
  return ParseGamepadScript(text, "gamepad script " + QuoteName(path), out, error);
}

void InstallGamepadScript(World& world, std::vector<PadEvent> events) {
  auto player = std::make_shared<Player>();
  player->events = std::move(events);
  Log::Info("--gamepad-script: " + std::to_string(player->events.size()) + " events");
  // The ticker shares ownership of the player, which keeps the list and its position alive after
  // this function returns.
  world.AddTicker([player](World& w, float) {
    const double now = w.time().unscaledTime;
    Focus& focus = FocusOf(w);
    // The slack absorbs rounding: ten steps of 0.1 add up to just under 1, yet an event at 1 still
    // plays then. A long frame plays several: with ticks at 0.9 and 1.5, events at 1.0 and 1.2
    // both go out at 1.5, in order.
    while (player->next < player->events.size() && player->events[player->next].seconds <= now + 1e-9)
      Apply(focus, player->events[player->next++]);
  });
}

}  // namespace sr
