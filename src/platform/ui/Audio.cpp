/*
 * Routes sounds to a replaceable output and keeps a record of what was started. Both the static
 * calls and the sources note a sound first and then play it, so the record fills even while the
 * silent output is in use. The output, volume and records share one state object created on first
 * use.
 */
#include "platform/ui/Audio.h"

#include <map>

#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

namespace vn {
namespace {

class SilentOutput final : public AudioOutput {
 public:
  // Zero is the channel number AudioSource takes to mean that nothing is playing.
  int Play(const std::string&, float, bool) override { return 0; }
  void Stop(int) override {}
  bool IsPlaying(int) const override { return false; }
  void SetMasterVolume(float) override {}
};

struct AudioState {
  std::unique_ptr<AudioOutput> output = std::make_unique<SilentOutput>();
  float volume = 1;
  std::vector<std::string> played;
  std::map<std::string, double, std::less<>> lastStart;  // game time of each sound's last start
  int vibrations = 0;
};

AudioState& State() {
  static AudioState s;
  return s;
}

}  // namespace

void Audio::SetOutput(std::unique_ptr<AudioOutput> output) {
  // A null output brings back the silent one, so output() has an object to return.
  State().output = output ? std::move(output) : std::make_unique<SilentOutput>();
  // A new output has not seen earlier volume changes, so it is given the stored one.
  State().output->SetMasterVolume(State().volume);
}

AudioOutput& Audio::output() { return *State().output; }

void Audio::SetVolume(float volume) {
  // Clamps to 0..1: 1.5 becomes 1 and -0.2 becomes 0.
  State().volume = volume < 0 ? 0 : (volume > 1 ? 1 : volume);
  State().output->SetMasterVolume(State().volume);
}

float Audio::volume() { return State().volume; }

const std::vector<std::string>& Audio::played() { return State().played; }

void Audio::ClearPlayed() { State().played.clear(); }

void Audio::NotePlayed(const std::string& sound) {
  // Start times are taken only while a world exists; the list of played sounds grows either way.
  if (World::CurrentOrNull()) {
    auto& last = State().lastStart;
    // Bounds the map by dropping every entry once it holds 257 names, so StartedWithin forgets
    // earlier starts.
    if (last.size() > 256) last.clear();
    last[sound] = Time::time();
  }
  auto& p = State().played;
  p.push_back(sound);
  // At 4097 entries the oldest 2048 go and 2049 remain, which shifts the positions of the rest.
  if (p.size() > 4096) p.erase(p.begin(), p.begin() + 2048);
}

bool Audio::StartedWithin(const std::string& sound, double seconds) {
  if (!World::CurrentOrNull()) return false;
  const auto& last = State().lastStart;
  auto it = last.find(sound);
  // The last test rejects a start later than the present time. With a start at 10 and the time now
  // 2, the difference of -8 would otherwise pass as recent.
  return it != last.end() && Time::time() - it->second <= seconds && Time::time() >= it->second;
}

void Audio::PlayOneShot(const std::string& sound, float volume) {
  if (sound.empty()) return;
  NotePlayed(sound);
  output().Play(sound, volume, false);
}

void AudioSource::Play() {
  if (clip.empty()) return;
  // Only one channel is remembered, so the old sound is stopped before its number is replaced. An
  // empty clip returns earlier and leaves a playing sound alone.
  Stop();
  Audio::NotePlayed(clip);
  channel_ = Audio::output().Play(clip, volume, loop);
}

void AudioSource::PlayOneShot(const std::string& sound) {
  if (sound.empty()) return;
  Audio::NotePlayed(sound);
  // The channel is not kept, so Stop and isPlaying do not cover this sound.
  Audio::output().Play(sound, volume, false);
}

void AudioSource::Stop() {
  if (channel_) Audio::output().Stop(channel_);
  channel_ = 0;
}

bool AudioSource::isPlaying() const { return channel_ && Audio::output().IsPlaying(channel_); }

void AudioSource::OnEnable() {
  if (playOnEnable) Play();
}

void Handheld::Vibrate() {
  ++State().vibrations;
  Debug::Log("Vibrate");
}

int Handheld::vibrations() { return State().vibrations; }

}  // namespace vn
