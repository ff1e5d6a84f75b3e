#pragma once
// Timings and curves of the animations the art is drawn for, so that the scenes' animators
// play the pictures the way they were meant: dice frames, hops, bubbles, windows, counters.

#include <cmath>

namespace vn::art {

// "RollDiceAnimation": the frames "dice_roll0".."dice_roll7" in order, looping, for this long;
// the dice also grows to kDiceRollPeakScale at the middle and settles back.
inline constexpr int kDiceRollFrames = 8;
inline constexpr float kDiceRollSeconds = 0.5f;
inline constexpr float kDiceRollPeakScale = 1.15f;

// A pawn is drawn this much larger while it hops from cell to cell.
inline constexpr float kHopScale = 1.2f;

// Chat bubble ("MessageBubbleAnimation"): pops in, stays, fades out.
inline constexpr float kBubblePopSeconds = 0.2f;
inline constexpr float kBubbleHoldSeconds = 2.6f;
inline constexpr float kBubbleFadeSeconds = 0.3f;

// Windows ("ShowScreen" / "HideScreen"): scale from kWindowStartScale with a small overshoot.
inline constexpr float kWindowShowSeconds = 0.25f;
inline constexpr float kWindowHideSeconds = 0.18f;
inline constexpr float kWindowStartScale = 0.6f;

// The highlight ring pulses between these scales once per kHighlightPulseSeconds.
inline constexpr float kHighlightMinScale = 0.9f;
inline constexpr float kHighlightMaxScale = 1.1f;
inline constexpr float kHighlightPulseSeconds = 0.8f;

// Easing curves on t in [0, 1].
inline float EaseOutCubic(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }
inline float EaseInCubic(float t) { return t * t * t; }
// Overshoots a little past 1 and comes back: pop-in of windows and bubbles.
inline float EaseOutBack(float t) {
  const float c1 = 1.70158f;
  const float c3 = c1 + 1;
  return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
}
// A hop: 0 at both ends, 1 in the middle.
inline float HopArc(float t) { return 4 * t * (1 - t); }

// Poses at a time since the animation started, for animators that sample them per frame.
struct Pose {
  float scale = 1;
  float alpha = 1;
  int frame = 0;  // dice frames only
};

// "RollDiceAnimation": which tumbling frame shows and how large the dice is drawn.
inline Pose DiceRollAt(float seconds) {
  const float t = std::fmin(std::fmax(seconds / kDiceRollSeconds, 0.0f), 1.0f);
  const int frame = static_cast<int>(t * kDiceRollFrames);
  return {1 + (kDiceRollPeakScale - 1) * HopArc(t), 1,
          frame < kDiceRollFrames ? frame : kDiceRollFrames - 1};
}

// "MessageBubbleAnimation": pops in from 40 %, stays, fades; alpha 0 once it is over.
inline Pose BubbleAt(float seconds) {
  if (seconds < kBubblePopSeconds) {
    return {0.4f + 0.6f * EaseOutBack(std::fmax(seconds, 0.0f) / kBubblePopSeconds), 1};
  }
  const float fade = seconds - kBubblePopSeconds - kBubbleHoldSeconds;
  if (fade <= 0) return {1, 1};
  return {1, std::fmax(0.0f, 1 - fade / kBubbleFadeSeconds)};
}

// "ShowScreen" and "HideScreen" of a window.
inline Pose WindowShowAt(float seconds) {
  const float t = std::fmin(std::fmax(seconds / kWindowShowSeconds, 0.0f), 1.0f);
  return {kWindowStartScale + (1 - kWindowStartScale) * EaseOutBack(t), std::fmin(1.0f, t * 2)};
}
inline Pose WindowHideAt(float seconds) {
  const float t = std::fmin(std::fmax(seconds / kWindowHideSeconds, 0.0f), 1.0f);
  return {1 - (1 - kWindowStartScale) * EaseInCubic(t), 1 - t};
}

// The highlight ring's pulse.
inline float HighlightScaleAt(float seconds) {
  const float phase =
      std::fmod(std::fmax(seconds, 0.0f), kHighlightPulseSeconds) / kHighlightPulseSeconds;
  const float wave = 0.5f - 0.5f * std::cos(phase * 6.2831853f);
  return kHighlightMinScale + (kHighlightMaxScale - kHighlightMinScale) * wave;
}

}  // namespace vn::art
