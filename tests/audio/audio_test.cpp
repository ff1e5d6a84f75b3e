#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render/audio/AudioDevice.h"
#include "platform/render/audio/SoundLibrary.h"

namespace vn::audio {
namespace {

int Peak(const SoundClip& c) {
  int peak = 0;
  for (int16_t s : c.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

TEST(SoundLibrary, EverySoundIsAudibleAndStartsAndEndsQuietly) {
  SoundLibrary sounds;
  const std::vector<std::string> needed{
      "dice_roll",   "hop0",         "hop1",        "hop2",          "hop3",
      "killed_pawn", "pawn_home",    "my_turn",     "opponent_turn", "timer_warning",
      "win",         "button_click", "player_left", "coins",         "wheel_tick"};
  for (const std::string& name : needed) EXPECT_TRUE(sounds.Has(name)) << name;
  for (const std::string& name : sounds.Names()) {
    const SoundClip* clip = sounds.Find(name);
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_EQ(clip->sampleRate, kSampleRate);
    EXPECT_GE(clip->seconds(), 0.02f) << name;
    EXPECT_LE(clip->seconds(), 3.0f) << name;
    EXPECT_GT(Peak(*clip), 8000) << name << " is nearly silent";
    // No click at either end: the first and last samples are near zero.
    EXPECT_LT(std::abs(clip->samples.front()), 300) << name;
    EXPECT_LT(std::abs(clip->samples.back()), 300) << name;
    EXPECT_EQ(sounds.Find(name), clip);
  }
  EXPECT_EQ(sounds.Find("no_such_sound"), nullptr);
}

TEST(SoundLibrary, HopSoundsDifferSoTheCycleIsHeard) {
  SoundLibrary sounds;
  for (int i = 1; i < kHopSounds; ++i) {
    EXPECT_NE(sounds.Find("hop0")->samples, sounds.Find("hop" + std::to_string(i))->samples);
  }
}

TEST(SoundClip, WavHeaderDescribesTheSamples) {
  SoundClip clip;
  clip.samples = {0, 1000, -1000, 0};
  const auto wav = ToWav(clip);
  ASSERT_EQ(wav.size(), 44u + 8u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
  EXPECT_EQ(wav[40] | wav[41] << 8, 8);  // data bytes
  EXPECT_EQ(static_cast<int16_t>(wav[46] | wav[47] << 8), 1000);
}

TEST(AudioDevice, HeadlessPlaysNothing) {
  int logs = 0;
  AudioDevice audio(AudioOutput::Headless, [&](std::string_view) { ++logs; });
  EXPECT_FALSE(audio.IsOpen());
  const PlayHandle h = audio.Play("win");
  EXPECT_FALSE(h.valid());
  EXPECT_FALSE(audio.IsPlaying(h));
  audio.Stop(h);
  audio.SetMasterVolume(0.5f);
  EXPECT_FLOAT_EQ(audio.MasterVolume(), 0.5f);
  EXPECT_EQ(logs, 0);
}

TEST(AudioDevice, MissingDeviceLogsOnceAndStaysSilent) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::vector<std::string> logs;
  {
    AudioDevice audio(AudioOutput::Device, [&](std::string_view s) { logs.emplace_back(s); });
    EXPECT_FALSE(audio.IsOpen());
    EXPECT_FALSE(audio.Play("dice_roll").valid());
    EXPECT_FALSE(audio.Play("win").valid());
  }
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("sounds are off"), std::string::npos);
}

class DummyDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio_ = std::make_unique<AudioDevice>(AudioOutput::Device, [](std::string_view) {});
    if (!audio_->IsOpen()) GTEST_SKIP() << "SDL has no dummy audio driver here";
  }
  void TearDown() override {
    audio_.reset();
    unsetenv("SDL_AUDIODRIVER");
  }
  std::unique_ptr<AudioDevice> audio_;
};

TEST_F(DummyDevice, PlayAndStopByHandle) {
  const PlayHandle loop = audio_->Play("win", 0.8f, Loop::Forever);
  ASSERT_TRUE(loop.valid());
  EXPECT_TRUE(audio_->IsPlaying(loop));
  audio_->Stop(loop);
  EXPECT_FALSE(audio_->IsPlaying(loop));
  EXPECT_FALSE(audio_->Play("no_such_sound").valid());
}

TEST_F(DummyDevice, StoppingAnOldHandleLeavesANewerSoundOnItsChannel) {
  const PlayHandle first = audio_->Play("win", 1.0f, Loop::Forever);
  audio_->Stop(first);
  const PlayHandle second = audio_->Play("win", 1.0f, Loop::Forever);
  ASSERT_TRUE(second.valid());
  audio_->Stop(first);
  EXPECT_TRUE(audio_->IsPlaying(second));
  audio_->StopAll();
  EXPECT_FALSE(audio_->IsPlaying(second));
}

TEST_F(DummyDevice, MutedSoundsStaySilentUntilTheSoundIsSwitchedBackOn) {
  audio_->SetMasterVolume(0.0f);
  const PlayHandle h = audio_->Play("my_turn", 0.8f, Loop::Forever);
  ASSERT_TRUE(audio_->IsPlaying(h));
  EXPECT_FLOAT_EQ(audio_->EffectiveVolume(h), 0.0f);
  audio_->SetMasterVolume(1.0f);
  EXPECT_FLOAT_EQ(audio_->EffectiveVolume(h), 0.8f);
  audio_->Stop(h);
  EXPECT_FLOAT_EQ(audio_->EffectiveVolume(h), 0.0f);
}

}  // namespace
}  // namespace vn::audio
