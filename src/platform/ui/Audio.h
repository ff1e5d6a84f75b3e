#pragma once
// Sound playback as the game sees it: sources play named sounds through one output, under a
// global volume. Headless runs use a silent output that only counts what was played.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"

namespace vn {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts a sound; answers a channel id (0 when nothing plays).
  virtual int Play(const std::string& sound, float volume, bool loop) = 0;
  virtual void Stop(int channel) = 0;
  virtual bool IsPlaying(int channel) const = 0;
  virtual void SetMasterVolume(float volume) = 0;
};

class Audio {
 public:
  static void SetOutput(std::unique_ptr<AudioOutput> output);
  static AudioOutput& output();
  // The global volume (0 mutes every sound).
  static void SetVolume(float volume);
  static float volume();
  // Names of sounds started since the last Clear, for tests and automation.
  static const std::vector<std::string>& played();
  static void ClearPlayed();
  static void NotePlayed(const std::string& sound);
  // Whether `sound` was started within the last `seconds` of game time (so two parts of the
  // game that celebrate the same moment do not play one fanfare twice).
  static bool StartedWithin(const std::string& sound, double seconds);
  // Plays a sound once, from no particular source.
  static void PlayOneShot(const std::string& sound, float volume = 1);
};

class AudioSource : public Component {
 public:
  AudioSource() = default;
  explicit AudioSource(std::string clip) : clip(std::move(clip)) {}
  std::string clip;
  float volume = 1;
  bool loop = false;
  bool playOnEnable = false;

  void Play();
  void PlayOneShot(const std::string& sound);
  void Stop();
  bool isPlaying() const;

  void OnEnable() override;
  void OnDisable() override { Stop(); }

 private:
  int channel_ = 0;
};

// The device's vibration; the count is what tests read.
class Handheld {
 public:
  static void Vibrate();
  static int vibrations();
};

}  // namespace vn
