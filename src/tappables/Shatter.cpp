/*
 * Carries out the parts of a break that different breakable objects have in common. The sound path
 * reads the world's gravity when the sound is asked for, picks a clip list by its strength, and
 * plays one random clip through the object's own AudioSource. That pick and the starting turn draw
 * from the same world generator, so an extra draw shifts later results. The clip check appends
 * messages to the caller's vector and stops nothing itself.
 */
#include "tappables/Shatter.h"

#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "common/scene_bits.h"

namespace sr {

float WorldGravityY(GameContext& world) { return world.gravity().value_or(Vec3(0.f)).y; }

void RandomQuarterTurn(Component& c) {
  // The upper bound is exclusive, so k is 0, 1 or 2, and k = 2 turns the object by 180 degrees.
  int k = c.world().random().Range(0, 3);
  c.transform().Rotate(Vec3(0.f, 0.f, float(k) * 90.f));
}

namespace {
void PlayOneOf(Component& c, const ClipList& clips) {
  if (clips.empty()) return;  // refused at load; a list emptied by code plays nothing
  int i = c.world().random().Range(0, int(clips.size()));
  if (auto* source = c.GetComponent<AudioSource>())
    source->PlayOneShot(clips[size_t(i)], run::EffectsVolume(c.gameObject()));
}
}  // namespace

void PlayShatterSound(Component& c, const ClipList& normal, const ClipList& noGravity) {
  float g = WorldGravityY(c.world());
  // Two separate tests, not an if/else: -9.81 plays from the first list, 0 from the second, and
  // exactly 1 or -1 plays nothing.
  if (UsesNormalShatterSounds(g)) PlayOneOf(c, normal);
  if (UsesNoGravityShatterSounds(g)) PlayOneOf(c, noGravity);
}

void FreezeAndHide(GameObject& obj) {
  // Each part is optional; an object without a body, box or mesh just skips that step.
  if (auto* body = obj.GetComponent<Rigidbody>()) body->SetKinematic(true);
  if (auto* box = obj.GetComponent<BoxCollider>()) box->SetEnabled(false);
  if (auto* mesh = obj.GetComponent<MeshRenderer>()) mesh->SetEnabled(false);
}

void CheckShatterSounds(const ClipList& normal, const ClipList& noGravity, std::vector<std::string>& p) {
  // The band depends on the gravity the level sets when it loads, so both lists must be usable.
  if (normal.empty()) p.push_back("AudioSound: needs at least one clip (played under gravity)");
  if (noGravity.empty()) p.push_back("AudioSoundNoGravity: needs at least one clip (played without gravity)");
  for (size_t i = 0; i < normal.size(); ++i)
    if (!normal[i]) p.push_back("AudioSound: entry " + std::to_string(i) + " is empty");
  for (size_t i = 0; i < noGravity.size(); ++i)
    if (!noGravity[i]) p.push_back("AudioSoundNoGravity: entry " + std::to_string(i) + " is empty");
}

}  // namespace sr
