// Level list painting, one image per frame, and the level buttons' fade into a level.
#include "menu/BaseOpen.h"

#include <algorithm>
#include <cmath>

#include "platform/services/quote.h"
#include "platform/core/world.h"
#include "platform/scenefile/scenefile.h"
#include "platform/services/log.h"
#include "common/scene_bits.h"

namespace sr {

using namespace run;

void BaseOpen::Describe(Fields<BaseOpen>& f) {
  f.Add("ThisBase", &BaseOpen::ThisBase)
      .Add("Levels", &BaseOpen::Levels)
      .Asset("OpenLevels", &BaseOpen::OpenLevels, "picture")
      .Asset("BlokLevels", &BaseOpen::BlokLevels, "picture")
      .Add("LevelsList", &BaseOpen::LevelsList)
      .Add("LevelsListName", &BaseOpen::LevelsListName)
      .Add("MusicPlay", &BaseOpen::MusicPlay)
      .Add("Fon2", &BaseOpen::Fon2)
      .Add("Fon2GO", &BaseOpen::Fon2GO)
      .Add("Loading", &BaseOpen::Loading)
      .Asset("Sound", &BaseOpen::Sound, "sound")
      .Asset("LockedSound", &BaseOpen::LockedSound, "sound")
      .Add("LockedLine", &BaseOpen::LockedLine)
      .Operation("Tap", &BaseOpen::Tap);
  f.Check([](BaseOpen& b, std::vector<std::string>& p) {
    // One component serves two roles. A painter needs only its image and picture lists checked, so
    // it returns before the button checks below.
    if (b.ThisBase) {
      for (size_t i = 0; i < b.Levels.size(); ++i)
        if (!b.Levels[i]) p.push_back("Levels[" + std::to_string(i) + "]: empty");
      // Update picks a picture by the level's own index, so a longer list passes while 4 pictures
      // for 5 levels is reported.
      if (b.OpenLevels.size() < b.Levels.size())
        p.push_back("OpenLevels: " + std::to_string(b.OpenLevels.size()) + " pictures for " +
                    std::to_string(b.Levels.size()) + " levels");
      if (b.BlokLevels.size() < b.Levels.size())
        p.push_back("BlokLevels: " + std::to_string(b.BlokLevels.size()) + " pictures for " +
                    std::to_string(b.Levels.size()) + " levels");
      return;
    }
    if (b.LevelsList < 0 || size_t(b.LevelsList) >= b.LevelsListName.size())
      p.push_back("LevelsList: level " + std::to_string(b.LevelsList) + " has no entry in LevelsListName (" +
                  std::to_string(b.LevelsListName.size()) + " names)");
    for (size_t i = 0; i < b.LevelsListName.size(); ++i) {
      const std::string& n = b.LevelsListName[i];
      if (!SceneIsKnown(n))
        p.push_back("LevelsListName[" + std::to_string(i) + "]: " + QuoteName(n) + " names no scene");
    }
    if (!b.Fon2) p.push_back("Fon2: empty, but a level button fades the cover in");
    if (!b.Fon2GO) p.push_back("Fon2GO: empty, but a level button shows the cover");
    NeedOn<AudioSource>(b.MusicPlay, "MusicPlay", p);
  });
}

// Only the painter reads progress here; a button reads it at each tap. Setting SyclesOpen hands
// the painting over to Update.
void BaseOpen::Start() {
  if (!ThisBase) return;
  AssembleL = prefs().GetOrCreateInt("AssembleL", AssembleL);
  SyclesOpen = true;
}

namespace {
constexpr float kShakeSeconds = 0.35f;
constexpr float kShakeUnits = 14.f;  // canvas units at the start, dying away
// Over the 0.35 s shake this gives 0.35 * 9 = 3.15 swings.
constexpr float kShakeHz = 9.f;
}  // namespace

// A tap on a level not yet open answers so the player knows it was heard and what to do.
void BaseOpen::Refuse() {
  // Take the rest position only when no shake is running; a second tap mid-shake would otherwise
  // store a displaced x and leave the button there.
  if (shakeLeft_ <= 0.f) shakeFrom_ = transform().localPosition().x;
  shakeLeft_ = kShakeSeconds;
  PlayOnce(gameObject(), LockedSound);
  const std::string line = "Finish level " + std::to_string(LevelsList - 1) + " to open it";
  if (LockedLine) LockedLine->text = line;
  Log::Info("menu: level " + std::to_string(LevelsList) + " is locked: " + line);
}

void BaseOpen::Update() {
  if (shakeLeft_ > 0.f) {
    // Unscaled time keeps the shake independent of the time scale. The clamp makes the last pass
    // land on exactly 0, where the offset vanishes and x returns to shakeFrom_.
    shakeLeft_ = std::max(0.f, shakeLeft_ - world().time().unscaledDeltaTime);
    const float left = shakeLeft_ / kShakeSeconds;
    Vec3 p = transform().localPosition();
    const float elapsed = kShakeSeconds - shakeLeft_;
    // Halfway, at 0.175 s, the swing is down to 14 * 0.5 = 7 units and the sine is about -0.45, so
    // the button sits roughly 3.2 units left of rest.
    p.x = shakeFrom_ + kShakeUnits * left * std::sin(elapsed * 2.f * 3.14159265f * kShakeHz);
    transform().SetLocalPosition(p);
  }
  if (!SyclesOpen) return;
  if (size_t(SyclesNaw) < Levels.size()) {
    size_t i = size_t(SyclesNaw);
    // Same comparison as in Tap, so picture and behaviour agree: with AssembleL at 2, levels 0 to
    // 2 are painted open and 3 onward locked.
    const auto& pics = AssembleL < SyclesNaw ? BlokLevels : OpenLevels;
    if (Levels[i] && i < pics.size()) Levels[i]->sprite = pics[i];
    SyclesNaw = SyclesNaw + 1;
  }
  // Tested after the step, so painting ends in the frame that handles the last image, and at once
  // for an empty list.
  if (size_t(SyclesNaw) >= Levels.size()) SyclesOpen = false;
}

void BaseOpen::Tap() {
  if (ThisBase) return;
  AssembleL = prefs().GetInt("AssembleL", 0);
  if (AssembleL < LevelsList) {
    Refuse();
    return;
  }
  // Remember the volume only on the first tap; during the fade or a pending load it is already
  // lowered, and LiftCover would restore that instead.
  if (!TimeDown && !loadAsked_)
    if (AudioSource* music = AudioOf(MusicPlay)) musicVolume_ = music->volume;
  TimeDown = true;
  SetActive(Loading, true);
  SetActive(Fon2GO, true);
  PlayOnce(gameObject(), Sound);
}

// Undoes what Tap and the fade changed, leaving the menu usable after a level fails to open.
void BaseOpen::LiftCover() {
  if (Fon2) Fon2->color.a = 0.f;
  SetActive(Fon2GO, false);
  SetActive(Loading, false);
  if (AudioSource* music = AudioOf(MusicPlay)) music->volume = musicVolume_;
}

void BaseOpen::FixedUpdate() {
  if (loadAsked_ && !world().scenes().loadPending()) {
    // A load that worked would have taken this object with the menu; it is still here, so
    // the level was refused. The menu comes back instead of staying dark and silent.
    loadAsked_ = false;
    Log::Error("menu: level " + std::to_string(LevelsList) + " would not load: " + world().scenes().lastError());
    LiftCover();
    return;
  }
  if (!TimeDown || !Fon2) return;
  if (Fon2->color.a < 1.f) {
    if (AudioSource* music = AudioOf(MusicPlay)) music->volume = music->volume - 0.02f;
    // From a clear cover, 0.02 per fixed step takes about 50 steps to reach full alpha.
    Fon2->color.a = Fon2->color.a + 0.02f;
  } else {
    TimeDown = false;
    if (LevelsList >= 0 && size_t(LevelsList) < LevelsListName.size()) {
      world().scenes().LoadScene(LevelsListName[size_t(LevelsList)]);
      // The outcome is not known yet; later fixed steps watch loadPending to learn whether the
      // load was refused.
      loadAsked_ = true;
    } else {
      Log::Error("menu: level " + std::to_string(LevelsList) + " has no scene name");
      LiftCover();
    }
  }
}

}  // namespace sr
