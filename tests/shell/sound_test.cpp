// The sound manager: one instance across loads, sources set up at creation, a click that
// restarts, and full volume when nothing is stored.
#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace sr::test {
namespace {

SoundManager& MakeSound(ShellWorld& s, const std::string& name = "sound") {
  GameObject& root = s.Obj(name, nullptr, false);
  auto& sm = root.AddComponent<SoundManager>();
  auto clip = std::make_shared<AudioClip>();
  clip->samples.assign(44100, 1000);
  sm.mainMenuSound = sm.gamePlaySound = sm.buttonClick = sm.levelFailed = sm.levelComplete = clip;
  for (const char* n : {"music", "sfx", "jingles"}) {
    auto& src = s.Add<AudioSource>(n, &root);
    src.playOnAwake = true;
    src.loop = std::string(n) != "music";
  }
  // The sources are private scene-set fields: set them the way a scene does, by name.
  const ComponentKind* kind = Registry::Get().Find("SoundManager");
  const char* fields[] = {"musicSource", "sfxSource", "levelFail_CompleteSource"};
  for (int i = 0; i < 3; ++i) {
    const FieldInfo* f = kind->Find(fields[i]);
    f->setComponent(f->at(sm), root.transform().children()[size_t(i)]->GetComponent<AudioSource>());
  }
  root.SetActive(true);
  return sm;
}

TEST(SoundManager, FirstInstanceWinsAndSetsUpItsSources) {
  ShellWorld s;
  SoundManager& first = MakeSound(s);
  EXPECT_EQ(SoundManager::_SoundManager.get(), &first);
  EXPECT_TRUE(first.music()->loop);
  EXPECT_FALSE(first.sfx()->loop);
  EXPECT_FALSE(first.jingles()->loop);
  EXPECT_FALSE(first.music()->playOnAwake);
  first.playMainMenuSounds(1.f);
  s.Frames(1);
  MakeSound(s, "sound_again");
  s.Frames(1);
  EXPECT_EQ(SoundManager::_SoundManager.get(), &first);
  EXPECT_EQ(s.w.FindComponents<SoundManager>().size(), 1u);
  EXPECT_TRUE(first.music()->isPlaying());
}

TEST(SoundManager, PlaysSetClipAndVolume) {
  ShellWorld s;
  SoundManager& sm = MakeSound(s);
  sm.playGameplaySounds(0.65f);
  EXPECT_EQ(sm.music()->clip, sm.gamePlaySound);
  EXPECT_FLOAT_EQ(sm.music()->volume, 0.65f);
  sm.playButtonClickSound();
  s.Frames(10);
  sm.playButtonClickSound();  // restarts from the beginning
  EXPECT_TRUE(sm.sfx()->isPlaying());
  sm.sfx()->volume = 0.2f;
  AudioListener::SetVolume(0.3f);
  sm.sfxVolume();
  sm.changeVolume();
  EXPECT_EQ(sm.sfx()->volume, 1.f);
  EXPECT_EQ(AudioListener::volume(), 1.f);
  s.store->SetFloat("SFXVol", 0.4f);
  sm.sfxVolume();
  EXPECT_FLOAT_EQ(sm.sfx()->volume, 0.4f);
}

}  // namespace
}  // namespace sr::test
