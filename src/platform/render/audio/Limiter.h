#pragma once
// The soft limiter at the end of the sound mix. Channels are mixed at a quarter of their
// level (headroom, so that even four loud sounds at once do not saturate the sum); the
// limiter makes that level up again and eases loud peaks down under a ceiling below full
// scale, so no sample is ever clipped. Quiet passages pass unchanged.

#include <cstdint>
#include <span>

namespace vn::audio {

class Limiter {
 public:
  // Every channel is mixed at this share of its volume.
  static constexpr float kHeadroom = 0.25f;
  // Levels (of full scale) where the gain starts to ease down, and which it never passes.
  static constexpr float kKnee = 0.7f;
  static constexpr float kCeiling = 0.94f;
  // How fast the gain comes back after a peak.
  static constexpr float kReleaseSeconds = 0.12f;

  Limiter(int sampleRate, int channels);

  // Limits interleaved samples in place (floats in -1..1 of full scale, or 16-bit PCM).
  void Process(std::span<float> samples);
  void Process(std::span<int16_t> samples);
  // The gain applied to the last frame (1 while nothing is being limited), after make-up.
  float lastGain() const { return lastGain_; }

 private:
  template <typename Sample>
  void Run(std::span<Sample> samples, float toUnit);
  // The output level a frame of peak level `level` (already made up) is brought to.
  static float Curve(float level);

  int channels_;
  float release_;
  float envelope_ = 0;
  float lastGain_ = 1;
};

}  // namespace vn::audio
