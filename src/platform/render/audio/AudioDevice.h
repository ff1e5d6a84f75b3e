#pragma once
// Plays the synthesized sounds through SDL_mixer, the mix finished by a soft limiter so that
// sounds played together never clip. Headless runs, or a machine without an audio device,
// play nothing: the first failure is logged once and the game goes on silently.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/audio/Limiter.h"
#include "platform/render/audio/SoundLibrary.h"

struct Mix_Chunk;

namespace vn::audio {

enum class AudioOutput { Device, Headless };
enum class Loop { Once, Forever };

// One playing sound: the mixer channel it got and which play on that channel it was, so that
// stopping a sound that already ended does not stop a newer one on the same channel.
struct PlayHandle {
  int channel = -1;
  uint64_t serial = 0;
  bool valid() const { return channel >= 0; }
};

class AudioDevice {
 public:
  using ErrorLog = std::function<void(std::string_view)>;

  // Opens the default output (44100 Hz stereo) unless `output` is Headless. Errors go to
  // `log` (stderr when none is given).
  explicit AudioDevice(AudioOutput output, ErrorLog log = {});
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  bool IsOpen() const { return open_; }

  // Starts the named sound at `volume` (0..1, times the master volume) on a free channel.
  // While the master volume is 0 a sound still starts, silently, so that a looping sound is
  // heard once the sound is switched back on. Returns an invalid handle when nothing plays
  // (headless, closed, unknown name, all channels busy).
  PlayHandle Play(std::string_view name, float volume = 1.0f, Loop loop = Loop::Once);
  void Stop(PlayHandle handle);
  bool IsPlaying(PlayHandle handle) const;
  // The volume the mixer gives that play now (its own volume times the master volume),
  // 0 when it is not playing.
  float EffectiveVolume(PlayHandle handle) const;
  void StopAll();

  // 0 mutes every sound (the sound switch), 1 is full volume.
  void SetMasterVolume(float volume);
  float MasterVolume() const { return master_; }

  SoundLibrary& sounds() { return sounds_; }

  static constexpr int kChannels = 16;

 private:
  Mix_Chunk* Chunk(std::string_view name);
  void LogOnce(std::string_view what);
  void ApplyVolume(int channel);
  // Runs on the sound thread after the channels are mixed.
  static void PostMix(void* self, uint8_t* stream, int bytes);

  SoundLibrary sounds_;
  ErrorLog log_;
  bool open_ = false;
  bool logged_ = false;
  float master_ = 1.0f;
  uint64_t nextSerial_ = 1;
  std::vector<uint64_t> serials_;
  std::vector<float> volumes_;
  std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
  std::unique_ptr<Limiter> limiter_;  // used on the sound thread only, once the device is open
  bool floatMix_ = false;
};

}  // namespace vn::audio
