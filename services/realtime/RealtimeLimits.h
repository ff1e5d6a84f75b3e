// What one realtime connection may cost the server: timeouts, rates and how many lobbies
// and rooms exist at once. Message and field sizes are in the wire limits beside the
// messages (protocol/realtime/RealtimeWireLimits.h), which the game shares.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vn::server::realtime {

// The token must come this soon after the connection opens.
inline constexpr std::chrono::seconds kAuthenticateTimeout{10};
// Without a background allowance, a client that answers no ping for this long is gone.
inline constexpr std::chrono::seconds kDisconnectTimeout{20};

// Messages a connection may send: a steady rate with room for a short burst.
inline constexpr double kMessagesPerSecond = 120.0;
inline constexpr double kMessageBurst = 240.0;
// Refused messages (malformed, unknown, too large, too fast) before the connection closes.
inline constexpr int kStrikesBeforeClose = 16;

// Application id and version pairs served at once; each has its own lobby.
inline constexpr std::size_t kLobbiesMax = 64;
// Rooms in one lobby at once.
inline constexpr std::size_t kRoomsPerLobbyMax = 20'000;

// The turn time a room's bot script is drawn for: the pauses are a share of it.
inline constexpr float kBotScriptTurnSeconds = 20.0f;

// Rolls one room draws before its dice are spent: a long four-seat match needs well under a
// thousand, and each is kept for the match's record.
inline constexpr std::int64_t kRoomRollsMax = 2'000;

// With Redis: a room's directory entry lives this long after its node last refreshed it
// (the rooms of a node that died leave the lobby by then), refreshed three times as often.
inline constexpr std::chrono::milliseconds kDirectoryRoomTtl{9'000};
inline constexpr std::chrono::milliseconds kDirectoryKeepAlive{3'000};
// With Redis: a node with this many more realtime connections than the least loaded node
// sends the makers of public rooms there.
inline constexpr int kPlacementLoadSlack = 64;
// Room property values a random join across nodes compares: longer ones never match there.
inline constexpr std::size_t kDirectoryMatchValueMax = 128;
// Spectators one room takes at once.
inline constexpr std::size_t kSpectatorsPerRoomMax = 32;
// The longest a room keeps a dropped player's seat, whatever the game asked for.
inline constexpr std::int64_t kSeatKeepSecondsMax = 300;

// Server-chosen room names: this many random hex digits.
inline constexpr std::size_t kGeneratedRoomNameDigits = 16;

}  // namespace vn::server::realtime
