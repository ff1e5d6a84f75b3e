// What one chat connection may cost the server. Message and field sizes are in the wire
// limits beside the messages (protocol/chat/ChatWireLimits.h), which the game shares.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vn::server::chat {

inline constexpr std::chrono::seconds kAuthenticateTimeout{10};
// A client that answers no ping for this long is gone, and shown offline.
inline constexpr std::chrono::seconds kDisconnectTimeout{30};
// A connection that drops and comes back within this long is not shown offline to friends:
// a short drop of the network does not flap the user's presence.
inline constexpr std::int64_t kPresenceGraceSeconds = 10;

inline constexpr double kMessagesPerSecond = 20.0;
inline constexpr double kMessageBurst = 40.0;
inline constexpr int kStrikesBeforeClose = 16;

// Chat application ids served at once, and channels in one of them.
inline constexpr std::size_t kAppsMax = 16;
inline constexpr std::size_t kChannelsPerAppMax = 10'000;
// Channel messages of one application waiting to be announced to the other nodes.
inline constexpr std::size_t kSharedChannelBacklogMax = 4096;

}  // namespace vn::server::chat
