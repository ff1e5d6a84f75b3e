// Wall-clock time for expiries and rate windows, behind an interface so that tests
// can move time on explicitly instead of waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vn::server {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the Unix epoch.
  virtual std::int64_t nowSeconds() const = 0;
  // Milliseconds since the Unix epoch, for what players see timed finer than a second.
  virtual std::int64_t nowMillis() const { return nowSeconds() * 1000; }
};

class SystemClock final : public Clock {
 public:
  std::int64_t nowSeconds() const override {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  std::int64_t nowMillis() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

// Starts at a fixed instant and moves only when told; safe to read from any thread.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t start = 1'700'000'000) : now_(start) {}
  std::int64_t nowSeconds() const override { return now_.load(); }
  void advance(std::int64_t seconds) { now_ += seconds; }

 private:
  std::atomic<std::int64_t> now_;
};

}  // namespace vn::server
