// The chat and presence service at /chat: connections authenticate with the backend's
// realtime token, subscribe to channels, set their status, follow users and send private
// messages.
#pragma once

#include <boost/asio/io_context.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "services/chat/ChatLimits.h"
#include "services/common/Clock.h"
#include "services/common/Cluster.h"
#include "services/common/Config.h"
#include "services/common/ExpiringTable.h"
#include "services/common/Router.h"
#include "services/common/TokenSigner.h"

namespace vn::server::chat {

class Channel;
class Presence;
class SharedChannels;

// Everything of one chat application id, kept while a connection uses it.
struct ChatApp {
  std::shared_ptr<Presence> presence;
  // Channels live while someone is subscribed.
  ExpiringTable<Channel> channels{kChannelsPerAppMax};
  // Only with Redis: the channels' messages to and from the other nodes.
  std::shared_ptr<SharedChannels> sharedChannels;
};

class ChatService : public std::enable_shared_from_this<ChatService> {
 public:
  // With `cluster`, presence and private messages reach the users of every node.
  ChatService(boost::asio::io_context& io, const ServerSecret& secret,
              std::shared_ptr<const Clock> clock, std::shared_ptr<Cluster> cluster = nullptr);

  std::unique_ptr<WebSocketHandler> accept(const IncomingRequest& request);

  // nullptr when too many applications are in use at once.
  std::shared_ptr<ChatApp> appFor(const std::string& appId);
  // The channel, made on first use; nullptr when the application has too many in use.
  std::shared_ptr<Channel> channel(ChatApp& app, const std::string& name);

  boost::asio::io_context& io() { return io_; }
  const TokenSigner& signer() const { return signer_; }
  const Clock& clock() const { return *clock_; }
  std::uint64_t nextConnectionId();

  // What other nodes announce, handed to this node's presence of the application.
  void onPresenceChannel(std::string_view channel, std::string_view text);
  void onNodeMessage(std::string_view text);
  void onNodeGone(const std::string& node);
  void onChannelMessage(std::string_view channel, std::string_view text);

 private:
  boost::asio::io_context& io_;
  TokenSigner signer_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<Cluster> cluster_;
  std::mutex mutex_;
  std::uint64_t connections_ = 0;
  ExpiringTable<ChatApp> apps_{kAppsMax};
};

void installChatService(Router& router, boost::asio::io_context& io, const ServerSecret& secret,
                        std::shared_ptr<const Clock> clock,
                        std::shared_ptr<Cluster> cluster = nullptr);

}  // namespace vn::server::chat
