/*
 * Holds one chat session over a WebSocket and turns the service's reports into listener calls.
 * Connect stores the credentials and calls Open; the socket authenticates when it opens, and the
 * state becomes Connected only when the service's own Connected report arrives. Requests need that
 * state, though changes to the friend set are kept without it. Service has to be called regularly,
 * since it both starts a due reconnection and polls the socket. When a connection ends, the state
 * tells a deliberate Disconnect from a drop, and a drop schedules another Open with the same
 * credentials.
 */
#include "platform/services/chat/ChatClient.h"

#include <string>

#include "platform/engine/Debug.h"
#include "platform/net/WebSocketClient.h"
#include "platform/services/ReportSocket.h"
#include "protocol/chat/ChatWireLimits.h"

namespace vn::services {

namespace wire = protocol::chat;

namespace {
constexpr const char* kPath = "/chat";

// One bad name refuses the whole list, so a request never goes out in part. An empty list passes.
bool validNames(const std::vector<std::string>& names, std::size_t maxCount,
                std::size_t maxLength) {
  if (names.size() > maxCount) return false;
  for (const auto& n : names) {
    if (!wire::isValidName(n, maxLength)) return false;
  }
  return true;
}
}  // namespace

ChatClient::ChatClient(ChatListener& listener, const Clock& clock, ReconnectBackoff backoff)
    : listener_(listener), clock_(clock), backoff_(std::move(backoff)) {}

// Defined here because the header only forward-declares WebSocketClient, and the unique_ptr needs
// the complete type to delete it.
ChatClient::~ChatClient() = default;

bool ChatClient::Connect(const std::string& serverUrl, const std::string& appId,
                         const std::string& appVersion, const std::string& userId,
                         const std::string& token) {
  // Also refuses while waiting to reconnect: changing credentials takes a Disconnect first.
  if (state_ != State::Disconnected) return false;
  // Everything is checked before a member is written, so a refused call leaves the stored
  // credentials as they were.
  if (!wire::isValidName(userId, wire::kUserIdMax) || !wire::isValidName(appId, wire::kAppIdMax) ||
      !wire::isValidName(appVersion, wire::kAppVersionMax) || token.size() > wire::kTokenMax) {
    Debug::LogError("Chat: user id, application id or version is not usable");
    return false;
  }
  url_ = serviceUrl(serverUrl, kPath);
  appId_ = appId;
  appVersion_ = appVersion;
  userId_ = userId;
  token_ = token;
  backoff_.Reset();
  Open();
  return true;
}

void ChatClient::Open() {
  lastError_.clear();
  // A new socket for every attempt, as the game makes a new chat client on each.
  socket_ = makeReportSocket(
      {[this] { Send(wire::Authenticate{userId_, token_, appId_, appVersion_}); },
       [this](std::string_view report) { OnReport(report); },
       [this](const std::string& cause) { OnConnectionEnded(cause); }},
      lastError_);
  // Set before the socket connects: OnConnectionEnded takes Disconnected for a deliberate end and
  // would not try again.
  state_ = State::Connecting;
  socket_->Connect(url_);
}

void ChatClient::Disconnect() {
  const bool open = state_ == State::Connected || state_ == State::Connecting;
  // Leaving on purpose: friends see it at once, not after the grace a dropped connection gets.
  if (state_ == State::Connected) Send(wire::SetStatus{wire::kStatusOffline, {}});
  // Changed before Close, so that OnConnectionEnded reports a final end with no retry. During a
  // back-off wait this alone cancels the attempt, as Service reopens only from WaitingToReconnect.
  state_ = State::Disconnected;
  if (open && socket_) socket_->Close();
}

void ChatClient::Service() {
  if (state_ == State::WaitingToReconnect && clock_.Now() >= reconnectAt_) {
    Debug::Log("Chat: connecting again");
    Open();
  }
  if (socket_) socket_->Poll();
}

// Does not test CanChat, because authentication passes through here while the state is still
// Connecting; the public methods test it themselves.
bool ChatClient::Send(const wire::Request& request) {
  return sendWhenOpen(socket_.get(), [&request] { return wire::encodeRequest(request); });
}

// True means only that the request was passed on; the service's answer comes as OnSubscribed.
// Channels are not remembered here, so after a reconnection the caller subscribes again, for
// instance from OnConnected.
bool ChatClient::Subscribe(const std::vector<std::string>& channels) {
  if (!CanChat() || !validNames(channels, wire::kChannelsPerClientMax, wire::kChannelNameMax)) {
    return false;
  }
  return Send(wire::Subscribe{channels});
}

bool ChatClient::Unsubscribe(const std::vector<std::string>& channels) {
  if (!CanChat() || !validNames(channels, wire::kChannelsPerClientMax, wire::kChannelNameMax)) {
    return false;
  }
  return Send(wire::Unsubscribe{channels});
}

bool ChatClient::PublishMessage(const std::string& channel, const std::string& message) {
  if (!CanChat() || !wire::isValidName(channel, wire::kChannelNameMax) ||
      message.size() > wire::kTextMax) {
    return false;
  }
  return Send(wire::Publish{channel, message});
}

bool ChatClient::SetOnlineStatus(int status, const std::string& room) {
  if (!CanChat() || status < wire::kStatusMin || status > wire::kStatusMax) return false;
  // An empty room is allowed and skips the name check.
  if (!room.empty() && !wire::isValidName(room, wire::kRoomMax)) return false;
  return Send(wire::SetStatus{status, room});
}

bool ChatClient::AddFriends(const std::vector<std::string>& userIds) {
  if (!validNames(userIds, wire::kFriendsMax, wire::kUserIdMax)) return false;
  // Merged in a copy, so going over the limit leaves friends_ unchanged. Ids already followed
  // count once.
  std::set<std::string> next = friends_;
  next.insert(userIds.begin(), userIds.end());
  if (next.size() > wire::kFriendsMax) return false;
  friends_ = std::move(next);
  // Kept for the next connection even when not connected now.
  return CanChat() && Send(wire::AddFriends{userIds});
}

bool ChatClient::RemoveFriends(const std::vector<std::string>& userIds) {
  if (!validNames(userIds, wire::kFriendsMax, wire::kUserIdMax)) return false;
  // Erased even when not connected, so the next connection does not follow them again.
  for (const auto& id : userIds) friends_.erase(id);
  return CanChat() && Send(wire::RemoveFriends{userIds});
}

bool ChatClient::SendPrivateMessage(const std::string& target, const std::string& message) {
  if (!CanChat() || !wire::isValidName(target, wire::kUserIdMax) ||
      message.size() > wire::kTextMax) {
    return false;
  }
  return Send(wire::SendPrivateMessage{target, message});
}

void ChatClient::OnReport(std::string_view text) {
  auto report = wire::decodeReport(text);
  if (!report) {
    Debug::LogError("Chat: unreadable message from the service");
    return;
  }
  std::visit(
      [this](auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, wire::Connected>) {
          // Set before anything is sent or reported, so that the listener can subscribe from
          // within OnConnected.
          state_ = State::Connected;
          // Reset here and not when the socket opens: a service that takes the socket but refuses
          // the login still meets growing waits.
          backoff_.Reset();
          if (!friends_.empty()) {
            Send(wire::AddFriends{std::vector<std::string>(friends_.begin(), friends_.end())});
          }
          listener_.OnConnected();
        } else if constexpr (std::is_same_v<T, wire::Subscribed>) {
          listener_.OnSubscribed(r.channels);
        } else if constexpr (std::is_same_v<T, wire::Unsubscribed>) {
          listener_.OnUnsubscribed(r.channels);
        } else if constexpr (std::is_same_v<T, wire::ChannelMessage>) {
          listener_.OnGetMessage(r.channel, r.sender, r.message);
        } else if constexpr (std::is_same_v<T, wire::PrivateMessage>) {
          listener_.OnPrivateMessage(r.sender, r.message, r.channel);
        } else if constexpr (std::is_same_v<T, wire::StatusUpdate>) {
          for (const auto& u : r.users) {
            listener_.OnStatusUpdate(u.userId, u.status);
            listener_.OnFriendRoom(u.userId, u.room);
          }
        } else if constexpr (std::is_same_v<T, wire::ErrorReport>) {
          lastError_ = r.error.code;
          Debug::LogError("Chat: the service refused a request: " + r.error.code);
          listener_.OnServerError(r.error.code, r.error.message);
        }
      },
      *report);
}

void ChatClient::OnConnectionEnded(const std::string& cause) {
  if (state_ == State::Disconnected) {
    listener_.OnDisconnected(cause, 0);
    return;
  }
  // Dropped or refused: wait before the next attempt instead of hammering the service.
  const double delay = backoff_.NextDelay();
  state_ = State::WaitingToReconnect;
  reconnectAt_ = clock_.Now() + delay;
  Debug::Log("Chat: connection ended; next attempt in " + std::to_string(delay) + " s");
  // Called last, so a listener that calls Disconnect from here cancels the attempt just scheduled.
  listener_.OnDisconnected(cause, delay);
}

}  // namespace vn::services
