// Gamepads as the window reports them, driven through SDL's virtual joysticks: no device is
// needed. Plugged in and out while the window is open, several at once, the last one used
// speaking for the stick.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/boot.h"
#include "platform/render/window.h"

namespace sr {
namespace {

class PadWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Window::Options o;
    o.width = 64;
    o.height = 64;
    o.hidden = true;
    o.vsync = false;
    std::string error;
    window_ = OpenWindow(o, error).release();
    ASSERT_TRUE(window_) << error;
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  void TearDown() override {
    while (!pads_.empty()) Unplug(pads_.back());
    Drain();
  }

  // A pad that maps as a standard controller, plugged in now.
  SDL_Joystick* PlugIn(const char* name) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    // Which buttons and axes the pad has: SDL maps those, in the standard order, to a controller.
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1u;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1u;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(index);
    EXPECT_TRUE(j) << SDL_GetError();
    pads_.push_back(j);
    Drain();
    return j;
  }
  void Unplug(SDL_Joystick* j) {
    // A virtual pad is detached by its place among the joysticks now, which plugging others
    // in and out changes.
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(j);
    std::erase(pads_, j);
  }
  // Everything the window has to say now (virtual pads report at the next pump).
  std::vector<WindowEvent> Drain() {
    std::vector<WindowEvent> out;
    for (int round = 0; round < 3; ++round) {
      WindowEvent e;
      while (window_->Poll(e)) out.push_back(e);
    }
    return out;
  }
  static std::vector<WindowEvent> Only(const std::vector<WindowEvent>& all, WindowEvent::Type t) {
    std::vector<WindowEvent> out;
    for (const auto& e : all)
      if (e.type == t) out.push_back(e);
    return out;
  }

  static Window* window_;
  std::vector<SDL_Joystick*> pads_;
};
Window* PadWindow::window_ = nullptr;

TEST_F(PadWindow, ButtonsAndTheDpadOfAPadPluggedInWhileOpenArriveAsPadEvents) {
  SDL_Joystick* pad = PlugIn("pad one");
  struct Case {
    SDL_GameControllerButton sdl;
    PadButton button;
  } cases[] = {{SDL_CONTROLLER_BUTTON_A, PadButton::A},
               {SDL_CONTROLLER_BUTTON_B, PadButton::B},
               {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
               {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::Down}};
  for (const Case& c : cases) {
    SDL_JoystickSetVirtualButton(pad, c.sdl, 1);
    auto down = Drain();
    auto presses = Only(down, WindowEvent::Type::PadPress);
    ASSERT_EQ(presses.size(), 1u) << PadButtonName(c.button);
    EXPECT_EQ(presses[0].button, c.button);
    SDL_JoystickSetVirtualButton(pad, c.sdl, 0);
    auto up = Drain();
    EXPECT_TRUE(Only(up, WindowEvent::Type::PadPress).empty()) << "a let-go is no press";
    if (IsDirection(c.button)) {
      // A d-pad direction is held between its press and its let-go: the reticle moves meanwhile.
      auto held = Only(down, WindowEvent::Type::PadHeld);
      ASSERT_EQ(held.size(), 1u);
      EXPECT_TRUE(held[0].held);
      auto letGo = Only(up, WindowEvent::Type::PadHeld);
      ASSERT_EQ(letGo.size(), 1u);
      EXPECT_FALSE(letGo[0].held);
    }
  }
}

TEST_F(PadWindow, TheStickIsReportedAsItMovesAndLetGoWhenItsPadIsUnplugged) {
  SDL_Joystick* pad = PlugIn("pad one");
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  auto moved = Only(Drain(), WindowEvent::Type::Stick);
  ASSERT_FALSE(moved.empty());
  EXPECT_NEAR(moved.back().travel.x, 1.f, 1e-3f);
  EXPECT_NEAR(moved.back().travel.y, 0.f, 1e-3f);
  Unplug(pad);
  auto gone = Only(Drain(), WindowEvent::Type::Stick);
  ASSERT_FALSE(gone.empty()) << "a stick held over when its pad goes must not stay held";
  EXPECT_EQ(gone.back().travel, Vec2(0.f));
}

TEST_F(PadWindow, OfTwoPadsTheLastOneUsedSpeaksForTheStick) {
  SDL_Joystick* one = PlugIn("pad one");
  SDL_Joystick* two = PlugIn("pad two");
  SDL_JoystickSetVirtualAxis(one, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  auto first = Only(Drain(), WindowEvent::Type::Stick);
  ASSERT_FALSE(first.empty());
  EXPECT_NEAR(first.back().travel.x, 1.f, 1e-3f);
  // The second pad's stick pushed down takes over, though the first is still held right.
  SDL_JoystickSetVirtualAxis(two, SDL_CONTROLLER_AXIS_LEFTY, 32767);
  auto second = Only(Drain(), WindowEvent::Type::Stick);
  ASSERT_FALSE(second.empty());
  EXPECT_NEAR(second.back().travel.x, 0.f, 1e-3f);
  EXPECT_NEAR(second.back().travel.y, 1.f, 1e-3f);
  // A press on the first gives it the word back, with its stick as it stands.
  SDL_JoystickSetVirtualButton(one, SDL_CONTROLLER_BUTTON_A, 1);
  auto back = Drain();
  auto stick = Only(back, WindowEvent::Type::Stick);
  ASSERT_FALSE(stick.empty());
  EXPECT_NEAR(stick.back().travel.x, 1.f, 1e-3f);
  EXPECT_EQ(Only(back, WindowEvent::Type::PadPress).size(), 1u);
  // Both pads' buttons are heard.
  SDL_JoystickSetVirtualButton(two, SDL_CONTROLLER_BUTTON_B, 1);
  auto b = Only(Drain(), WindowEvent::Type::PadPress);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].button, PadButton::B);
}

