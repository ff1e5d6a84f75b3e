#pragma once
// Where the main loop takes its time from: the real steady clock, or a virtual clock that
// advances only when a test or the automation driver tells it to.

#include <chrono>
#include <cstdint>

namespace vn {

// The device's date and time on its own clock (local time, as a player sets it): 100-ns
// ticks since 0001-01-01 00:00:00.
inline constexpr int64_t kTicksPerSecond = 10'000'000;
int64_t SystemLocalTicks();

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() const = 0;  // seconds
  virtual int64_t LocalTicks() const { return SystemLocalTicks(); }
};

class RealClock final : public Clock {
 public:
  double Now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

// Its date and time start at the system's and move only with the clock; a test may set
// them anywhere (a device whose clock was set back).
class VirtualClock final : public Clock {
 public:
  double Now() const override { return now_; }
  void Advance(double seconds) { now_ += seconds; }
  int64_t LocalTicks() const override {
    return localStart_ + static_cast<int64_t>(now_ * static_cast<double>(kTicksPerSecond));
  }
  void SetLocalTicks(int64_t ticks) {
    localStart_ = ticks - static_cast<int64_t>(now_ * static_cast<double>(kTicksPerSecond));
  }

 private:
  double now_ = 0;
  int64_t localStart_ = SystemLocalTicks();
};

}  // namespace vn
