// A physics backend whose contacts the test tells it: each is delivered at the world's next
// physics step, after that step's FixedUpdate, to both objects, as the real backend delivers
// them (only to components enabled on active objects, none to an object gone meanwhile).
// For tests of what a trigger or a collision does, without bodies that must be made to meet.
#pragma once
#include <memory>
#include <vector>

#include "fakes/gravity_physics.h"
#include "platform/core/ref.h"

namespace sr::test {

class ScriptedContacts : public GravityOnlyPhysics {
 public:
  using GravityOnlyPhysics::GravityOnlyPhysics;

  void Trigger(GameObject& a, GameObject& b) { queued_.push_back({Ref<GameObject>(&a), Ref<GameObject>(&b), true}); }
  void Collide(GameObject& a, GameObject& b) { queued_.push_back({Ref<GameObject>(&a), Ref<GameObject>(&b), false}); }

  void Step(World&, float) override {
    std::vector<Contact> now;
    now.swap(queued_);
    for (const Contact& c : now) {
      // A contact delivered before this one may have switched either object off or removed it.
      for (int side = 0; side < 2; ++side) {
        GameObject* self = (side == 0 ? c.a : c.b).get();
        GameObject* other = (side == 0 ? c.b : c.a).get();
        if (!self || !other || !self->activeInHierarchy() || !other->activeInHierarchy()) break;
        for (size_t i = 0; i < self->components().size(); ++i) {
          Component* comp = self->components()[i].get();
          if (!comp->isActiveAndEnabled()) continue;
          if (c.trigger) ComponentHooks::TriggerEnter(*comp, *other);
          else ComponentHooks::CollisionEnter(*comp, *other);
        }
      }
      ++delivered;
    }
  }

  int delivered = 0;  // contacts handed out

 private:
  struct Contact {
    Ref<GameObject> a, b;
    bool trigger;
  };
  std::vector<Contact> queued_;
};

// The world's scripted contacts, put in on first use (keeping the gravity of a stand-in that
// was there).
inline ScriptedContacts& Contacts(World& w) {
  if (auto* c = dynamic_cast<ScriptedContacts*>(w.physics())) return *c;
  Vec3 g = w.physics() ? w.physics()->gravity() : Vec3(0.f, -9.81f, 0.f);
  auto made = std::make_unique<ScriptedContacts>(g);
  ScriptedContacts& ref = *made;
  w.SetPhysics(std::move(made));
  return ref;
}

// `a` enters trigger `b` (or the other way round: both hear of it) on the world's next step,
// which is run.
inline void EnterTrigger(World& w, GameObject& a, GameObject& b) {
  Contacts(w).Trigger(a, b);
  w.Step();
}
inline void EnterTrigger(World& w, Component& trigger, GameObject& other) {
  EnterTrigger(w, trigger.gameObject(), other);
}

// `a` and `b` begin to touch on the world's next step, which is run.
inline void BeginCollision(World& w, GameObject& a, GameObject& b) {
  Contacts(w).Collide(a, b);
  w.Step();
}

}  // namespace sr::test