// The keyboard alone stands in for a pad: arrows and W A S D are the d-pad, Enter and Space
// are A, Tab and Shift+Tab step through the buttons; the mouse moved hands play back to the
// pointer once.
TEST_F(PadWindow, KeysStandForPadButtonsAndTheMouseTakesOverWhenMoved) {
  auto key = [](Uint32 type, SDL_Keycode k, Uint16 mod = KMOD_NONE) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  };
  struct Case {
    SDL_Keycode key;
    Uint16 mod;
    PadButton button;
  } cases[] = {{SDLK_SPACE, KMOD_NONE, PadButton::A},  {SDLK_RETURN, KMOD_NONE, PadButton::A},
               {SDLK_TAB, KMOD_NONE, PadButton::Next}, {SDLK_TAB, KMOD_LSHIFT, PadButton::Previous},
               {SDLK_UP, KMOD_NONE, PadButton::Up},    {SDLK_w, KMOD_NONE, PadButton::Up},
               {SDLK_a, KMOD_NONE, PadButton::Left},   {SDLK_RIGHT, KMOD_NONE, PadButton::Right}};
  for (const Case& c : cases) {
    key(SDL_KEYDOWN, c.key, c.mod);
    auto down = Drain();
    auto presses = Only(down, WindowEvent::Type::PadPress);
    ASSERT_EQ(presses.size(), 1u) << SDL_GetKeyName(c.key);
    EXPECT_EQ(presses[0].button, c.button) << SDL_GetKeyName(c.key);
    key(SDL_KEYUP, c.key, c.mod);
    auto up = Drain();
    EXPECT_EQ(Only(down, WindowEvent::Type::PadHeld).size(), IsDirection(c.button) ? 1u : 0u);
    EXPECT_EQ(Only(up, WindowEvent::Type::PadHeld).size(), IsDirection(c.button) ? 1u : 0u);
  }
  // Alt+Enter stays the full-screen switch, not a press.
  key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
  EXPECT_TRUE(Only(Drain(), WindowEvent::Type::PadPress).empty());
  key(SDL_KEYUP, SDLK_RETURN, KMOD_LALT);
  Drain();

  auto move = [] {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 3;
    SDL_PushEvent(&e);
  };
  move();
  move();
  EXPECT_EQ(Only(Drain(), WindowEvent::Type::Pointer).size(), 1u) << "once, after the keys were used";
  move();
  EXPECT_TRUE(Only(Drain(), WindowEvent::Type::Pointer).empty()) << "and not again while the mouse plays";
}

}  // namespace
}  // namespace sr
