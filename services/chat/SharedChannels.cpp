/*
 * Carries channel messages between nodes over Redis: publish() sends one as JSON on a Redis
 * channel named after the application and the chat channel, and parseChannelNotice() turns such a
 * message back into its parts, or into nothing if any part is malformed. The two must agree on the
 * name's layout and on the keys "n", "u" and "m".
 */
#include "services/chat/SharedChannels.h"

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "protocol/chat/ChatMessages.h"
#include "protocol/chat/ChatWireLimits.h"
#include "services/chat/ChatLimits.h"
#include "services/common/Log.h"

namespace vn::server::chat {

namespace {

using nlohmann::json;
namespace wire = protocol::chat;

// Node ids are 16 hex digits; longer is not one of ours.
constexpr std::size_t kNodeIdMax = 64;

}  // namespace

std::optional<ChannelNotice> parseChannelNotice(std::string_view redisChannel,
                                                std::string_view text) {
  // "vn:channel:APP NAME": application ids and channel names hold no spaces.
  if (!redisChannel.starts_with(SharedChannels::kPrefix)) return std::nullopt;
  // With the prefix removed, "shop lobby" splits at the first space into application "shop" and
  // channel "lobby".
  const std::string_view rest = redisChannel.substr(SharedChannels::kPrefix.size());
  const auto space = rest.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  ChannelNotice n;
  n.app = std::string(rest.substr(0, space));
  n.channel = std::string(rest.substr(space + 1));
  if (!wire::isValidName(n.app, wire::kAppIdMax) ||
      !wire::isValidName(n.channel, wire::kChannelNameMax)) {
    return std::nullopt;
  }
  // Parsing without exceptions gives a discarded value for broken JSON, which is no object and so
  // is refused below.
  const json j = json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  const auto node = j.find("n"), user = j.find("u"), message = j.find("m");
  if (node == j.end() || !node->is_string() || user == j.end() || !user->is_string() ||
      message == j.end() || !message->is_string()) {
    return std::nullopt;
  }
  n.node = node->get<std::string>();
  n.sender = user->get<std::string>();
  n.message = message->get<std::string>();
  // An empty message passes, an empty node id doesn't. A node's own messages are not filtered
  // here; the caller can tell them by the node id.
  if (n.node.empty() || n.node.size() > kNodeIdMax ||
      !wire::isValidName(n.sender, wire::kUserIdMax) || n.message.size() > wire::kTextMax) {
    return std::nullopt;
  }
  return n;
}

// The strand is taken from the member, as the parameter has been moved from; cluster_ must
// therefore stay declared before redis_.
SharedChannels::SharedChannels(std::shared_ptr<Cluster> cluster, std::string app)
    : cluster_(std::move(cluster)),
      app_(std::move(app)),
      redis_(cluster_->redisStrand()),
      waiting_(std::make_shared<std::atomic<std::size_t>>(0)) {}

void SharedChannels::publish(const std::string& channel, const std::string& sender,
                             const std::string& message) {
  // fetch_add returns the count before this message, so exactly the maximum may wait. One over the
  // limit takes its count back and is dropped.
  if (waiting_->fetch_add(1) >= kSharedChannelBacklogMax) {
    waiting_->fetch_sub(1);
    serverLog().warn("chat: channel message not sent to other nodes: Redis is behind");
    return;
  }
  // Key and text are built now, so that the posted work needs nothing of this object.
  std::string key = std::string(kPrefix) + app_ + " " + channel;
  std::string text = json{{"n", cluster_->nodeId()}, {"u", sender}, {"m", message}}.dump();
  // Sent even when the channel goes meanwhile; what waits holds nothing that owns the
  // Redis threads.
  boost::asio::post(redis_, [redis = cluster_->redisClient(), waiting = waiting_,
                             key = std::move(key), text = std::move(text)] {
    auto r = redis->command({"PUBLISH", key, text});
    if (!r) serverLog().warn("chat: channel message across nodes: {}", r.error().message);
    // Counted down after success and failure alike, so the count includes the message being sent.
    // A failed message is logged and not tried again.
    waiting->fetch_sub(1);
  });
}

}  // namespace vn::server::chat
