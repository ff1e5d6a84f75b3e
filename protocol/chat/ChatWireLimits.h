// Sizes and ranges that every chat message must keep. The server refuses anything outside
// them; the game's client checks the same numbers before it sends.
#pragma once

#include <cstddef>

namespace vn::protocol::chat {

inline constexpr std::size_t kMessageMax = 8 * 1024;
inline constexpr int kJsonDepthMax = 4;

inline constexpr std::size_t kUserIdMax = 64;
inline constexpr std::size_t kTokenMax = 1024;
inline constexpr std::size_t kAppIdMax = 64;
inline constexpr std::size_t kAppVersionMax = 32;

inline constexpr std::size_t kChannelNameMax = 64;
// Channels one connection may be subscribed to, and named in one request.
inline constexpr std::size_t kChannelsPerClientMax = 16;
// Users one connection may follow, and named in one request.
inline constexpr std::size_t kFriendsMax = 500;
// A private or channel message's text.
inline constexpr std::size_t kTextMax = 1024;
// Presence statuses a client may set (0 offline, 2 online; the rest are passed on).
inline constexpr int kStatusMin = 0;
inline constexpr int kStatusMax = 9;
// The room a user plays in, as his presence shows it to friends: a realtime room's name.
inline constexpr std::size_t kRoomMax = 64;

}  // namespace vn::protocol::chat
