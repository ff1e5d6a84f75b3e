/*
 * Checks the sound clips, their WAV form, the playback device and the limiter that keeps loud
 * mixes from clipping. The limiter tests need no device: MixLikeTheMixer adds clips from a
 * SoundLibrary into a stereo buffer, Limiter processes that buffer in place, and Clipped and
 * PeakOf measure the outcome. The device tests select SDL's driver through SDL_AUDIODRIVER, which
 * has to be set before an AudioDevice is built and is cleared after the device is gone.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render/audio/AudioDevice.h"
#include "platform/render/audio/Limiter.h"
#include "platform/render/audio/SoundLibrary.h"

namespace vn::audio {
namespace {

// Widening to int first keeps the magnitude of -32768 representable. An empty clip gives 0.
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
  // These names are required; the loop below then checks every sound the library lists, including
  // any beyond them.
  for (const std::string& name : needed) EXPECT_TRUE(sounds.Has(name)) << name;
  for (const std::string& name : sounds.Names()) {
    const SoundClip* clip = sounds.Find(name);
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_EQ(clip->sampleRate, kSampleRate);
    EXPECT_GE(clip->seconds(), 0.02f) << name;
    EXPECT_LE(clip->seconds(), 3.0f) << name;
    // 8000 is about a quarter of the 16-bit full scale.
    EXPECT_GT(Peak(*clip), 8000) << name << " is nearly silent";
    // No click at either end: the first and last samples are near zero.
    EXPECT_LT(std::abs(clip->samples.front()), 300) << name;
    EXPECT_LT(std::abs(clip->samples.back()), 300) << name;
    // The same address on a second lookup shows that the clip is kept, not built again.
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
  // A 44-byte header, then four samples of two bytes each.
  ASSERT_EQ(wav.size(), 44u + 8u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
  // WAV numbers are little-endian, and the shift binds tighter than the or, so this joins the two
  // low bytes of the data size.
  EXPECT_EQ(wav[40] | wav[41] << 8, 8);  // data bytes
  // Samples begin at byte 44, so the second one, 1000, sits at bytes 46 and 47.
  EXPECT_EQ(static_cast<int16_t>(wav[46] | wav[47] << 8), 1000);
}

TEST(AudioDevice, HeadlessPlaysNothing) {
  int logs = 0;
  AudioDevice audio(AudioOutput::Headless, [&](std::string_view) { ++logs; });
  EXPECT_FALSE(audio.IsOpen());
  const PlayHandle h = audio.Play("win");
  EXPECT_FALSE(h.valid());
  EXPECT_FALSE(audio.IsPlaying(h));
  // Stopping an invalid handle must do nothing, and the volume set next is still remembered
  // without a device.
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
  // One line in total: neither of the two failed plays adds another.
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("sounds are off"), std::string::npos);
}


// The mix as SDL's mixer sums it: every sound in stereo floats, added by SDL's own mixing
// function at its channel volume (which clamps the running sum at full scale).
struct Voice {
  const char* sound;
  float volume;
  // Counted from the beginning of the mix, not from the previous voice.
  float startSeconds;
};

std::vector<float> MixLikeTheMixer(SoundLibrary& sounds, const std::vector<Voice>& voices,
                                   float headroom, float seconds) {
  // A frame is one left and one right sample, so the buffer holds twice as many floats.
  const size_t frames = static_cast<size_t>(seconds * kSampleRate);
  std::vector<float> mix(frames * 2, 0.0f);
  for (const Voice& v : voices) {
    const SoundClip* clip = sounds.Find(v.sound);
    EXPECT_NE(clip, nullptr) << v.sound;
    // EXPECT only records the failure, and ASSERT cannot be used in a function that returns a
    // value, so the null clip is skipped by hand.
    if (!clip) continue;
    const size_t start = static_cast<size_t>(v.startSeconds * kSampleRate);
    // Also protects the unsigned subtraction below, which would wrap around for a start past the
    // end.
    if (start >= frames) continue;
    // A clip that runs past the end of the mix is cut off there.
    const size_t n = std::min(clip->samples.size(), frames - start);
    std::vector<float> stereo(n * 2);
    for (size_t i = 0; i < n; ++i) stereo[2 * i] = stereo[2 * i + 1] = clip->samples[i] / 32768.0f;
    // SDL takes whole volume steps from 0 to 128: a volume of 0.3 with headroom 1 is 38.4 and
    // becomes 38.
    const int volume = static_cast<int>(std::lround(v.volume * headroom * SDL_MIX_MAXVOLUME));
    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(mix.data() + 2 * start),
                       reinterpret_cast<const Uint8*>(stereo.data()), AUDIO_F32SYS,
                       static_cast<Uint32>(stereo.size() * sizeof(float)), volume);
  }
  return mix;
}

// SDL's clamped samples sit at full scale, 1.0; the slightly lower threshold allows for float
// rounding.
int Clipped(const std::vector<float>& mix) {
  return static_cast<int>(std::count_if(mix.begin(), mix.end(),
                                        [](float s) { return std::fabs(s) >= 0.999f; }));
}

float PeakOf(const std::vector<float>& mix) {
  float peak = 0;
  for (float s : mix) peak = std::max(peak, std::fabs(s));
  return peak;
}

TEST(Limiter, TheLoudestMomentsOfAMatchAreNotClipped) {
  SoundLibrary sounds;
  struct Case {
    const char* what;
    std::vector<Voice> voices;
  };
  const std::vector<Case> cases{
      {"a capture while the dice rolls and a pawn hops",
       {{"killed_pawn", 1, 0}, {"dice_roll", 1, 0}, {"hop0", 1, 0.02f}, {"hop1", 1, 0.24f}}},
      {"the last pawn home opens the results window",
       {{"pawn_home", 1, 0}, {"win", 1, 0.05f}, {"hop2", 1, 0}, {"my_turn", 1, 0.1f},
        {"coins", 1, 0.1f}, {"button_click", 1, 0.12f}}},
  };
  for (const Case& c : cases) {
    // Played at full volume with nothing in between, these sums do clip.
    EXPECT_GT(Clipped(MixLikeTheMixer(sounds, c.voices, 1.0f, 2.0f)), 0) << c.what;
    std::vector<float> mix = MixLikeTheMixer(sounds, c.voices, Limiter::kHeadroom, 2.0f);
    Limiter limiter(kSampleRate, 2);
    limiter.Process(std::span<float>(mix));
    EXPECT_EQ(Clipped(mix), 0) << c.what;
    EXPECT_LE(PeakOf(mix), Limiter::kCeiling) << c.what;
    // A limiter that simply turned everything down would pass the two checks above, so the result
    // must stay loud too.
    EXPECT_GT(PeakOf(mix), 0.5f) << c.what << " is still loud";
  }
}

TEST(Limiter, AQuietSoundPassesUnchangedAndTheGainRecoversAfterAPeak) {
  SoundLibrary sounds;
  const std::vector<Voice> quiet{{"hop0", 0.3f, 0}};
  std::vector<float> mix = MixLikeTheMixer(sounds, quiet, Limiter::kHeadroom, 0.3f);
  // What the listener should hear: the headroom made up again, nothing else.
  std::vector<float> unlimited = mix;
  // The limiter is expected to undo the headroom itself, so its output is compared with the mix
  // divided by it.
  for (float& v : unlimited) v /= Limiter::kHeadroom;
  ASSERT_GT(PeakOf(unlimited), 0.1f);
  Limiter limiter(kSampleRate, 2);
  limiter.Process(std::span<float>(mix));
  // ASSERT ends the test at the first difference instead of reporting thousands of samples.
  for (size_t i = 0; i < mix.size(); ++i) ASSERT_NEAR(mix[i], unlimited[i], 1e-5f) << i;

  // A burst, then the same quiet sound a second later: it is heard at its own level again.
  std::vector<float> later = MixLikeTheMixer(
      sounds, {{"win", 1, 0}, {"pawn_home", 1, 0}, {"killed_pawn", 1, 0}, {"hop0", 0.3f, 2.5f}},
      Limiter::kHeadroom, 2.8f);
  Limiter after(kSampleRate, 2);
  after.Process(std::span<float>(later));
  EXPECT_NEAR(after.lastGain(), 1.0f, 1e-3f);
  // Computes the frame first and doubles it afterwards, so the index always falls on a left
  // sample.
  const size_t at = static_cast<size_t>(2.5f * kSampleRate) * 2;
  float peakLater = 0, peakAlone = 0;
  for (size_t i = 0; i < unlimited.size() && at + i < later.size(); ++i) {
    peakLater = std::max(peakLater, std::fabs(later[at + i]));
    peakAlone = std::max(peakAlone, std::fabs(unlimited[i]));
  }
  // Peaks are compared rather than single samples, with room for what remains of the burst and of
  // the gain's recovery.
  EXPECT_NEAR(peakLater, peakAlone, 0.01f);
}

TEST(Limiter, SixteenBitMixesAreLimitedAlike) {
  // 2000 interleaved values make 1000 stereo frames. The amplitude of 32000 fits in 16 bits but
  // comes close to full scale.
  std::vector<int16_t> loud(2000);
  for (size_t i = 0; i < loud.size(); ++i)
    loud[i] = static_cast<int16_t>(std::lround(32000 * std::sin(static_cast<double>(i) * 0.05)));
  Limiter limiter(kSampleRate, 2);
  limiter.Process(std::span<int16_t>(loud));
  const int peak = std::abs(*std::max_element(loud.begin(), loud.end(), [](int16_t a, int16_t b) {
    return std::abs(a) < std::abs(b);
  }));
  // One extra step allows for rounding to whole sample values.
  EXPECT_LE(peak, static_cast<int>(Limiter::kCeiling * 32767) + 1);
  EXPECT_GT(peak, 20000);
}

// Opens a real AudioDevice on SDL's dummy driver, so channels and handles work without sound
// hardware. Where the driver is not available, SetUp skips the test body; TearDown still runs and
// closes the device before it clears the variable.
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
  // Looping keeps the sound from ending by itself, so only Stop can make IsPlaying turn false.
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
  // A handle must stand for one play, not just for a channel; otherwise this second stop would
  // silence the newer sound if it took over the same channel.
  audio_->Stop(first);
  EXPECT_TRUE(audio_->IsPlaying(second));
  audio_->StopAll();
  EXPECT_FALSE(audio_->IsPlaying(second));
}

TEST_F(DummyDevice, MutedSoundsStaySilentUntilTheSoundIsSwitchedBackOn) {
  audio_->SetMasterVolume(0.0f);
  const PlayHandle h = audio_->Play("my_turn", 0.8f, Loop::Forever);
  // A muted sound still occupies its channel and runs on, which is why it can be heard once the
  // volume returns.
  ASSERT_TRUE(audio_->IsPlaying(h));
  EXPECT_FLOAT_EQ(audio_->EffectiveVolume(h), 0.0f);
  audio_->SetMasterVolume(1.0f);
  // The sound's own volume survives the mute: 0.8 times a master volume of 1.0.
  EXPECT_FLOAT_EQ(audio_->EffectiveVolume(h), 0.8f);
  audio_->Stop(h);
  // A stopped handle reports 0 instead of the volume it last had.
  EXPECT_FLOAT_EQ(audio_->EffectiveVolume(h), 0.0f);
}

}  // namespace
}  // namespace vn::audio
