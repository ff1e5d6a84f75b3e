#pragma once
// The one seeded random source of the game. Integer ranges exclude the upper bound, float
// ranges include both bounds.

#include <cstdint>
#include <random>

namespace vn {

class Random {
 public:
  static void InitState(uint64_t seed);
  // A uniform integer in [min, maxExclusive); min when the range is empty.
  static int Range(int min, int maxExclusive);
  // A uniform float in [min, max].
  static float Range(float min, float max);
  // A uniform float in [0, 1].
  static float value();
  static std::mt19937_64& Engine();
};

}  // namespace vn
