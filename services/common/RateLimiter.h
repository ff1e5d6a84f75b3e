// Counts attempts per key (an address, an account) in fixed windows, so that password
// guessing and login floods are refused early. Thread-safe; bounded in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/common/Clock.h"

namespace vn::server {

struct RateLimit {
  int maxAttempts = 0;  // 0: unlimited
  std::int64_t windowSeconds = 60;
};

class RateLimiter {
 public:
  RateLimiter(RateLimit limit, std::shared_ptr<const Clock> clock);

  // True when `key` still has attempts left in its window; counts this one.
  bool tryAcquire(std::string_view key);
  // True when `key` has used up its window, without counting.
  bool exhausted(std::string_view key);
  // Counts one attempt (a failed password, say) for `key`.
  void record(std::string_view key);

 private:
  struct Window {
    std::int64_t start = 0;
    int count = 0;
  };
  Window& windowFor(std::string_view key, std::int64_t now);

  RateLimit limit_;
  std::shared_ptr<const Clock> clock_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
};

}  // namespace vn::server
