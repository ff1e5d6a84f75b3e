#pragma once
// A tiny additive synthesizer: tones with envelopes and pitch glides, bells, filtered noise
// bursts, mixed into a float buffer and finished into 16-bit PCM without clicks.

#include <cstdint>
#include <vector>

#include "platform/render/audio/SoundClip.h"

namespace vn::audio {

enum class Wave { Sine, Triangle, SoftSquare };

class Synth {
 public:
  explicit Synth(float seconds);

  // A tone from `start` lasting `length` seconds, gliding from f0 to f1 Hz, with a short
  // attack and an exponential decay (decay = time for the level to fall to ~1/e).
  void Tone(float start, float length, float f0, float f1, float amp, Wave wave = Wave::Sine,
            float attack = 0.005f, float decay = 1e9f, float vibratoHz = 0, float vibratoDepth = 0);
  // A struck bell or chime: a few inharmonic partials, each dying away.
  void Bell(float start, float freq, float amp, float decay = 0.35f);
  // A burst of noise through a band filter around `centre` Hz, decaying quickly.
  void Noise(float start, float length, float centre, float amp, float decay = 0.02f,
             uint32_t seed = 1);

  // Normalises the peak to `peak` (0..1), fades both ends and converts.
  SoundClip Finish(float peak = 0.8f) const;

 private:
  std::vector<float> buf_;
};

}  // namespace vn::audio
