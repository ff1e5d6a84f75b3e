/*
 * Plays sounds on the audio device and gives each started sound a channel number, which Stop and
 * IsPlaying look up in a map to find the device's own handle. Zero means the sound did not start.
 */
#include "platform/render/SoundOutput.h"

#include <map>

#include "platform/engine/Debug.h"
#include "platform/render/audio/AudioDevice.h"

namespace vn {
namespace {

class DeviceOutput final : public AudioOutput {
 public:
  DeviceOutput()
      : device_(audio::AudioOutput::Device, [](std::string_view line) { Debug::Log(line); }) {}

  int Play(const std::string& sound, float volume, bool loop) override {
    const audio::PlayHandle h =
        device_.Play(sound, volume, loop ? audio::Loop::Forever : audio::Loop::Once);
    if (!h.valid()) return 0;
    const int id = next_++;
    handles_[id] = h;
    // Numbers only grow and the map is ordered by them, so begin() is the oldest channel: the
    // 257th handle pushes out the lowest number, not the one just returned.
    if (handles_.size() > kMaxHandles) handles_.erase(handles_.begin());
    return id;
  }
  void Stop(int channel) override {
    if (auto it = handles_.find(channel); it != handles_.end()) {
      device_.Stop(it->second);
      handles_.erase(it);
    }
  }
  bool IsPlaying(int channel) const override {
    auto it = handles_.find(channel);
    return it != handles_.end() && device_.IsPlaying(it->second);
  }
  void SetMasterVolume(float volume) override { device_.SetMasterVolume(volume); }

 private:
  static constexpr size_t kMaxHandles = 256;
  audio::AudioDevice device_;
  std::map<int, audio::PlayHandle> handles_;
  int next_ = 1;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSoundOutput() { return std::make_unique<DeviceOutput>(); }

}  // namespace vn
