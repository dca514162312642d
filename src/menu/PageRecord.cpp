// Page record: read once at scene start, when the player comes back from a level.
#include "menu/PageRecord.h"

#include "platform/core/world.h"

namespace sr {

// Fills two labels from the store in Start and never writes to it. A missing key reads as 0, which
// gives three hollow marks and the "Not played yet" text.
void PageRecord::Describe(Fields<PageRecord>& f) {
  f.Add("StarsKey", &PageRecord::StarsKey)
      .Add("DistanceKey", &PageRecord::DistanceKey)
      .Required("StarsText", &PageRecord::StarsText)
      .Required("DistanceText", &PageRecord::DistanceText);
  f.Check([](PageRecord& r, std::vector<std::string>& p) {
    if (r.StarsKey.empty()) p.push_back("StarsKey: empty");
    if (r.DistanceKey.empty()) p.push_back("DistanceKey: empty");
  });
}

std::string PageRecord::StarMarks(int stars) {
  if (stars < 0 || stars > 3) stars = 0;
  std::string out;
  // Two stars give two filled marks and one hollow one, so the text always has three marks.
  for (int i = 0; i < 3; ++i) out += i < stars ? "\u2605" : "\u2606";
  return out;
}

void PageRecord::Start() {
  if (StarsText) StarsText->text = StarMarks(prefs().GetInt(StarsKey, 0));
  if (DistanceText) {
    int best = prefs().GetInt(DistanceKey, 0);
    // A best of 0 or below counts as no run yet.
    DistanceText->text = best > 0 ? "Best " + std::to_string(best) + " m" : "Not played yet";
  }
}

}  // namespace sr
