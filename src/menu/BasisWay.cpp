// Page indicator steps: out, jump, in, 0.1 alpha per physics step.
#include "menu/BasisWay.h"

#include "platform/core/object.h"
#include "common/scene_bits.h"

namespace sr {

void BasisWay::Describe(Fields<BasisWay>& f) {
  f.Required("SpritesBase", &BasisWay::SpritesBase)
      .Add("GoInNew", &BasisWay::GoInNew)
      .Add("PointPosition", &BasisWay::PointPosition)
      .Add("Process", &BasisWay::Process)
      .Operation("ResetPosition", &BasisWay::ResetPosition);
  f.Check([](BasisWay& w, std::vector<std::string>& p) {
    if (w.PointPosition.empty()) p.push_back("PointPosition: empty; the indicator needs a slot per page");
  });
}

void BasisWay::FixedUpdate() {
  if (!SpritesBase) return;
  Image& img = *SpritesBase;
  if (Process == 1) {
    if (img.color.a > 0.f) {
      img.color.a = img.color.a - 0.1f;
    } else {
      Process = 2;
      int slot = run::Truncate(GoInNew);
      // A slot the list does not have leaves the indicator where it is rather than reading
      // past the list.
      if (slot >= 0 && size_t(slot) < PointPosition.size()) {
        Transform& t = SpritesBase->transform();
        Vec3 at = t.localPosition();
        t.SetLocalPosition(Vec3(PointPosition[size_t(slot)], at.y, at.z));
      }
    }
  }
  if (Process == 2) {
    if (img.color.a < 1.f) img.color.a = img.color.a + 0.1f;
    else Process = 0;
  }
}

}  // namespace sr
