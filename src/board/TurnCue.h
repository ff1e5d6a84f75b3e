#pragma once
// Attention cues of the table: a pulse on whatever the player is asked to use (a movable
// pawn's ring, the dice in turn, the avatar of the seat in turn). A cue pulses for a few
// seconds after it appears and then holds still, so a table that waits for a player stops
// drawing frames.
#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"

namespace vn {

class TurnCue : public Component {
 public:
  static constexpr float kPulseSeconds = 0.8f;
  static constexpr float kPulseCycles = 5;  // then the cue rests at its full size
  enum class Watch : std::uint8_t { Self, ShownWhileActive, ShownWhileInactive };

  // Self: the cue's own object pulses while it is active. ShownWhileActive /
  // ShownWhileInactive: the cue's object is shown while `watched` is active / inactive and
  // active in the hierarchy (a dice's arrow, a dice's turn shadow).
  Watch watch = Watch::Self;
  Handle<GameObject> watched;
  // The object that pulses (scale), and the picture whose alpha breathes; the cue's own
  // object when not set.
  Handle<GameObject> target;
  Handle<Image> glow;
  float scaleAmplitude = 0.12f;
  float alphaLow = 0.55f;

  void Awake() override;
  void OnEnable() override { Restart(); }
  void Update() override;
  // Starts the pulse again (a new turn of the same seat).
  void Restart() { elapsed_ = 0; }
  bool pulsing() const { return elapsed_ < kPulseSeconds * kPulseCycles; }

 private:
  void Apply(float phase);
  bool WatchedWantsCue() const;
  Vec3 restScale_{1, 1, 1};
  float restAlpha_ = 1;
  double elapsed_ = 0;
  bool shown_ = false;
};

}  // namespace vn
