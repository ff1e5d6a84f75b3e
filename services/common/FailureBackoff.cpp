#include "services/common/FailureBackoff.h"

#include <algorithm>

#include "services/common/Limits.h"
#include "services/common/Log.h"

namespace vn::server {

FailureBackoff::FailureBackoff(BackoffPolicy policy, std::shared_ptr<const Clock> clock)
    : policy_(policy), clock_(std::move(clock)) {}

std::string FailureBackoff::keyOf(std::string_view account, std::string_view address) {
  // Neither part holds a newline: accounts and addresses are checked before they get here.
  std::string key(account);
  key += '\n';
  key += address;
  return key;
}

std::int64_t FailureBackoff::waitFor(std::string_view account, std::string_view address) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(keyOf(account, address));
  if (it == entries_.end()) return 0;
  return std::max<std::int64_t>(0, it->second.until - clock_->nowSeconds());
}

void FailureBackoff::recordFailure(std::string_view account, std::string_view address) {
  const std::int64_t now = clock_->nowSeconds();
  std::lock_guard lock(mutex_);
  if (entries_.size() >= limits::kRateLimiterMaxKeys) forgetOld(now);
  Entry& e = entries_[keyOf(account, address)];
  if (e.failures > 0 && now - e.last >= policy_.forgetAfterSeconds) e = Entry{};
  ++e.failures;
  e.last = now;
  const int beyond = e.failures - policy_.freeFailures;
  if (beyond > 0) {
    // 2, 4, 8 ... seconds, up to the cap; the shift is bounded so it cannot overflow.
    const std::int64_t delay = policy_.firstDelaySeconds << std::min(beyond - 1, 30);
    e.until = now + std::min(delay, policy_.maxDelaySeconds);
  }
}

void FailureBackoff::recordSuccess(std::string_view account, std::string_view address) {
  std::lock_guard lock(mutex_);
  entries_.erase(keyOf(account, address));
}

void FailureBackoff::forgetOld(std::int64_t now) {
  std::erase_if(entries_, [&](const auto& kv) {
    return now - kv.second.last >= policy_.forgetAfterSeconds && kv.second.until <= now;
  });
  if (entries_.size() >= limits::kRateLimiterMaxKeys) {
    // A flood of distinct keys: drop those not waiting out a delay, never the waiting ones
    // first, so that a flood cannot free a guesser from its back-off.
    std::erase_if(entries_, [&](const auto& kv) { return kv.second.until <= now; });
  }
  if (entries_.size() >= limits::kRateLimiterMaxKeys) {
    serverLog().warn("password back-off table full; clearing it");
    entries_.clear();
  }
}

}  // namespace vn::server
