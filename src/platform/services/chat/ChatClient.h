#pragma once
// The game's connection to the chat and presence service: subscribe to channels, set the
// own status, follow users and receive their statuses, send and receive private messages.
// Service() once per frame does the I/O and runs the listener's callbacks on the main
// thread. A dropped or refused connection is tried again after a short back-off with
// jitter, never in a tight loop; followed users are followed again on the new connection.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/services/chat/ReconnectBackoff.h"
#include "protocol/chat/ChatMessages.h"

namespace vn::net {
class WebSocketClient;
}

namespace vn::services {

class ChatListener {
 public:
  virtual ~ChatListener() = default;
  virtual void OnConnected() {}
  // The connection ended; unless Disconnect() was called, the client connects again after
  // `retryInSeconds`.
  virtual void OnDisconnected(const std::string& /*cause*/, double /*retryInSeconds*/) {}
  virtual void OnSubscribed(const std::vector<std::string>& /*channels*/) {}
  virtual void OnUnsubscribed(const std::vector<std::string>& /*channels*/) {}
  virtual void OnGetMessage(const std::string& /*channel*/, const std::string& /*sender*/,
                            const std::string& /*message*/) {}
  // Also called for the copy of the own private messages that the service sends back.
  virtual void OnPrivateMessage(const std::string& /*sender*/, const std::string& /*message*/,
                                const std::string& /*channelName*/) {}
  virtual void OnStatusUpdate(const std::string& /*user*/, int /*status*/) {}
  // With every status: the room the user plays in, empty when none (or when he does not
  // follow this user back).
  virtual void OnFriendRoom(const std::string& /*user*/, const std::string& /*room*/) {}
  virtual void OnServerError(const std::string& /*code*/, const std::string& /*message*/) {}
};

class ChatClient {
 public:
  enum class State { Disconnected, Connecting, Connected, WaitingToReconnect };

  // The listener and clock outlive the client.
  ChatClient(ChatListener& listener, const Clock& clock,
             ReconnectBackoff backoff = ReconnectBackoff());
  ~ChatClient();
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  // serverUrl: ws://HOST:PORT (the service sits at /chat). False while connected.
  bool Connect(const std::string& serverUrl, const std::string& appId,
               const std::string& appVersion, const std::string& userId, const std::string& token);
  // Ends the connection and any reconnection.
  void Disconnect();
  void Service();

  bool Subscribe(const std::vector<std::string>& channels);
  bool Unsubscribe(const std::vector<std::string>& channels);
  bool PublishMessage(const std::string& channel, const std::string& message);
  // `room`: the realtime room whose match this user plays, shown to the friends he follows.
  bool SetOnlineStatus(int status, const std::string& room = {});
  bool AddFriends(const std::vector<std::string>& userIds);
  bool RemoveFriends(const std::vector<std::string>& userIds);
  bool SendPrivateMessage(const std::string& target, const std::string& message);

  State state() const { return state_; }
  bool CanChat() const { return state_ == State::Connected; }
  const std::string& UserId() const { return userId_; }

 private:
  void Open();
  bool Send(const protocol::chat::Request& request);
  void OnReport(std::string_view text);
  void OnConnectionEnded(const std::string& cause);

  ChatListener& listener_;
  const Clock& clock_;
  ReconnectBackoff backoff_;
  std::unique_ptr<net::WebSocketClient> socket_;
  std::string url_;
  std::string appId_;
  std::string appVersion_;
  std::string userId_;
  std::string token_;
  State state_ = State::Disconnected;
  double reconnectAt_ = 0;
  std::set<std::string> friends_;
  std::string lastError_;
};

}  // namespace vn::services
