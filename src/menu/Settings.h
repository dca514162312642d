// The settings toggle (slides the bars in and out) and the graphics button (cycles quality).
#pragma once
#include <memory>
#include <vector>

#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class Settings : public Component {
 public:
  static const char* KindName() { return "Settings"; }
  static void Describe(Fields<Settings>& f);

  bool ThisRuleSetting = false;                          // settings toggle role
  std::vector<Ref<GameObject>> BarsArray;                // the two bars, each with an animation player
  std::vector<std::shared_ptr<AnimationClip>> SettAnim;  // toggle's own clips: [0] opening, [1] closing
  std::vector<std::shared_ptr<AnimationClip>> BarAnim;   // bar clips; [0]'s length is the busy time
  bool ThisSettingGraphics = false;                      // graphics button role
  std::vector<std::shared_ptr<Picture>> SpriteArray;     // button picture for quality 1, 2, 3
  Ref<Image> Face;                                       // faded out before and in after a switch
  std::shared_ptr<AudioClip> Sound;                      // the toggle opening, a quality switch
  std::shared_ptr<AudioClip> SoundClose;                 // the toggle folding the bars away

  // The press of both roles; bound to the button as "OnDown".
  void OnDown();
  // Applies GraphicsSave to the quality level and the button's picture.
  void QualitySett();
  int nonTapTap() const { return NonTapTap; }
  int graphicsSave() const { return GraphicsSave; }
  int miniBat() const { return MiniBat; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  Routine ResetTime();
  // One switch state: fade out, then switch to `next` with its picture and fade-in state.
  void FadeOut(int next, int fadeInState);
  void FadeIn();

  int NonTapTap = 1;     // 1 ready to open, 2 opening, -1 ready to close, -2 closing
  int GraphicsSave = 0;  // current quality level, 1..3
  int MiniBat = 0;       // 0 idle; 1..3 fading out; 11, 22, 33 fading in
};

}  // namespace sr
