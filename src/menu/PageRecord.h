// A level page's record: the stars the level was won with and its best distance, as texts.
#pragma once
#include <string>

#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class PageRecord : public Component {
 public:
  static const char* KindName() { return "PageRecord"; }
  static void Describe(Fields<PageRecord>& f);

  std::string StarsKey;     // the level's best-stars key
  std::string DistanceKey;  // the level's best-distance key
  Ref<Text> StarsText;      // shows the stars as three marks, won ones filled
  Ref<Text> DistanceText;   // shows the best distance

  // Three marks for a star count; a count outside 0..3 shows as 0.
  static std::string StarMarks(int stars);

 protected:
  void Start() override;
};

}  // namespace sr
