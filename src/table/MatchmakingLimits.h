#pragma once
// The named limits and delays of matchmaking and of what it reads from other players.
#include <cstddef>

namespace vn::matchmaking_limits {

// How often a search looks again whether the lobby is joined.
inline constexpr float kLobbyPollSeconds = 0.05f;
// From the decision to fill a room with bots to the first bot's arrival on the master client.
inline constexpr float kAddBotsDelaySeconds = 3.0f;
// From a full room to the match scene.
inline constexpr float kStartGameDelaySeconds = 3.0f;
// A bot in slot i appears i seconds and up to this much more after the bots were called.
inline constexpr float kBotArrivalSpreadSeconds = 0.9f;
// A public search that found no open room looks once more after a short random wait before
// it makes its own room: two players who pressed play at the same moment then meet in one
// room instead of each waiting alone for bots.
inline constexpr float kRandomJoinRetryMinSeconds = 0.05f;
inline constexpr float kRandomJoinRetryMaxSeconds = 0.2f;
// A public room that could not be made: the search starts again after this wait.
inline constexpr float kPublicCreateRetrySeconds = 1.0f;
// Public matchmaking's cancel takes effect after this wait, if nobody joined meanwhile.
inline constexpr float kCancelMatchingSeconds = 3.0f;
// Digits of a private room's code.
inline constexpr int kPrivateRoomCodeDigits = 8;
// Another player's profile texts: a longer name is cut, a longer address is refused.
inline constexpr std::size_t kOpponentNameMaxBytes = 64;
inline constexpr std::size_t kAvatarUrlMaxBytes = 2048;
// A room name typed in or handed over by an invitation.
inline constexpr std::size_t kRoomNameMaxBytes = 64;

}  // namespace vn::matchmaking_limits
