// The tutorial, in two roles: the controller (TapBox false) that shows three hints over one
// hint line and moves on as the player shatters tutorial panes and taps a tap box; and a tap
// box (TapBox true) whose taps the controller in SendCall counts.
#pragma once
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class Lessons : public Component {
 public:
  static const char* KindName() { return "Lessons"; }
  static void Describe(Fields<Lessons>& f);

  Ref<GameObject> LinePGO;         // hint line (Image); its alpha drives every fade
  Ref<GameObject> TextPGO;         // first hint (Text): shatter two panes
  Ref<GameObject> TextTGO;         // second hint (Text): tap the box
  Ref<GameObject> TextGGO;         // third hint (Text): needs no action
  int Message = 0;                 // tutorial panes shattered; each adds 1
  int MessageBox = 0;              // taps on tap boxes; each adds 1
  int TimeTapBox = 10;             // seconds from the first hint's appearance to the second's
  bool TapBox = false;             // this is a tap box, not the controller
  Ref<GameObject> SendCall;        // tap box only: the object with the controller
  bool WaitForEachLesson = false;  // controller: TimeTapBox counts from the first hint's end, not its start
  Ref<GameObject> Gives;           // tap box only: activated by its first tap (a reserve pickup); may be empty

  // Alpha added to or taken from the hint line per rendered frame while it fades.
  static constexpr float kFadeStep = 0.05f;

  // What a tap does; a scene may bind it to a touch event.
  void OnTouchDown();
  int process() const { return Process; }

 protected:
  void Start() override;
  void Update() override;
  void OnTap() override;

 private:
  Routine iStart();
  void TimePause();
  Routine TimePause2();
  Routine TimePause3();
  Routine TimePause4();

  Image* Line() const;
  Text* Hint(const Ref<GameObject>& go) const;
  void RaiseLine();
  void LowerLine();
  void CopyTo(const Ref<GameObject>& hint);

  int Process = 0;  // tutorial state: 0 idle, 1..4 and 6..8 as the hints go (5 unused)

  // The alpha each hint's own plate (an Image on the hint, if any) has in the scene: it fades
  // with its text, so a hint waiting to come in is not an empty bar.
  float platePAlpha_ = 1.f, plateTAlpha_ = 1.f, plateGAlpha_ = 1.f;
};

}  // namespace sr
