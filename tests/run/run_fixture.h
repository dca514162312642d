// A camera rig with the run's components and a HUD of plain UI objects, built in code.
#pragma once
#include <memory>

#include "fakes/scripted_contacts.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "run/Badly.h"
#include "run/CamAnim.h"
#include "run/Stars.h"
#include "run/SystemKilling.h"

namespace sr::test {

// The World owns the object, so the reference must not be used after the World is gone. The active
// state is set last, once the Image and its colour are in place.
inline GameObject& ImageObject(World& w, const char* name, float alpha, bool active = true) {
  GameObject& o = w.CreateObject(name);
  o.AddComponent<Image>().color = Color(0.8f, 0.1f, 0.1f, alpha);
  o.SetActive(active);
  return o;
}
inline GameObject& TextObject(World& w, const char* name, float alpha, bool active = true) {
  GameObject& o = w.CreateObject(name);
  o.AddComponent<Text>().color = Color(1.f, 1.f, 1.f, alpha);
  o.SetActive(active);
  return o;
}
// The result of the lookup is dereferenced unchecked, so the object must carry an Image; the same
// holds for TextOn and Text.
inline Image& ImageOn(GameObject& o) { return *o.GetComponent<Image>(); }
inline Text& TextOn(GameObject& o) { return *o.GetComponent<Text>(); }

// All pointers are borrowed from the World given to MakeRig, so a Rig must not outlive it.
struct Rig {
  GameObject* rig = nullptr;
  SystemKilling* run = nullptr;
  CamAnim* cam = nullptr;
  Badly* badly = nullptr;
  Stars* stars = nullptr;
  // Unlike the members above, these have no default value and are indeterminate until MakeRig
  // fills them.
  GameObject *percent, *bar, *ring, *point, *fon, *pause, *reset, *resetText, *scoreBack, *score, *noCollision, *music,
      *red, *medal;
};

// Defaults: an advance of 0.2 per step, drained by 100, on a 300-unit course.
inline Rig MakeRig(World& w, float speed = 0.2f, float convertation = 100.f, float maxDistance = 300.f) {
  Rig r;
  r.percent = &TextObject(w, "percent", 1.f);
  r.bar = &ImageObject(w, "bar", 1.f);
  r.ring = &w.CreateObject("ring");
  r.ring->AddComponent<RectTransform>().width = 75.f;
  r.point = &ImageObject(w, "point", 0.f, false);
  r.fon = &ImageObject(w, "gameover_back", 0.f, false);
  r.pause = &ImageObject(w, "pause_button", 1.f);
  r.reset = &ImageObject(w, "reset", 0.f, false);
  r.resetText = &TextObject(w, "reset_text", 0.f, false);
  r.scoreBack = &ImageObject(w, "score_back", 0.f, false);
  r.score = &TextObject(w, "score", 0.f, false);
  r.noCollision = &w.CreateObject("no_collision");
  r.noCollision->SetActive(false);
  r.music = &w.CreateObject("music");
  r.music->AddComponent<AudioSource>().volume = 1.f;
  r.red = &ImageObject(w, "red", 0.f, false);
  r.medal = &ImageObject(w, "medal", 0.f);
  ImageOn(*r.medal).fillAmount = 0.f;

  r.rig = &w.CreateObject("CameraRig");
  r.rig->SetTag("Camera");
  // The rig needs a player of its own, since TriggerOther starts its roll sound on the rig.
  r.rig->AddComponent<AudioSource>();
  r.run = &r.rig->AddComponent<SystemKilling>();
  r.cam = &r.rig->AddComponent<CamAnim>();
  r.badly = &r.rig->AddComponent<Badly>();
  r.stars = &r.rig->AddComponent<Stars>();

  // The references are filled in after the components were added and without a batch here, so
  // these components must not depend on them in Awake.
  SystemKilling& s = *r.run;
  s.WayPercent = r.percent->GetComponent<Text>();
  s.MaxDistance = maxDistance;
  s.LineReserve = r.bar->GetComponent<Image>();
  s.Convertation = convertation;
  s.CircleStats = r.ring->GetComponent<RectTransform>();
  s.BadlyPointGO = r.point;
  s.BadlyFonGO = r.fon;
  s.PauseGO = r.pause;
  s.TapResetGO = r.reset;
  s.TextResetGO = r.resetText;
  s.FonScorGO = r.scoreBack;
  s.TextScorGO = r.score;
  s.NoCollision = r.noCollision;
  // MakeFinish uses the same key, so the run and the finish share one stored distance.
  s.AssembleName = "course_test";
  s.Music = r.music;

  r.cam->speed = speed;
  // Both speeds get the same value. The trigger tests pass 0, so the rig stays where they put it
  // and positions can be compared exactly.
  r.cam->DoubleSpeed = speed;
  r.cam->Go = true;

  r.badly->RedFonGO = r.red;
  r.stars->Med = r.medal->GetComponent<Image>();
  r.stars->ReitStars = "course_test_stars";
  return r;
}

}  // namespace sr::test
