/*
 * Limits a body's distance from Anchor by correcting its velocity in FixedUpdate rather than
 * moving it; LateUpdate then spreads the points between the two.
 */
#include "tappables/RopeLink.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"
#include "tappables/Needs.h"

namespace sr {

void RopeLink::Describe(Fields<RopeLink>& f) {
  f.Required("Anchor", &RopeLink::Anchor)
      .Add("Length", &RopeLink::Length)
      .Add("Stiffness", &RopeLink::Stiffness)
      .Add("Points", &RopeLink::Points)
      .Check([](RopeLink& c, std::vector<std::string>& p) {
        CheckCarries<Rigidbody>(c, p);
        if (c.Length <= 0.f) p.push_back("Length: must be above 0");
        if (c.Stiffness < 0.f) p.push_back("Stiffness: must not be negative");
      });
}

void RopeLink::FixedUpdate() {
  auto* body = GetComponent<Rigidbody>();
  if (!body || body->isKinematic || !Anchor) return;
  Vec3 d = transform().position() - Anchor->transform().position();
  float len = glm::length(d);
  if (len <= Length || len < 1e-5f) return;
  Vec3 dir = d / len;
  Vec3 v = body->velocity();
  float outward = std::max(0.f, glm::dot(v, dir));
  // At Length 3, Stiffness 10 and a distance of 3.2, a body leaving at 1 unit/s ends up returning
  // at 2: the outward 1 is removed and 0.2 * 10 is added inward. Sideways speed is kept, so it
  // still swings.
  body->SetVelocity(v - dir * (outward + (len - Length) * Stiffness));
}

void RopeLink::LateUpdate() {
  if (!Anchor || Points.size() < 2) return;
  Vec3 a = Anchor->transform().position(), b = transform().position();
  float slack = std::max(0.f, Length - glm::length(b - a));
  const size_t n = Points.size();
  for (size_t i = 0; i < n; ++i) {
    if (!Points[i]) continue;
    float t = float(i) / float(n - 1);
    // The sag is zero at both ends and deepest at t = 0.5, where 1 unit of slack lowers the point
    // by 0.5.
    Vec3 p = a + (b - a) * t - Vec3(0.f, 1.f, 0.f) * (slack * 2.f * t * (1.f - t));
    Points[i]->transform().SetPosition(p);
  }
}

}  // namespace sr
