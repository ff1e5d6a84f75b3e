// The messages of the chat and presence service (/chat) as typed values, and their JSON
// text. Requests go from the game to the server, reports from the server to the game.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/SocketWire.h"
#include "protocol/WireError.h"

namespace vn::protocol::chat {

// Presence statuses as the game uses them.
inline constexpr int kStatusOffline = 0;
inline constexpr int kStatusOnline = 2;

// A refused message or a failed operation: a stable code and a human-readable text.
using WireError = protocol::WireError;

namespace errors {
using namespace socketwire::errors;  // the codes every service shares
inline constexpr std::string_view kTooMany = "too_many";
inline constexpr std::string_view kNotSubscribed = "not_subscribed";
inline constexpr std::string_view kReplaced = "replaced";
}  // namespace errors

// --- requests ---------------------------------------------------------------------------

using Authenticate = socketwire::Authenticate;
struct Subscribe {
  std::vector<std::string> channels;
};
struct Unsubscribe {
  std::vector<std::string> channels;
};
struct Publish {
  std::string channel;
  std::string message;
};
// `room`: the realtime room whose match the user plays, empty when none; only the users he
// follows back see it.
struct SetStatus {
  int status = kStatusOnline;
  std::string room;
};
// Follows users: their current status comes at once, then every change.
struct AddFriends {
  std::vector<std::string> userIds;
};
struct RemoveFriends {
  std::vector<std::string> userIds;
};
struct SendPrivateMessage {
  std::string to;
  std::string message;
};

using Request = std::variant<Authenticate, Subscribe, Unsubscribe, Publish, SetStatus, AddFriends,
                             RemoveFriends, SendPrivateMessage>;

// --- reports ----------------------------------------------------------------------------

struct Connected {
  std::string userId;
};
struct Subscribed {
  std::vector<std::string> channels;
};
struct Unsubscribed {
  std::vector<std::string> channels;
};
struct ChannelMessage {
  std::string channel;
  std::string sender;  // user id, set by the server
  std::string message;
};
struct UserStatus {
  std::string userId;
  int status = kStatusOffline;
  std::string room;  // empty unless the user plays in a room and follows the receiver back
};
// Followed users' statuses: all of them at once after a follow, then each change.
struct StatusUpdate {
  std::vector<UserStatus> users;
};
// Delivered to the receiver and, as an echo, to the sender; `channel` names the pair.
struct PrivateMessage {
  std::string sender;  // user id, set by the server
  std::string channel;
  std::string message;
};
struct ErrorReport {
  WireError error;
};

using Report = std::variant<Connected, Subscribed, Unsubscribed, ChannelMessage, StatusUpdate,
                            PrivateMessage, ErrorReport>;

std::variant<Request, WireError> decodeRequest(std::string_view text);
std::string encodeRequest(const Request& request);
std::optional<Report> decodeReport(std::string_view text);
std::string encodeReport(const Report& report);

// Printable ASCII without spaces, within `max`.
bool isValidName(std::string_view name, std::size_t max);
// The channel name of a private conversation, the same whichever side sends.
std::string privateChannelName(std::string_view a, std::string_view b);

}  // namespace vn::protocol::chat
