#pragma once
// Where the main loop takes its time from: the real steady clock, or a virtual clock that
// advances only when a test or the automation driver tells it to.

#include <chrono>

namespace vn {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() const = 0;  // seconds
};

class RealClock final : public Clock {
 public:
  double Now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

class VirtualClock final : public Clock {
 public:
  double Now() const override { return now_; }
  void Advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0;
};

}  // namespace vn
