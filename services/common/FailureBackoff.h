// Wrong passwords counted per account and client address together: a few are free, then
// each further one makes that address wait twice as long before it may try that account
// again. Someone guessing from elsewhere never locks the owner out, and a guesser slows
// down exponentially. Thread-safe; bounded in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/common/Clock.h"

namespace vn::server {

struct BackoffPolicy {
  int freeFailures = 5;
  std::int64_t firstDelaySeconds = 2;  // after the first failure beyond the free ones
  std::int64_t maxDelaySeconds = 15 * 60;
  // A key without failures for this long is forgotten.
  std::int64_t forgetAfterSeconds = 24 * 3600;
};

class FailureBackoff {
 public:
  FailureBackoff(BackoffPolicy policy, std::shared_ptr<const Clock> clock);

  // Seconds `account` must still wait from `address`; 0 when it may try now.
  std::int64_t waitFor(std::string_view account, std::string_view address);
  void recordFailure(std::string_view account, std::string_view address);
  // A right password clears that address's count for the account.
  void recordSuccess(std::string_view account, std::string_view address);

 private:
  struct Entry {
    int failures = 0;
    std::int64_t last = 0;
    std::int64_t until = 0;
  };
  static std::string keyOf(std::string_view account, std::string_view address);
  void forgetOld(std::int64_t now);

  const BackoffPolicy policy_;
  std::shared_ptr<const Clock> clock_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace vn::server
