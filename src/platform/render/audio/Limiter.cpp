#include "platform/render/audio/Limiter.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vn::audio {

Limiter::Limiter(int sampleRate, int channels)
    : channels_(std::max(1, channels)),
      release_(std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(std::max(1, sampleRate))))) {}

float Limiter::Curve(float level) {
  if (level <= kKnee) return level;
  // Above the knee the level bends smoothly towards the ceiling and never reaches it.
  const float room = kCeiling - kKnee;
  return kKnee + room * std::tanh((level - kKnee) / room);
}

template <typename Sample>
void Limiter::Run(std::span<Sample> samples, float toUnit) {
  const float makeUp = 1.0f / kHeadroom;
  const size_t frames = samples.size() / static_cast<size_t>(channels_);
  for (size_t f = 0; f < frames; ++f) {
    Sample* frame = samples.data() + f * static_cast<size_t>(channels_);
    float peak = 0;
    for (int c = 0; c < channels_; ++c)
      peak = std::max(peak, std::fabs(static_cast<float>(frame[c]) * toUnit * makeUp));
    // The envelope rises at once with a peak (nothing passes the ceiling) and falls slowly,
    // so the gain does not flutter with the waveform.
    envelope_ = std::max(peak, envelope_ * release_);
    const float gain = envelope_ > kKnee ? makeUp * Curve(envelope_) / envelope_ : makeUp;
    lastGain_ = gain / makeUp;
    for (int c = 0; c < channels_; ++c) {
      const float out = static_cast<float>(frame[c]) * toUnit * gain;
      if constexpr (std::is_same_v<Sample, float>) {
        frame[c] = out;
      } else {
        frame[c] = static_cast<Sample>(std::lround(out * 32767.0f));
      }
    }
  }
}

void Limiter::Process(std::span<float> samples) { Run(samples, 1.0f); }
void Limiter::Process(std::span<int16_t> samples) { Run(samples, 1.0f / 32767.0f); }

}  // namespace vn::audio
