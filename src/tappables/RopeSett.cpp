/*
 * Redraws a rope every frame by copying the world positions of its points into a line renderer,
 * and swings its own body on a tap by changing the velocity. MakeLineRoom must size the line
 * before positions are written, so it runs at load and again in each Update, which Awake also
 * calls directly.
 */
#include "tappables/RopeSett.h"

#include "platform/physics/rigidbody.h"
#include "tappables/Needs.h"
#include "common/scene_bits.h"

namespace sr {

void RopeSett::Describe(Fields<RopeSett>& f) {
  f.Required("Rope", &RopeSett::Rope)
      .Required("LineRope", &RopeSett::LineRope)
      .Add("ArrayPoint", &RopeSett::ArrayPoint)
      .Add("AddForce", &RopeSett::AddForce)
      .Asset("Sound", &RopeSett::Sound, "sound", true)
      .Add("OneForce", &RopeSett::OneForce)
      // A rope waking during play (its stretch of the course switched on) has its line's
      // room already.
      .Prepare([](RopeSett& c, int) { c.MakeLineRoom(); })
      .Check([](RopeSett& c, std::vector<std::string>& p) {
        CheckCarries<Rigidbody, AudioSource>(c, p);
        if (c.ArrayPoint.size() < size_t(kDrawnPoints)) {
          p.push_back("ArrayPoint: needs at least " + std::to_string(kDrawnPoints) + " points, has " +
                      std::to_string(c.ArrayPoint.size()));
          // Stops here because the loop below indexes the first eleven points and would read past
          // the end of a shorter list.
          return;
        }
        for (int i = 0; i < kDrawnPoints; ++i)
          if (!c.ArrayPoint[size_t(i)]) p.push_back("ArrayPoint: point " + std::to_string(i) + " is empty");
      });
}

// The line gets its room when the rope wakes, so its first frames on screen allocate nothing.
void RopeSett::Awake() { Update(); }

void RopeSett::Start() {
  if (Rope) Rope->SetActive(true);
}

void RopeSett::OnTap() { Doing(); }

void RopeSett::Doing() {
  if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(Sound, run::EffectsVolume(gameObject()));
  auto* body = GetComponent<Rigidbody>();
  if (!body) return;
  // Without OneForce the sign follows the side the body is on: with AddForce (0, 0, 3), a tap at
  // local z -1 adds -3 along z, and one at 0 or above adds 3.
  if (OneForce) {
    body->SetVelocity(body->velocity() + AddForce);
  } else if (transform().localPosition().z < 0.f) {
    body->SetVelocity(body->velocity() - AddForce);
  } else {
    body->SetVelocity(body->velocity() + AddForce);
  }
}

void RopeSett::MakeLineRoom() {
  LineRenderer* line = LineRope.get();
  // Only grows the line; one that already has eleven or more positions is left alone, so repeated
  // calls cost little.
  if (line && line->positions.size() < size_t(kDrawnPoints)) line->positions.resize(size_t(kDrawnPoints));
}

void RopeSett::Update() {
  LineRenderer* line = LineRope.get();
  if (!line) return;
  MakeLineRoom();
  // An empty point is skipped and its slot keeps the position it had.
  for (int i = 0; i < kDrawnPoints && size_t(i) < ArrayPoint.size(); ++i)
    if (GameObject* point = ArrayPoint[size_t(i)].get()) line->SetPosition(size_t(i), point->transform().position());
}

}  // namespace sr
