// Obstacle hits: sound, charge, red flash with a grace period, and the camera shake.
#include "run/Badly.h"

#include "platform/core/world.h"
#include "run/SystemKilling.h"
#include "common/scene_bits.h"

namespace sr {

using namespace run;

void Badly::Describe(Fields<Badly>& f) {
  f.Required("RedFonGO", &Badly::RedFonGO)
      .Asset("SoundBadly", &Badly::SoundBadly, "sound")
      .Add("BadlyNaw", &Badly::BadlyNaw);
  f.Check([](Badly& b, std::vector<std::string>& p) { NeedOn<Image>(b.RedFonGO, "RedFonGO", p); });
}

void Badly::OnTriggerEnter(GameObject& other) {
  if (!other.CompareTag("Badly")) return;
  // Grace while the flash fades, and off for good after the game over.
  if (BadlyNaw != 0) return;
  PlayOnce(gameObject(), SoundBadly);
  if (auto* run = GetComponent<SystemKilling>()) run->BadlySet();
  if (Image* red = ImageOf(RedFonGO)) red->color.a = 1.f;
  // Comfort settings: the flash may stay hidden and the rig still; the grace period runs on
  // the flash's alpha either way, so the rules of a hit do not change.
  if (prefs().GetInt("CameraShake", 1) != 0) StartRoutine("Shaking", Shaking());
  if (prefs().GetInt("RedFlash", 1) != 0) SetActive(RedFonGO, true);
  BadlyNaw = 1;
}

void Badly::FixedUpdate() {
  if (BadlyNaw != 1) return;
  Image* red = ImageOf(RedFonGO);
  if (!red) return;
  if (red->color.a > 0.f) {
    red->color.a = red->color.a - 0.02f;
  } else {
    BadlyNaw = 0;
    RedFonGO->SetActive(false);
  }
}

Routine Badly::Shaking() {
  // Alternating rolls that add up to zero, so the rig keeps its roll.
  static constexpr float kRolls[16] = {1.2f,  -1.2f, 1.4f, -1.4f, 1.2f,  -1.2f, 1.0f, -1.0f,
                                       -0.8f, 0.8f,  0.6f, -0.6f, -0.4f, 0.4f,  0.2f, -0.2f};
  for (int i = 0; i < 16; ++i) {
    transform().Rotate(Vec3(0.f, 0.f, kRolls[i]));
    if (i < 15) co_await WaitSeconds{0.05f};
  }
}

}  // namespace sr
