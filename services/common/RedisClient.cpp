#include "services/common/RedisClient.h"

#include <hiredis/hiredis.h>

#include <charconv>

namespace vn::server {

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(2);
constexpr auto kCommandTimeout = std::chrono::seconds(2);

timeval toTimeval(std::chrono::microseconds d) {
  return timeval{static_cast<time_t>(d.count() / 1'000'000),
                 static_cast<suseconds_t>(d.count() % 1'000'000)};
}

RedisReply convert(const redisReply* r) {
  RedisReply out;
  switch (r->type) {
    case REDIS_REPLY_INTEGER:
      out.kind = RedisReply::Kind::kInteger;
      out.integer = r->integer;
      break;
    case REDIS_REPLY_STRING:
      out.kind = RedisReply::Kind::kString;
      out.text.assign(r->str, r->len);
      break;
    case REDIS_REPLY_STATUS:
      out.kind = RedisReply::Kind::kStatus;
      out.text.assign(r->str, r->len);
      break;
    case REDIS_REPLY_ARRAY:
      out.kind = RedisReply::Kind::kArray;
      for (std::size_t i = 0; i < r->elements; ++i) out.elements.push_back(convert(r->element[i]));
      break;
    default:
      break;  // nil
  }
  return out;
}

bool parseInt(std::string_view text, int& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

Result<RedisAddress> parseRedisUrl(std::string_view url) {
  constexpr std::string_view kScheme = "redis://";
  if (!url.starts_with(kScheme)) return Error{"not a redis:// address"};
  std::string_view rest = url.substr(kScheme.size());
  RedisAddress a;
  const auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    const std::string_view db = rest.substr(slash + 1);
    if (!db.empty() && !parseInt(db, a.database)) return Error{"bad database number"};
  }
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    const auto colon = userinfo.find(':');
    a.password =
        std::string(colon == std::string_view::npos ? userinfo : userinfo.substr(colon + 1));
    authority = authority.substr(at + 1);
  }
  const auto colon = authority.rfind(':');
  a.host = std::string(authority.substr(0, colon));
  if (colon != std::string_view::npos && !parseInt(authority.substr(colon + 1), a.port)) {
    return Error{"bad port"};
  }
  if (a.host.empty() || a.port <= 0 || a.port > 65535) return Error{"bad host or port"};
  return a;
}

std::string redactedRedisUrl(std::string_view url) {
  const auto at = url.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return "redis://***@" + std::string(url.substr(at + 1));
}

Result<std::unique_ptr<RedisClient>> RedisClient::connect(std::string_view url) {
  auto address = parseRedisUrl(url);
  if (!address) return address.error();
  std::unique_ptr<RedisClient> client(new RedisClient(std::move(address.value())));
  std::lock_guard lock(client->mutex_);
  if (auto error = client->open()) return *error;
  return client;
}

RedisClient::~RedisClient() {
  if (context_) redisFree(context_);
}

std::optional<Error> RedisClient::open() {
  if (context_) redisFree(context_);
  context_ =
      redisConnectWithTimeout(address_.host.c_str(), address_.port, toTimeval(kConnectTimeout));
  if (!context_ || context_->err) {
    std::string why = context_ ? context_->errstr : "out of memory";
    if (context_) redisFree(context_);
    context_ = nullptr;
    return Error{"cannot reach redis at " + address_.host + ":" + std::to_string(address_.port) +
                 ": " + why};
  }
  redisSetTimeout(context_, toTimeval(kCommandTimeout));
  auto setup = [&](std::vector<std::string> args) -> std::optional<Error> {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& a : args) {
      argv.push_back(a.data());
      lengths.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(
        redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    const bool failed = !r || r->type == REDIS_REPLY_ERROR;
    if (r) freeReplyObject(r);
    // The reply would name the password's fault, never the password; say only what failed.
    if (failed) return Error{"redis refused " + args[0]};
    return std::nullopt;
  };
  std::optional<Error> error;
  if (!address_.password.empty()) error = setup({"AUTH", address_.password});
  if (!error && address_.database != 0)
    error = setup({"SELECT", std::to_string(address_.database)});
  if (error) {
    redisFree(context_);
    context_ = nullptr;
  }
  return error;
}

Result<RedisReply> RedisClient::command(const std::vector<std::string>& args) {
  if (args.empty()) return Error{"empty redis command"};
  std::lock_guard lock(mutex_);
  if (!context_ || context_->err) {
    if (auto error = open()) return *error;
  }
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const auto& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  auto* r = static_cast<redisReply*>(
      redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
  if (!r) return Error{std::string("redis connection failed: ") + context_->errstr};
  if (r->type == REDIS_REPLY_ERROR) {
    Error error{"redis: " + std::string(r->str, r->len)};
    freeReplyObject(r);
    return error;
  }
  RedisReply out = convert(r);
  freeReplyObject(r);
  return out;
}

}  // namespace vn::server
