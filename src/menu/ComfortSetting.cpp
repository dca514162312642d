// Comfort settings: stored at once, read by the courses at the next hit, sound or scene.
#include "menu/ComfortSetting.h"

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/texts.h"
#include "platform/core/world.h"

namespace sr {

// Keeps one preference in step with a position in Values. Start turns the stored number into the
// nearest position without writing anything back, and Tap moves on by one, stores the new value
// and refreshes the label through Show. Only the "Vol" key takes effect here, through
// ApplyStoredVolume; other keys are just stored.
void ComfortSetting::Describe(Fields<ComfortSetting>& f) {
  f.Add("Key", &ComfortSetting::Key)
      .Add("Float", &ComfortSetting::Float)
      .Add("Values", &ComfortSetting::Values)
      .Add("Names", &ComfortSetting::Names)
      .Add("Label", &ComfortSetting::Label)
      .Operation("Tap", &ComfortSetting::Tap);
  f.Check([](ComfortSetting& c, std::vector<std::string>& p) {
    if (c.Key.empty()) p.push_back("Key: empty");
    if (c.Values.empty()) p.push_back("Values: empty; a setting needs at least one choice");
    if (c.Names.size() != c.Values.size())
      p.push_back("Names: " + std::to_string(c.Names.size()) + " names for " + std::to_string(c.Values.size()) +
                  " values");
  });
}

void ApplyStoredVolume(Prefs& prefs) {
  float v = prefs.GetFloat("Vol", 1.f);
  // Anything outside 0..1, NaN included, falls back to full volume: a stored 1.5 plays at 1.
  AudioListener::SetVolume(v >= 0.f && v <= 1.f ? v : 1.f);
}

void ComfortSetting::Start() {
  if (Values.empty()) return;
  float stored = Float ? prefs().GetFloat(Key, Values[0]) : float(prefs().GetInt(Key, int(Values[0])));
  // What the UI shows now, which --text-size may have set for the run without storing it.
  if (Key == "TextSize") stored = float(TextsOf(world()).textSize());
  if (Key == "Palette") stored = float(TextsOf(world()).palette());
  // The nearest choice: a value edited by hand still lands on one of them.
  choice_ = 0;
  for (size_t i = 1; i < Values.size(); ++i)
    if (std::fabs(Values[i] - stored) < std::fabs(Values[size_t(choice_)] - stored)) choice_ = int(i);
  Show();
}

void ComfortSetting::Tap() {
  if (Values.empty()) return;
  choice_ = (choice_ + 1) % int(Values.size());
  float v = Values[size_t(choice_)];
  if (Float) prefs().SetFloat(Key, v);
  else prefs().SetInt(Key, int(std::lround(v)));
  if (Key == "Vol") ApplyStoredVolume(prefs());
  // The text size and the palette show from the next frame, in every canvas.
  if (Key == "TextSize") TextsOf(world()).SetTextSize(int(std::lround(v)));
  if (Key == "Palette") TextsOf(world()).SetPalette(int(std::lround(v)));
  Show();
}

void ComfortSetting::Show() {
  if (Label && size_t(choice_) < Names.size()) Label->text = Names[size_t(choice_)];
}

}  // namespace sr
