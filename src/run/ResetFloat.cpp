// Recentring trigger: keeps coordinates small on long courses by moving the world back.
#include "run/ResetFloat.h"

#include "platform/services/quote.h"
#include "platform/core/world.h"
#include "run/CamAnim.h"
#include "run/Finish.h"
#include "run/SystemKilling.h"

namespace sr {

void ResetFloat::Describe(Fields<ResetFloat>& f) {
  f.Required("ObjectCam", &ResetFloat::ObjectCam)
      .Required("ObjectRooms", &ResetFloat::ObjectRooms)
      .Add("DeleteFloat", &ResetFloat::DeleteFloat)
      .Required("FinishSend", &ResetFloat::FinishSend);
  // Each test skips a null reference, so these messages cover only objects that are set but lack
  // the component.
  f.Check([](ResetFloat& r, std::vector<std::string>& p) {
    if (r.ObjectCam && !r.ObjectCam->GetComponent<SystemKilling>())
      p.push_back("ObjectCam: object " + QuoteName(r.ObjectCam->name()) + " has no SystemKilling");
    if (r.ObjectCam && !r.ObjectCam->GetComponent<CamAnim>())
      p.push_back("ObjectCam: object " + QuoteName(r.ObjectCam->name()) + " has no CamAnim");
    if (r.FinishSend && !r.FinishSend->GetComponent<Finish>())
      p.push_back("FinishSend: object " + QuoteName(r.FinishSend->name()) + " has no Finish");
  });
}

void ResetFloat::OnTriggerEnter(GameObject& other) {
  if (!other.CompareTag("Camera")) return;
  // Both are checked before anything moves, so the rooms can't shift without the rig.
  if (!ObjectCam || !ObjectRooms) return;
  Transform& rooms = ObjectRooms->transform();
  Vec3 r = rooms.position();
  rooms.SetPosition(Vec3(r.x, r.y, r.z - DeleteFloat));
  Transform& cam = ObjectCam->transform();
  Vec3 c = cam.position();
  // The rig takes the same shift as the room root, which keeps their z separation. With
  // DeleteFloat 900, a rig at z 1000 lands at 100.
  cam.SetPosition(Vec3(c.x, c.y, c.z - DeleteFloat));
  // Set, not added: a later recentring holds only its own distance.
  if (FinishSend)
    if (auto* finish = FinishSend->GetComponent<Finish>()) finish->ResetFloatAdd = DeleteFloat;
  // CourseDistance() adds this back to the rig's z, so 100 + 900 still reads 1000 and the score
  // and way percentage don't drop.
  if (auto* run = ObjectCam->GetComponent<SystemKilling>()) run->ResetFloatAdd = DeleteFloat;
  if (auto* travel = ObjectCam->GetComponent<CamAnim>()) travel->OtherDistance = DeleteFloat;
  // The trigger goes once it has fired, as another entry would shift everything again.
  world().Destroy(gameObject());
}

}  // namespace sr
