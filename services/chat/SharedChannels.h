// The public channels of one chat application across every node on one Redis: a message
// published on one node reaches the channel's subscribers on every other node. The
// publishing node stamps the sender and delivers to its own subscribers at once; it skips
// its own message when Redis hands it back.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/common/Cluster.h"

namespace vn::server::chat {

// A channel message as a node announced it.
struct ChannelNotice {
  std::string app;
  std::string channel;
  std::string node;
  std::string sender;
  std::string message;
};
// Reads a message of the channel `redisChannel`; nothing when either is not one of ours.
std::optional<ChannelNotice> parseChannelNotice(std::string_view redisChannel,
                                                std::string_view text);

class SharedChannels {
 public:
  SharedChannels(std::shared_ptr<Cluster> cluster, std::string app);

  // Posts the announcement to this application's Redis strand, in order; dropped (and
  // logged) when too many wait for Redis.
  void publish(const std::string& channel, const std::string& sender, const std::string& message);

  // Every channel's messages arrive under this prefix.
  static constexpr std::string_view kPrefix = "vn:channel:";
  const std::string& nodeId() const { return cluster_->nodeId(); }

 private:
  std::shared_ptr<Cluster> cluster_;
  const std::string app_;
  Cluster::RedisStrand redis_;
  // Announcements not yet handed to Redis.
  std::shared_ptr<std::atomic<std::size_t>> waiting_;
};

}  // namespace vn::server::chat
