/*
 * Mixes sound in a float buffer whose length the constructor fixes, then converts it to 16-bit
 * PCM. Tone and Noise add to what the buffer already holds, so sounds can overlap, and both stop
 * at its end; Bell is a stack of four Tones. The sum may exceed 1 meanwhile, because Finish scales
 * a copy of the buffer to the wanted peak. ToWav puts a WAVE header before a clip's samples.
 */
#include "platform/render/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vn::audio {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

float Shape(Wave w, float phase) {
  switch (w) {
    case Wave::Sine:
      return std::sin(phase);
    case Wave::Triangle:
      // The arcsine of a sine is a triangle between -π/2 and π/2; the factor brings it to -1..1.
      return 2.0f / std::numbers::pi_v<float> * std::asin(std::sin(phase));
    case Wave::SoftSquare:
      return std::tanh(2.5f * std::sin(phase)) * 0.8f;
  }
  return 0;
}

}  // namespace

Synth::Synth(float seconds)
    : buf_(static_cast<size_t>(std::max(0.01f, seconds) * kSampleRate), 0.0f) {}

void Synth::Tone(float start, float length, float f0, float f1, float amp, Wave wave, float attack,
                 float decay, float vibratoHz, float vibratoDepth) {
  const size_t s0 = static_cast<size_t>(std::max(0.0f, start) * kSampleRate);
  const size_t n = static_cast<size_t>(length * kSampleRate);
  // At most 12 ms, less for short tones: a 25 ms tone gets 7.5 ms.
  const float release = std::min(0.012f, length * 0.3f);
  float phase = 0;
  for (size_t i = 0; i < n && s0 + i < buf_.size(); ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    // Runs from 0 towards 1. A glide from 880 to 150 Hz is at about 363 Hz halfway, the geometric
    // mean, so both frequencies must be above zero.
    const float k = t / length;
    // Exponential glide sounds even to the ear.
    float f = f0 * std::pow(f1 / f0, k);
    if (vibratoHz > 0) f *= 1.0f + vibratoDepth * std::sin(kTwoPi * vibratoHz * t);
    // Phase is summed step by step; computing it from f * t would make it jump as the pitch
    // changes.
    phase += kTwoPi * f / kSampleRate;
    float env = std::exp(-t / decay);
    // The lower bound allows an attack of 0 without dividing by zero.
    env *= std::min(1.0f, t / std::max(attack, 1e-4f));
    env *= std::min(1.0f, (length - t) / release);
    buf_[s0 + i] += amp * env * Shape(wave, phase);
  }
}

void Synth::Bell(float start, float freq, float amp, float decay) {
  // Partials of a small chime: the fundamental rings longest.
  const float ratios[] = {1.0f, 2.0f, 2.76f, 5.4f};
  const float levels[] = {1.0f, 0.45f, 0.28f, 0.12f};
  const float decays[] = {1.0f, 0.6f, 0.4f, 0.2f};
  for (int p = 0; p < 4; ++p) {
    // Each partial lasts four of its own decay times, by when it has dropped to about 2 %.
    Tone(start, decay * 4 * decays[p], freq * ratios[p], freq * ratios[p], amp * levels[p],
         Wave::Sine, 0.002f, decay * decays[p]);
  }
}

void Synth::Noise(float start, float length, float centre, float amp, float decay, uint32_t seed) {
  const size_t s0 = static_cast<size_t>(std::max(0.0f, start) * kSampleRate);
  const size_t n = static_cast<size_t>(length * kSampleRate);
  uint32_t state = 0x9E3779B9u ^ (seed * 2654435761u);
  // Band-pass as the difference of two one-pole low-passes.
  const float aHi = 1.0f - std::exp(-kTwoPi * centre * 1.6f / kSampleRate);
  // The band edges lie a factor of 1.6 either side: 1625 and 4160 Hz for a centre of 2600.
  const float aLo = 1.0f - std::exp(-kTwoPi * centre / 1.6f / kSampleRate);
  float hi = 0, lo = 0;
  for (size_t i = 0; i < n && s0 + i < buf_.size(); ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Maps the 32-bit state to -1..1.
    const float white = static_cast<float>(state) / 2147483648.0f - 1.0f;
    hi += aHi * (white - hi);
    lo += aLo * (white - lo);
    const float t = static_cast<float>(i) / kSampleRate;
    const float env =
        std::exp(-t / decay) * std::min(1.0f, t / 0.001f) * std::min(1.0f, (length - t) / 0.004f);
    buf_[s0 + i] += amp * env * (hi - lo) * 3.0f;
  }
}

SoundClip Synth::Finish(float peak) const {
  std::vector<float> b = buf_;
  // Short fades at both ends keep the speaker from clicking; the level is set after them.
  const size_t fade = std::min<size_t>(b.size() / 10, kSampleRate / 250);  // up to 4 ms
  for (size_t i = 0; i < fade; ++i) {
    const float k = static_cast<float>(i) / static_cast<float>(fade);
    b[i] *= k;
    b[b.size() - 1 - i] *= k;
  }
  float maxAbs = 0;
  for (float v : b) maxAbs = std::max(maxAbs, std::abs(v));
  // A silent buffer gets gain 0 rather than a division by zero.
  const float gain = maxAbs > 1e-6f ? peak / maxAbs : 0.0f;
  SoundClip clip;
  clip.samples.resize(b.size());
  for (size_t i = 0; i < b.size(); ++i) {
    clip.samples[i] =
        static_cast<int16_t>(std::lround(std::clamp(b[i] * gain, -1.0f, 1.0f) * 32767.0f));
  }
  return clip;
}

std::vector<uint8_t> ToWav(const SoundClip& clip) {
  std::vector<uint8_t> out;
  auto put32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&out](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  // Copies four characters without the terminator, so "fmt " needs its trailing space.
  auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
  const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
  tag("RIFF");
  // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes, hence 36.
  put32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(static_cast<uint16_t>(clip.channels));
  put32(static_cast<uint32_t>(clip.sampleRate));
  // Bytes per second: 44100 * 1 * 2 = 88200 for a default clip.
  put32(static_cast<uint32_t>(clip.sampleRate * clip.channels * 2));
  put16(static_cast<uint16_t>(clip.channels * 2));
  put16(16);
  tag("data");
  put32(dataBytes);
  for (int16_t s : clip.samples) put16(static_cast<uint16_t>(s));
  return out;
}

}  // namespace vn::audio
