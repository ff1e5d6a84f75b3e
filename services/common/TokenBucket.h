// A per-connection message rate: a bucket of `burst` tokens refilled at `perSecond`.
// Used on one strand only, so it needs no lock.
#pragma once

#include <algorithm>
#include <chrono>

namespace vn::server {

class TokenBucket {
 public:
  using Clock = std::chrono::steady_clock;

  TokenBucket(double perSecond, double burst)
      : perSecond_(perSecond), burst_(burst), tokens_(burst), last_(Clock::now()) {}

  // Takes one token; false when the bucket is empty.
  bool take(Clock::time_point now = Clock::now()) {
    const std::chrono::duration<double> elapsed = now - last_;
    last_ = now;
    tokens_ = std::min(burst_, tokens_ + elapsed.count() * perSecond_);
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
  }

 private:
  double perSecond_;
  double burst_;
  double tokens_;
  Clock::time_point last_;
};

}  // namespace vn::server
