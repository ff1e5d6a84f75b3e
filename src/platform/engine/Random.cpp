#include "platform/engine/Random.h"

namespace vn {
namespace {
std::mt19937_64& Source() {
  static std::mt19937_64 source{std::random_device{}()};
  return source;
}
}  // namespace

void Random::InitState(uint64_t seed) { Source().seed(seed); }

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  std::uniform_int_distribution<int> dist(min, maxExclusive - 1);
  return dist(Source());
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  // Drawn on the closed interval: the upper bound itself can come up.
  const uint64_t bits = Source()() >> 40;  // 24 random bits
  const float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
  return min + (max - min) * t;
}

float Random::value() { return Range(0.f, 1.f); }

std::mt19937_64& Random::Engine() { return Source(); }

}  // namespace vn
