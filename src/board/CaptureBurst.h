#pragma once
// The burst where a pawn is captured: a gold ring widens and fades, a white flash, and a few
// stars are thrown outwards. It lives for `kSeconds` and then removes itself, so a table that
// has finished its animations draws nothing new.
#include <array>

#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"

namespace vn {

class CaptureBurst : public Component {
 public:
  static constexpr float kSeconds = 0.6f;
  static constexpr int kSparks = 6;
  static constexpr float kRingStart = 18, kRingEnd = 96;  // board units across
  static constexpr float kSparkReach = 46;                // how far the stars fly

  Handle<Image> ring;
  Handle<Image> flash;
  std::array<Handle<Image>, kSparks> sparks{};

  void Start() override;
  void Update() override;
  float elapsed() const { return elapsed_; }

 private:
  void Apply(float t);
  float elapsed_ = 0;
};

// Starts a burst under `parent` (the pawns' layer) at `at`, drawn above the pawns there.
CaptureBurst* PlayCaptureBurst(GameObject* parent, Vec2 at);

}  // namespace vn
