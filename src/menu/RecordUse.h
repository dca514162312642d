// The record marker: stands in a course at the best distance reached until the level is won.
#pragma once
#include "platform/core/registry.h"

namespace sr {

class RecordUse : public Component {
 public:
  static const char* KindName() { return "RecordUse"; }
  static void Describe(Fields<RecordUse>& f);

  Ref<GameObject> FinishObj;  // the object carrying the course's Finish
  Ref<GameObject> Sprite;     // the visible part, shown 7 s after the level starts

  int distance() const { return Distance; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  Routine iStart();

  int Distance = 0;  // best distance read at creation
};

}  // namespace sr
