// Room switch: the rooms of a course become active one after another and vanish behind.
#include "run/DestroyRoom.h"

#include "platform/core/world.h"

namespace sr {

void DestroyRoom::Describe(Fields<DestroyRoom>& f) {
  f.Add("ThisRoom", &DestroyRoom::ThisRoom, true)
      .Add("NextRoom", &DestroyRoom::NextRoom)
      .Add("Last", &DestroyRoom::Last);
  f.Check([](DestroyRoom& d, std::vector<std::string>& p) {
    if (!d.Last && !d.NextRoom) p.push_back("NextRoom: empty, and Last is not set");
  });
}

void DestroyRoom::OnTriggerEnter(GameObject& other) {
  if (!other.CompareTag("Camera")) return;
  // A second entry finds the room already gone.
  if (ThisRoom) world().Destroy(*ThisRoom);
  if (!Last && NextRoom) NextRoom->SetActive(true);
}

}  // namespace sr
