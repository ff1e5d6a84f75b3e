// One connection to Redis shared by a node's threads: binary-safe commands (every value is
// its own argument, never spliced into a command text), a connect and command timeout, and
// a reconnect after the connection broke.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/common/Result.h"

struct redisContext;

namespace vn::server {

struct RedisReply {
  enum class Kind { kNil, kInteger, kString, kArray, kStatus };
  Kind kind = Kind::kNil;
  std::int64_t integer = 0;
  std::string text;  // kString and kStatus
  std::vector<RedisReply> elements;
};

// "redis://[:PASSWORD@]HOST:PORT[/DB]": the parts, or an error saying what is wrong.
struct RedisAddress {
  std::string host;
  int port = 6379;
  std::string password;
  int database = 0;
};
Result<RedisAddress> parseRedisUrl(std::string_view url);
// The address with any password replaced by "***", for log lines.
std::string redactedRedisUrl(std::string_view url);

class RedisClient {
 public:
  static Result<std::unique_ptr<RedisClient>> connect(std::string_view url);
  ~RedisClient();
  RedisClient(const RedisClient&) = delete;
  RedisClient& operator=(const RedisClient&) = delete;

  // Runs one command; a Redis error reply and a broken connection both come back as Error
  // (the next command reconnects).
  Result<RedisReply> command(const std::vector<std::string>& args);

 private:
  explicit RedisClient(RedisAddress address) : address_(std::move(address)) {}
  std::optional<Error> open();

  RedisAddress address_;
  std::mutex mutex_;
  redisContext* context_ = nullptr;
};

}  // namespace vn::server
