#pragma once
// How long the chat waits before it connects again after a drop: short at first, doubling
// with each failed attempt up to a cap, each wait shortened by a random share so that many
// devices dropped at once do not all come back in the same instant.

#include <algorithm>
#include <cstdint>
#include <random>

namespace vn::services {

inline constexpr double kReconnectFirstDelaySeconds = 0.5;
inline constexpr double kReconnectMaxDelaySeconds = 30.0;
// Each wait is drawn from [1 - kReconnectJitter, 1] times the nominal delay.
inline constexpr double kReconnectJitter = 0.5;

class ReconnectBackoff {
 public:
  explicit ReconnectBackoff(std::uint64_t seed = std::random_device{}()) : random_(seed) {}

  // The wait before the next attempt; each call counts one more failed attempt.
  double NextDelay() {
    const double nominal =
        std::min(kReconnectMaxDelaySeconds,
                 kReconnectFirstDelaySeconds * double(1u << std::min(attempts_, 16)));
    ++attempts_;
    std::uniform_real_distribution<double> share(1.0 - kReconnectJitter, 1.0);
    return nominal * share(random_);
  }
  // A connection that the service accepted starts the series again.
  void Reset() { attempts_ = 0; }
  int attempts() const { return attempts_; }

 private:
  std::mt19937_64 random_;
  int attempts_ = 0;
};

}  // namespace vn::services
