#include "services/common/Cluster.h"

#include <hiredis/hiredis.h>
#include <sodium.h>
#include <sys/socket.h>

#include <boost/asio/post.hpp>
#include <chrono>

#include "services/common/Log.h"

namespace vn::server {

namespace net = boost::asio;

namespace {

// A node refreshes its entry this often; an entry not refreshed for kNodeTtl is a node
// that died.
constexpr auto kHeartbeat = std::chrono::milliseconds(1000);
constexpr auto kNodeTtl = std::chrono::milliseconds(3500);
// Threads that wait on Redis for the services.
constexpr int kRedisThreads = 2;
// Nodes looked at per heartbeat.
constexpr int kNodesMax = 256;
// A message larger than this is not one of ours: dropped.
constexpr std::size_t kBusMessageMax = 16 * 1024;
// After the bus connection broke, the next try waits this long.
constexpr auto kBusRetry = std::chrono::milliseconds(500);

constexpr const char* kNodesKey = "vn:nodes";
constexpr const char* kGoneChannel = "vn:nodes:gone";
std::string infoKey(std::string_view node) { return "vn:nodeinfo:" + std::string(node); }

// KEYS[1] the node set, KEYS[2] this node's entry; ARGV: id, url, load, ttl ms, entry prefix,
// channel for gone nodes, most nodes looked at. Answers nothing; announces the nodes whose
// entry expired, once each (the ZREM decides who announces).
constexpr const char* kHeartbeatScript = R"lua(
redis.call('HSET', KEYS[2], 'url', ARGV[2], 'load', ARGV[3])
redis.call('PEXPIRE', KEYS[2], ARGV[4])
redis.call('ZADD', KEYS[1], ARGV[3], ARGV[1])
for _, id in ipairs(redis.call('ZRANGE', KEYS[1], 0, tonumber(ARGV[7]) - 1)) do
  if redis.call('EXISTS', ARGV[5] .. id) == 0 then
    if redis.call('ZREM', KEYS[1], id) == 1 then redis.call('PUBLISH', ARGV[6], id) end
  end
end
return 0
)lua";

std::string freshNodeId() {
  unsigned char bytes[8];
  randombytes_buf(bytes, sizeof bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

bool isText(const redisReply* r) { return r && r->type == REDIS_REPLY_STRING; }

}  // namespace

Result<std::shared_ptr<Cluster>> Cluster::connect(net::io_context& io, std::string_view redisUrl,
                                                  std::string nodeUrl) {
  auto address = parseRedisUrl(redisUrl);
  if (!address) return address.error();
  auto client = RedisClient::connect(redisUrl);
  if (!client) return client.error();
  if (sodium_init() < 0) return Error{"no random source for the node id"};
  return std::shared_ptr<Cluster>(
      new Cluster(io, std::move(client.value()), std::move(address.value()), std::move(nodeUrl)));
}

Cluster::Cluster(net::io_context& io, std::unique_ptr<RedisClient> redis, RedisAddress address,
                 std::string nodeUrl)
    : io_(io),
      redis_(std::move(redis)),
      address_(std::move(address)),
      nodeId_(freshNodeId()),
      nodeUrl_(std::move(nodeUrl)),
      pool_(kRedisThreads),
      heartbeatStrand_(net::make_strand(pool_)),
      timer_(heartbeatStrand_) {}

Cluster::~Cluster() { stop(); }

void Cluster::onMessages(std::string prefix, Handler handler) {
  handlers_.emplace_back(std::move(prefix), std::move(handler));
}

void Cluster::onNodeGone(std::function<void(const std::string&)> handler) {
  goneHandlers_.push_back(std::move(handler));
}

std::optional<Error> Cluster::start() {
  // Subscribed before the first room or user is announced, so that none is missed.
  redisContext* bus = openBus();
  if (!bus) return Error{"cannot subscribe to redis at " + address_.host + ":" +
                         std::to_string(address_.port)};
  heartbeat();
  scheduleHeartbeat();
  bus_ = std::thread([this, bus] { runBus(bus); });
  return std::nullopt;
}

void Cluster::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    // Wakes the bus thread out of its blocking read.
    if (busFd_ >= 0) ::shutdown(busFd_, SHUT_RDWR);
  }
  stopped_.notify_all();
  if (bus_.joinable()) bus_.join();
  pool_.stop();
  pool_.join();
  // The entry goes at once, so that no node sends players to a node that is gone.
  redis_->command({"DEL", infoKey(nodeId_)});
  redis_->command({"ZREM", kNodesKey, nodeId_});
}

void Cluster::scheduleHeartbeat() {
  net::post(heartbeatStrand_, [weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    self->timer_.expires_after(kHeartbeat);
    self->timer_.async_wait([weak](const boost::system::error_code& ec) {
      if (ec) return;
      if (auto self = weak.lock()) {
        self->heartbeat();
        self->scheduleHeartbeat();
      }
    });
  });
}

