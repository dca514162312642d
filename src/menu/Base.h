// The level menu's page ring: one class for the page controller and the two arrows.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class Base : public Component {
 public:
  static const char* KindName() { return "Base"; }
  static void Describe(Fields<Base>& f);

  int AssembleInt = 0;                     // current page (controller) or a tap's working copy (arrow)
  Ref<GameObject> ObjectAssemble;          // the object carrying the page controller
  bool TapUp = false;                      // forward arrow role
  bool TapDown = false;                    // back arrow role
  bool PageController = false;             // page controller role: holds the current page, shows no medal at start
  bool NoLooper = true;                    // ready for a tap; false while this arrow's step runs
  std::vector<Ref<GameObject>> Rooms;      // the pages in ring order, each with an animation player
  std::shared_ptr<AnimationClip> aRight1;  // forward: played on the arriving page
  std::shared_ptr<AnimationClip> aRight2;  // forward: played on the leaving page
  std::shared_ptr<AnimationClip> aLeft1;   // back: played on the leaving page
  std::shared_ptr<AnimationClip> aLeft2;   // back: played on the arriving page
  std::shared_ptr<AudioClip> SoundL;       // played when the back arrow is tapped
  std::shared_ptr<AudioClip> SoundR;       // played when the forward arrow is tapped
  std::shared_ptr<AudioClip> SoundSlide;   // played as the pages start to slide, either way
  std::vector<std::string> StarsRe;        // best-stars key per page, or "Non" for no medal
  Ref<Image> Med;                          // the menu medal
  std::vector<std::shared_ptr<Picture>> MedSprites;  // medal picture for 0..3 stars
  int ThisMed = 0;                                   // stars of the page whose medal is (about to be) shown
  int ThisMedReset = 0;                              // medal fade: 0 idle, 1 swap, 2 reveal, -1 hide
  Ref<Image> PontWay;                                // arrow taps wait until this image is above 0.9 alpha
  Ref<GameObject> WayObject;                         // the object carrying the page indicator

  // The tap handling of both arrows; bound to UI presses as "Tap".
  void Tap();
  // Ring steps of AssembleInt over the pages.
  void AssembleFA();
  void AssembleFD();
  // A page step of some arrow is under way (controller only).
  bool moving() const { return moving_; }
  // Controller: turns the ring, one arrow step at a time the shorter way round, until `page`
  // is shown; bound to the page dots as "GoTo".
  void GoTo(int page);

 protected:
  void Start() override;
  void OnTap() override { Tap(); }
  void FixedUpdate() override;
  void Update() override;
  void OnDisable() override;

 private:
  Routine UpBlockF();
  Routine DownBlockF();
  Routine Step(bool forward);
  Base* Controller() const;
  // Stored best stars of a page's key; a value the medal has no picture for reads as 0.
  int StoredStars(const std::string& key);
  void SetMedPicture(int stars);

  bool moving_ = false;           // controller: an arrow's step has been accepted and not ended
  bool ownsMove_ = false;         // arrow: the step under way is this arrow's
  int goTo_ = -1;                 // controller: the page a dot asked for, until it is shown
  std::set<std::string> warned_;  // keys already reported as out of range
};

}  // namespace sr
