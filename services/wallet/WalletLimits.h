// Every bound the wallet service puts on what a request may carry and on the work it
// queues; a request speaks for a player only with that player's session ticket.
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
// A session ticket header longer than this is no ticket.
inline constexpr std::size_t kMaxTicketBytes = 256;
// Seats of one tournament room.
inline constexpr int kPlayersPerRoom = 2;
inline constexpr int kMaxTournamentPlayers = 1024;
// Connections of the service's share of the database pool.
inline constexpr int kDatabaseConnections = 4;
// Wallet requests waiting for the server's storage threads; beyond this a request is
// answered "unavailable" at once.
inline constexpr int kMaxQueuedRequests = 256;
// Random bytes of a payment id (its page address) and of a tournament room name.
inline constexpr std::size_t kPaymentIdBytes = 16;
inline constexpr std::size_t kRoomSuffixBytes = 6;

}  // namespace vn::server::wallet::limits
