#include "services/common/RateLimiter.h"

#include <iterator>

#include "services/common/Limits.h"
#include "services/common/Log.h"

namespace vn::server {

RateLimiter::RateLimiter(RateLimit limit, std::shared_ptr<const Clock> clock)
    : limit_(limit), clock_(std::move(clock)) {}

RateLimiter::Window& RateLimiter::windowFor(std::string_view key, std::int64_t now) {
  if (windows_.size() >= limits::kRateLimiterMaxKeys) {
    // Forget finished windows; if a flood of distinct keys still fills the table, start
    // over rather than grow without bound.
    for (auto it = windows_.begin(); it != windows_.end();) {
      it = now - it->second.start >= limit_.windowSeconds ? windows_.erase(it) : std::next(it);
    }
    if (windows_.size() >= limits::kRateLimiterMaxKeys) {
      serverLog().warn("rate limiter table full; clearing it");
      windows_.clear();
    }
  }
  Window& w = windows_[std::string(key)];
  if (w.count == 0 || now - w.start >= limit_.windowSeconds) w = Window{now, 0};
  return w;
}

bool RateLimiter::tryAcquire(std::string_view key) {
  if (limit_.maxAttempts <= 0) return true;
  std::lock_guard lock(mutex_);
  Window& w = windowFor(key, clock_->nowSeconds());
  if (w.count >= limit_.maxAttempts) return false;
  ++w.count;
  return true;
}

bool RateLimiter::exhausted(std::string_view key) {
  if (limit_.maxAttempts <= 0) return false;
  std::lock_guard lock(mutex_);
  return windowFor(key, clock_->nowSeconds()).count >= limit_.maxAttempts;
}

void RateLimiter::record(std::string_view key) {
  if (limit_.maxAttempts <= 0) return;
  std::lock_guard lock(mutex_);
  ++windowFor(key, clock_->nowSeconds()).count;
}

}  // namespace vn::server
