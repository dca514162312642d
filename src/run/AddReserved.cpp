// Reserve pickup: acts once, the first time its object is active.
#include "run/AddReserved.h"

#include "platform/services/quote.h"
#include "run/SystemKilling.h"

namespace sr {

void AddReserved::Describe(Fields<AddReserved>& f) {
  // The reserve runs from 0 to 100: a pickup adds within that, never takes.
  f.Add("ThisAdd", &AddReserved::ThisAdd).Range(0, 100).Required("Cam_Object", &AddReserved::Cam_Object);
  f.Check([](AddReserved& a, std::vector<std::string>& p) {
    if (a.Cam_Object && !a.Cam_Object->GetComponent<SystemKilling>())
      p.push_back("Cam_Object: object " + QuoteName(a.Cam_Object->name()) + " has no SystemKilling");
  });
}

void AddReserved::Start() {
  if (!Cam_Object) return;
  if (auto* run = Cam_Object->GetComponent<SystemKilling>()) {
    run->ReserveAdd = float(ThisAdd);
    run->AddReserv();
  }
}

}  // namespace sr
