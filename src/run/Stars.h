// Star rating on the camera rig: the hit budget during the run, 0..3 stars at the finish.
#pragma once
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class Stars : public Component {
 public:
  static const char* KindName() { return "Stars"; }
  static void Describe(Fields<Stars>& f);

  Ref<Image> Med;                        // the medal
  std::shared_ptr<Picture> Stars0;       // medal picture for 0 stars
  std::shared_ptr<Picture> Stars1;       // for 1 star
  std::shared_ptr<Picture> Stars2;       // for 2 stars
  std::shared_ptr<Picture> Stars3;       // for 3 stars
  int Hits = 5;                          // hit budget during the run; stars after FinishCall
  std::string ReitStars;                 // pref key of the course's best star count
  std::shared_ptr<AudioClip> SoundStar;  // played on the rig as each awarded star fills in; may be empty

  // Awards the stars, stores a new best and starts the medal animation.
  void FinishCall();
  // Stars for a remaining hit budget: 5+ -> 3, 3..4 -> 2, 1..2 -> 1, else 0.
  static int StarsFor(int budget);

  int getHits() const { return GetHits; }
  int puskProcess() const { return PuskProcess; }
  bool finishCalled() const { return finishCalled_; }

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  int GetHits = 0;        // best stars stored before this run
  int PuskProcess = 0;    // 1 while the medal animates
  int starsSounded_ = 0;  // stars whose sound has played during this fill
  bool finishCalled_ = false;
};

}  // namespace sr