void Cluster::heartbeat() {
  net::post(heartbeatStrand_, [weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    {
      std::lock_guard lock(self->mutex_);
      if (self->stopping_) return;
    }
    auto r = self->redis_->command(
        {"EVAL", kHeartbeatScript, "2", kNodesKey, infoKey(self->nodeId_), self->nodeId_,
         self->nodeUrl_, std::to_string(self->load()), std::to_string(kNodeTtl.count()),
         infoKey(""), kGoneChannel, std::to_string(kNodesMax)});
    if (!r) serverLog().warn("cluster: node heartbeat failed: {}", r.error().message);
  });
}

std::optional<std::string> Cluster::urlOf(const std::string& node) {
  auto r = redis_->command({"HGET", infoKey(node), "url"});
  if (!r || r->kind != RedisReply::Kind::kString || r->text.empty()) return std::nullopt;
  return r->text;
}

bool Cluster::isAlive(const std::string& node) {
  if (node == nodeId_) return true;
  auto r = redis_->command({"EXISTS", infoKey(node)});
  return r && r->integer == 1;
}

std::optional<std::pair<std::string, int>> Cluster::leastLoadedOther() {
  // The few least loaded entries: this node's own entry lags behind its live load.
  auto r = redis_->command({"ZRANGE", kNodesKey, "0", "7", "WITHSCORES"});
  if (!r) return std::nullopt;
  for (std::size_t i = 0; i + 1 < r->elements.size(); i += 2) {
    const std::string& node = r->elements[i].text;
    if (node == nodeId_ || !isAlive(node)) continue;
    try {
      return std::make_pair(node, std::stoi(r->elements[i + 1].text));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void Cluster::dispatch(std::string_view channel, std::string_view payload) {
  if (payload.size() > kBusMessageMax) return;
  if (channel == kGoneChannel) {
    const std::string node(payload);
    if (node == nodeId_) return;
    for (const auto& h : goneHandlers_) h(node);
    return;
  }
  for (const auto& [prefix, handler] : handlers_) {
    if (channel.starts_with(prefix)) return handler(channel, payload);
  }
}

redisContext* Cluster::openBus() {
  redisContext* c = redisConnectWithTimeout(address_.host.c_str(), address_.port,
                                            timeval{2, 0});
  if (!c || c->err) {
    if (c) redisFree(c);
    return nullptr;
  }
  auto append = [c](const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& a : args) {
      argv.push_back(a.data());
      lengths.push_back(a.size());
    }
    return redisAppendCommandArgv(c, static_cast<int>(argv.size()), argv.data(),
                                  lengths.data()) == REDIS_OK;
  };
  int replies = 0;
  bool ok = true;
  if (!address_.password.empty()) {
    ok = append({"AUTH", address_.password});
    ++replies;
  }
  // Each channel and pattern is confirmed by a reply of its own.
  ok = ok && append({"PSUBSCRIBE", "vn:lobby:*", "vn:presence:*", "vn:channel:*"});
  ok = ok && append({"SUBSCRIBE", nodeChannel(), kGoneChannel});
  replies += 5;
  for (int i = 0; ok && i < replies; ++i) {
    void* raw = nullptr;
    ok = redisGetReply(c, &raw) == REDIS_OK && raw &&
         static_cast<redisReply*>(raw)->type != REDIS_REPLY_ERROR;
    if (raw) freeReplyObject(raw);
  }
  // From now on the bus waits for messages as long as it takes.
  ok = ok && redisSetTimeout(c, timeval{0, 0}) == REDIS_OK;
  if (!ok) {
    redisFree(c);
    return nullptr;
  }
  return c;
}

void Cluster::runBus(redisContext* c) {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        if (c) redisFree(c);
        return;
      }
      busFd_ = c ? c->fd : -1;
    }
    while (c) {
      void* raw = nullptr;
      if (redisGetReply(c, &raw) != REDIS_OK || !raw) break;
      auto* r = static_cast<redisReply*>(raw);
      if (r->type == REDIS_REPLY_ARRAY) {
        if (r->elements == 4 && isText(r->element[0]) && isText(r->element[2]) &&
            isText(r->element[3]) && std::string_view(r->element[0]->str) == "pmessage") {
          dispatch({r->element[2]->str, r->element[2]->len},
                   {r->element[3]->str, r->element[3]->len});
        } else if (r->elements == 3 && isText(r->element[0]) && isText(r->element[1]) &&
                   isText(r->element[2]) && std::string_view(r->element[0]->str) == "message") {
          dispatch({r->element[1]->str, r->element[1]->len},
                   {r->element[2]->str, r->element[2]->len});
        }
      }
      freeReplyObject(r);
    }
    {
      std::unique_lock lock(mutex_);
      busFd_ = -1;
      if (c) redisFree(c);
      c = nullptr;
      if (stopping_) return;
      serverLog().warn("cluster: no message connection to redis; trying again");
      stopped_.wait_for(lock, kBusRetry, [this] { return stopping_; });
      if (stopping_) return;
    }
    c = openBus();
  }
}

}  // namespace vn::server
