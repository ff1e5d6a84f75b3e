// This node's place among several vornelle-server nodes that share one Redis: its id and
// the address players reach it at, the commands the services send to Redis (on threads of
// their own, never on a network thread), the node registry with every node's load, and
// the messages other nodes publish to this one.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "services/common/RedisClient.h"
#include "services/common/Result.h"

struct redisContext;

namespace vn::server {

class Cluster : public std::enable_shared_from_this<Cluster> {
 public:
  using RedisStrand = boost::asio::strand<boost::asio::thread_pool::executor_type>;
  // Runs on the bus thread with a message of a channel under the handler's prefix; it
  // only hands the message on (posts), it never blocks.
  using Handler = std::function<void(std::string_view channel, std::string_view payload)>;

  // Connects to `redisUrl`; `nodeUrl` ("ws://HOST:PORT") is where clients reach this node.
  static Result<std::shared_ptr<Cluster>> connect(boost::asio::io_context& io,
                                                  std::string_view redisUrl, std::string nodeUrl);
  ~Cluster();

  const std::string& nodeId() const { return nodeId_; }
  const std::string& nodeUrl() const { return nodeUrl_; }
  // Commands block: call them only from work posted to a strand of redisStrand().
  RedisClient& redis() { return *redis_; }
  const std::shared_ptr<RedisClient>& redisClient() const { return redis_; }
  // A strand for one owner's Redis work, kept in order.
  RedisStrand redisStrand() { return boost::asio::make_strand(pool_); }

  // Every message on a channel starting with `prefix` goes to `handler` (set before
  // start(); the prefixes are "vn:lobby:", "vn:presence:", "vn:channel:" and this node's
  // channel).
  void onMessages(std::string prefix, Handler handler);
  // Called on the bus thread with the id of a node that stopped refreshing its entry.
  void onNodeGone(std::function<void(const std::string& node)> handler);
  // This node's own channel: what other nodes send to it alone.
  std::string nodeChannel() const { return nodeChannel(nodeId_); }
  static std::string nodeChannel(std::string_view node) { return "vn:node:" + std::string(node); }

  // Starts the bus and the node's registration; stop() ends both and joins their threads.
  std::optional<Error> start();
  void stop();

  // The load this node reports for placement (its open realtime connections).
  void addLoad(int delta) { load_.fetch_add(delta); }
  int load() const { return load_.load(); }
  // Blocking, from a Redis strand: the address of a live node, or nothing.
  std::optional<std::string> urlOf(const std::string& node);
  // Blocking: the live node other than this one with the lowest load, with its load.
  std::optional<std::pair<std::string, int>> leastLoadedOther();
  // Blocking: whether the node still refreshes its entry.
  bool isAlive(const std::string& node);

 private:
  Cluster(boost::asio::io_context& io, std::unique_ptr<RedisClient> redis, RedisAddress address,
          std::string nodeUrl);
  // A connection subscribed to this node's channels, or null.
  redisContext* openBus();
  void runBus(redisContext* connection);
  void dispatch(std::string_view channel, std::string_view payload);
  void scheduleHeartbeat();
  void heartbeat();

  boost::asio::io_context& io_;
  std::shared_ptr<RedisClient> redis_;
  const RedisAddress address_;
  const std::string nodeId_;
  const std::string nodeUrl_;
  boost::asio::thread_pool pool_;
  RedisStrand heartbeatStrand_;
  // On the Redis threads, so that it never outlives what runs it.
  boost::asio::steady_timer timer_;
  std::atomic<int> load_{0};
  std::vector<std::pair<std::string, Handler>> handlers_;
  std::vector<std::function<void(const std::string&)>> goneHandlers_;

  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  int busFd_ = -1;
  std::thread bus_;
};

}  // namespace vn::server
