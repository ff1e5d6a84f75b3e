// Every bound the wallet service puts on what a request may carry. The wallet protocol has
// no authentication, so these bounds and the player check are all that stand between a
// request and the balances.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vn::server::wallet::limits {

// Largest amount or balance the service holds: far below 2^63, so sums never overflow.
inline constexpr std::int64_t kMaxAmount = 1'000'000'000'000;
// Digits of a decimal amount or id (kMaxAmount has 13).
inline constexpr std::size_t kMaxDecimalDigits = 13;
inline constexpr std::size_t kMaxPlayerIdBytes = 64;
inline constexpr std::size_t kMaxNameBytes = 64;
inline constexpr std::size_t kMaxSocialIdBytes = 128;
// Tournaments listed in one reply.
inline constexpr int kMaxListedTournaments = 100;
inline constexpr std::size_t kMaxHostHeaderBytes = 255;
// Seats of one tournament room.
inline constexpr int kPlayersPerRoom = 2;
inline constexpr int kMaxTournamentPlayers = 1024;
// Connections of the service's share of the database pool.
inline constexpr int kDatabaseConnections = 4;

}  // namespace vn::server::wallet::limits
