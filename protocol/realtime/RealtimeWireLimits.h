// Sizes and ranges that every realtime message must keep. The server refuses anything
// outside them; the game's client checks the same numbers before it sends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vn::protocol::realtime {

// One message as text; larger ones are answered with an error and never parsed.
inline constexpr std::size_t kMessageMax = 8 * 1024;
// Nesting of a message's JSON; nothing the game sends goes deeper than three.
inline constexpr int kJsonDepthMax = 6;

inline constexpr std::size_t kUserIdMax = 64;
inline constexpr std::size_t kTokenMax = 1024;
inline constexpr std::size_t kAppIdMax = 64;
inline constexpr std::size_t kAppVersionMax = 32;

// Room names: printable ASCII, no spaces, so that a name typed as a code reads the same.
inline constexpr std::size_t kRoomNameMax = 64;
// Rolls a room's server dice draw at most; a client keeps no more of them.
inline constexpr std::size_t kRoomRollsKept = 2'000;
inline constexpr int kMaxPlayersLimit = 16;
// Actor numbers a rejoin may name, and the sequence numbers of a room's reports.
inline constexpr int kActorMax = 1'000'000;
inline constexpr std::int64_t kSequenceMax = std::int64_t{1} << 50;

// Custom properties of a room or a player.
inline constexpr std::size_t kPropertyKeyMax = 32;
// Large enough for the bot script (100 dice values and 100 pauses).
inline constexpr std::size_t kPropertyTextMax = 2048;
inline constexpr std::size_t kPropertiesMax = 32;
inline constexpr std::size_t kLobbyPropertiesMax = 8;
inline constexpr std::size_t kExpectedPropertiesMax = 8;

// Events: a one-byte code and a small content.
inline constexpr int kEventCodeMin = 0;
inline constexpr int kEventCodeMax = 255;
inline constexpr std::size_t kEventTextMax = 1024;

// Seats of a match a roll may be asked for.
inline constexpr int kSeatMax = 3;

// Server dice: the room property with the digest of the room's secret seed, the player
// property with each player's contribution, the room property the server's bot script goes
// in. Players may set none of the room ones, and a contribution only once.
inline constexpr char kDiceDigestKey[] = "dd";
inline constexpr char kContributionKey[] = "dc";
inline constexpr char kBotScriptKey[] = "bt";
// The room property that names what a staked room plays for: "Coin" or "Cash", as the
// creating device set it; random joins expect it too, so coins and cash never share a pot.
inline constexpr char kPlayWithKey[] = "pw";

// A room ticket from another node, and the address of that node.
inline constexpr std::size_t kRoomTicketMax = 1024;
inline constexpr std::size_t kNodeUrlMax = 256;

// Rooms listed to the lobby at once; a lobby with more shows the first ones.
inline constexpr std::size_t kLobbyListMax = 500;

// How long a paused client may stay silent before the server counts it as gone.
// The game's own pace: below the rate the service allows one connection (120 a second,
// bursts of 240), so that a busy moment is spread over the next frames instead of being
// refused. Requests beyond the burst wait in order, at most this many.
inline constexpr double kClientMessagesPerSecond = 100.0;
inline constexpr double kClientMessageBurst = 60.0;
inline constexpr std::size_t kClientPendingMax = 1024;
// A device keeps this many of its own numbered requests that left for the room, to send again
// those the room did not take before a dropped connection; older ones are let go.
inline constexpr std::size_t kClientUnconfirmedMax = 256;

inline constexpr int kBackgroundTimeoutMinSeconds = 10;
inline constexpr int kBackgroundTimeoutMaxSeconds = 300;

}  // namespace vn::protocol::realtime
