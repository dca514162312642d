// Small worlds for the tappable objects: a fake physics backend for gravity and contacts, DC sound clips
// whose level in the loopback mix tells which clips are sounding, and object builders.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "fakes/scripted_contacts.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "tappables/Lessons.h"
#include "tappables/register.h"

namespace sr::test {

// A clip of one constant level: in the loopback mix, the sum of what is sounding.
inline std::shared_ptr<AudioClip> DcClip(float level, float seconds = 2.f) {
  auto c = std::make_shared<AudioClip>();
  c->sampleRate = 44100;
  c->samples.assign(size_t(seconds * 44100), int16_t(std::lround(level * 32767.f)));
  return c;
}

class TapWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlatformComponents();
    RegisterTappablesComponents();
    loopback_ = AudioSystem::Init(AudioBackend::Loopback);
    world.SetPhysics(std::make_unique<ScriptedContacts>());
  }
  void TearDown() override { AudioSystem::Init(AudioBackend::Null); }

  void SetGravity(Vec3 g) { world.physics()->SetGravity(g); }
  void Frame() { world.Frame(1.f / 60.f); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void TapNow(GameObject& o) {
    world.Tap(o);
    Frame();
  }
  // The tap on a frame that takes no time: no fixed step runs, so step counts start after it.
  void TapInstantly(GameObject& o) {
    world.Tap(o);
    world.Frame(0.f);
  }

  // Mean level of the mix a little after now; skips the first samples where voices start.
  float SoundLevel() {
    if (!loopback_) return NAN;
    auto s = AudioSystem::RenderLoopback(512);
    if (s.size() < 512) return NAN;
    return std::accumulate(s.begin() + 256, s.end(), 0.f) / 256.f;
  }
  bool HasLoopback() const { return loopback_; }

  World world;

 private:
  bool loopback_ = false;
};

// The body a pane or a box needs: audio, rigid body, box collider, mesh.
inline GameObject& SolidObject(World& w, const char* name) {
  GameObject& o = w.CreateObject(name);
  o.AddComponent<AudioSource>();
  o.AddComponent<Rigidbody>().isKinematic = true;
  o.AddComponent<BoxCollider>();
  o.AddComponent<MeshRenderer>();
  return o;
}

inline float AngleAboutZ(Quat q) {
  Vec3 x = q * Vec3(1.f, 0.f, 0.f);
  return std::atan2(x.y, x.x) * 57.2957795f;
}

// A small tutorial: the hint line, three hints (all hidden and transparent), the controller
// and one tap box that reports to it.
struct Tutorial {
  GameObject *line, *first, *second, *third, *controllerObj, *boxObj;
  Lessons* c;

  Tutorial(World& w, int timeTapBox) {
    auto hidden = [&w](const char* name, bool image) -> GameObject& {
      GameObject& o = w.CreateObject(name);
      if (image) o.AddComponent<Image>().color = Color(1.f, 1.f, 1.f, 0.f);
      else o.AddComponent<Text>().color = Color(0.2f, 0.2f, 0.2f, 0.f);
      o.SetActive(false);
      return o;
    };
    line = &hidden("line", true);
    first = &hidden("hint_shatter", false);
    second = &hidden("hint_tap", false);
    third = &hidden("hint_done", false);
    controllerObj = &w.CreateObject("tutorial");
    c = &controllerObj->AddComponent<Lessons>();
    c->LinePGO = line;
    c->TextPGO = first;
    c->TextTGO = second;
    c->TextGGO = third;
    c->TimeTapBox = timeTapBox;
    boxObj = &w.CreateObject("tap_box");
    auto& box = boxObj->AddComponent<Lessons>();
    box.TapBox = true;
    box.SendCall = controllerObj;
  }
  float LineAlpha() const { return line->GetComponent<Image>()->color.a; }
  float TextAlpha(GameObject* t) const { return t->GetComponent<Text>()->color.a; }
};

}  // namespace sr::test
