/*
 * Translates pad buttons to text and back through one shared table, so the name given for a listed
 * button reads back as that same button.
 */
#include "platform/core/pad.h"

#include <array>
#include <utility>

namespace sr {

namespace {
constexpr std::array<std::pair<PadButton, const char*>, 9> kNames{{
    {PadButton::A, "a"},
    {PadButton::B, "b"},
    {PadButton::Start, "start"},
    {PadButton::Up, "up"},
    {PadButton::Down, "down"},
    {PadButton::Left, "left"},
    {PadButton::Right, "right"},
    {PadButton::Next, "next"},
    {PadButton::Previous, "previous"},
}};
}  // namespace

const char* PadButtonName(PadButton b) {
  for (const auto& [button, name] : kNames)
    if (button == b) return name;
  return "?";
}

// The match is exact and case-sensitive: "up" gives PadButton::Up, while "Up" gives nullopt.
std::optional<PadButton> PadButtonNamed(std::string_view name) {
  for (const auto& [button, n] : kNames)
    if (name == n) return button;
  return std::nullopt;
}

}  // namespace sr
