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

}  // namespace vn::art
