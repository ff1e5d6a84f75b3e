#pragma once
// A synthesized sound as PCM: 44100 Hz, signed 16-bit, mono.

#include <cstdint>
#include <vector>

namespace vn::audio {

inline constexpr int kSampleRate = 44100;

struct SoundClip {
  int sampleRate = kSampleRate;
  int channels = 1;
  std::vector<int16_t> samples;

  float seconds() const {
    return static_cast<float>(samples.size()) / static_cast<float>(sampleRate * channels);
  }
};

// The clip as a complete RIFF/WAVE file in memory (for loaders that take files).
std::vector<uint8_t> ToWav(const SoundClip& clip);

}  // namespace vn::audio
