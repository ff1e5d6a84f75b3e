#pragma once
// Game time as components read it during a frame.

#include <cstdint>

namespace vn {

class Time {
 public:
  static float deltaTime();          // scaled seconds since the previous frame
  static float unscaledDeltaTime();  // real seconds since the previous frame
  static double time();              // scaled seconds since start
  static double unscaledTime();
  static float timeScale();
  static void SetTimeScale(float scale);
  static uint64_t frameCount();
  // The device's local date and time on the world's clock (see Clock.h), also outside a
  // world.
  static int64_t localTicks();
};

}  // namespace vn
