// Settings toggle and graphics button; the chosen quality level is kept in the store.
#include "menu/Settings.h"

#include "platform/core/world.h"
#include "platform/fx/fx.h"
#include "common/scene_bits.h"

namespace sr {

using namespace run;

void Settings::Describe(Fields<Settings>& f) {
  f.Add("ThisRuleSetting", &Settings::ThisRuleSetting)
      .Add("BarsArray", &Settings::BarsArray)
      .Asset("SettAnim", &Settings::SettAnim, "animclip")
      .Asset("BarAnim", &Settings::BarAnim, "animclip")
      .Add("ThisSettingGraphics", &Settings::ThisSettingGraphics)
      .Asset("SpriteArray", &Settings::SpriteArray, "picture")
      .Add("Face", &Settings::Face)
      .Asset("Sound", &Settings::Sound, "sound")
      .Asset("SoundClose", &Settings::SoundClose, "sound")
      .Operation("OnDown", &Settings::OnDown);
  f.Check([](Settings& s, std::vector<std::string>& p) {
    if ((s.Sound || s.SoundClose) && !s.gameObject().GetComponent<AudioSource>())
      p.push_back("Sound: set, but the object has no AudioSource to play it");
    if (s.ThisRuleSetting) {
      // More than two bars pass the check, but OnDown moves only the first two.
      if (s.BarsArray.size() < 2)
        p.push_back("BarsArray: " + std::to_string(s.BarsArray.size()) + " bars; the toggle moves 2");
      for (auto& bar : s.BarsArray) NeedOn<Animation>(bar, "BarsArray", p);
      if (s.SettAnim.size() < 2)
        p.push_back("SettAnim: " + std::to_string(s.SettAnim.size()) + " clips; opening and closing need 2");
      if (s.BarAnim.size() < 2) p.push_back("BarAnim: " + std::to_string(s.BarAnim.size()) + " clips; the bars need 2");
      for (auto& c : s.SettAnim)
        if (!c) p.push_back("SettAnim: an entry is empty");
      for (auto& c : s.BarAnim)
        if (!c) p.push_back("BarAnim: an entry is empty");
    }
    if (s.ThisSettingGraphics) {
      if (s.SpriteArray.size() < 3)
        p.push_back("SpriteArray: " + std::to_string(s.SpriteArray.size()) + " pictures; quality 1, 2 and 3 need 3");
      if (!s.Face) p.push_back("Face: empty, but the graphics button fades it");
      if (!s.gameObject().GetComponent<Image>())
        p.push_back("ThisSettingGraphics: the button's own object has no Image");
    }
  });
}

void Settings::Awake() {
  if (!ThisSettingGraphics) return;
  // Asked before GetOrCreateInt, which may add the key and so hide that the player had not chosen
  // yet. With nothing stored, the quality level and the picture stay as they are.
  bool stored = prefs().HasKey("GraphicsSave");
  GraphicsSave = prefs().GetOrCreateInt("GraphicsSave", 2);
  if (stored) QualitySett();
}

void Settings::QualitySett() {
  // Levels count from 1 and pictures from 0, so level 3 takes SpriteArray[2]. A stored value
  // outside 1..3 changes nothing here, and OnDown ignores the graphics press for it too.
  if (GraphicsSave < 1 || GraphicsSave > 3) return;
  Quality::SetLevel(GraphicsSave);
  Image* own = gameObject().GetComponent<Image>();
  if (own && size_t(GraphicsSave - 1) < SpriteArray.size()) own->sprite = SpriteArray[size_t(GraphicsSave - 1)];
}

// The toggle runs 1, 2, -1, -2 and back to 1. A press during 2 or -2 matches neither branch, so
// the clips are not restarted halfway; ResetTime ends those two busy states.
void Settings::OnDown() {
  if (ThisRuleSetting) {
    // Both helpers return an empty result past the end of their list, so short lists are not read
    // out of bounds.
    auto clip = [](const std::vector<std::shared_ptr<AnimationClip>>& v, size_t i) {
      return i < v.size() ? v[i] : nullptr;
    };
    auto bar = [this](size_t i) { return i < BarsArray.size() ? BarsArray[i] : Ref<GameObject>(); };
    Ref<GameObject> self(&gameObject());
    if (NonTapTap == 1) {
      NonTapTap = 2;
      PlayClip(self, clip(SettAnim, 0));
      PlayOnce(gameObject(), Sound);
      PlayClip(bar(0), clip(BarAnim, 0));
      PlayClip(bar(1), clip(BarAnim, 1));
      StartRoutine("ResetTime", ResetTime());
    }
    if (NonTapTap == -1) {
      NonTapTap = -2;
      PlayClip(self, clip(SettAnim, 1));
      PlayOnce(gameObject(), SoundClose);
      // Closing swaps the bar clips: the first bar now plays the clip the second one opened with,
      // and the other way round.
      PlayClip(bar(0), clip(BarAnim, 1));
      PlayClip(bar(1), clip(BarAnim, 0));
      StartRoutine("ResetTime", ResetTime());
    }
  }
  // Taken only when idle, so a running fade cannot be restarted. The current level doubles as the
  // fade-out state: at level 2 MiniBat becomes 2, and Update then fades towards level 3.
  if (ThisSettingGraphics && MiniBat == 0 && GraphicsSave >= 1 && GraphicsSave <= 3) {
    MiniBat = GraphicsSave;
    PlayOnce(gameObject(), Sound);
  }
}

Routine Settings::ResetTime() {
  // Without a first bar clip the wait is 0 seconds. That clip's length also times the closing,
  // though the first bar then plays the other clip.
  co_await WaitSeconds{!BarAnim.empty() && BarAnim[0] ? BarAnim[0]->length : 0.f};
  NonTapTap = NonTapTap == 2 ? -1 : 1;
}

// Called once per Update while the state lasts, and only with Face set. The switch comes on the
// first call that finds alpha at or below 0, so the new picture appears while Face is faded out.
void Settings::FadeOut(int next, int fadeInState) {
  if (Face->color.a > 0.f) {
    Face->color.a = Face->color.a - 0.1f;
    return;
  }
  GraphicsSave = next;
  MiniBat = fadeInState;
  Quality::SetLevel(next);
  Image* own = gameObject().GetComponent<Image>();
  if (own && size_t(next - 1) < SpriteArray.size()) own->sprite = SpriteArray[size_t(next - 1)];
  // Stored only at the switch, so leaving the scene during the fade-out keeps the old level.
  prefs().SetInt("GraphicsSave", next);
}

void Settings::FadeIn() {
  if (Face->color.a < 1.f) Face->color.a = Face->color.a + 0.1f;
  else MiniBat = 0;
}

void Settings::Update() {
  if (!ThisSettingGraphics || !Face) return;
  // Examined in the order 1, 11, 2, 22, 3, 33: a switch and its first fade-in step share a
  // frame; a finished fade-in ends the frame's work.
  if (MiniBat == 1) FadeOut(2, 11);
  if (MiniBat == 11) {
    FadeIn();
    if (MiniBat == 0) return;
  }
  if (MiniBat == 2) FadeOut(3, 22);
  if (MiniBat == 22) {
    FadeIn();
    if (MiniBat == 0) return;
  }
  // The last level wraps round: from 3 the switch goes to 1, state 33 fades Face back in, and the
  // next press starts from 1.
  if (MiniBat == 3) FadeOut(1, 33);
  if (MiniBat == 33) FadeIn();
}

}  // namespace sr
