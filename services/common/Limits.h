// Every limit that bounds what a client can make the server hold, wait for or parse.
// One place, so that an operator can see at a glance how much one connection may cost.
#pragma once

#include <chrono>
#include <cstddef>

namespace vn::server::limits {

// HTTP: the parser itself refuses anything larger, before a handler sees it.
inline constexpr std::size_t kHttpHeaderMax = 8 * 1024;
inline constexpr std::size_t kHttpBodyMax = 64 * 1024;
// Responses queued while a keep-alive client pipelines requests; a client that
// pipelines more than this is not read from until the queue drains.
inline constexpr std::size_t kHttpPipelineMax = 8;
inline constexpr std::chrono::seconds kHttpIdleTimeout{30};
// A new connection must deliver its first request (or upgrade) this soon: a client that
// opens sockets and trickles headers holds no slot for long.
inline constexpr std::chrono::seconds kHttpFirstRequestTimeout{10};

// WebSocket: lowered from the 16 MB default; game messages are small.
inline constexpr std::size_t kWebSocketMessageMax = 16 * 1024;
// How far a peer may fall behind the messages it is sent: bytes waiting behind the one
// write in flight, and how long that write may take while more is waiting. A peer past
// either is closed rather than buffered without limit; a peer that keeps reading is kept,
// however many small messages a burst leaves waiting.
inline constexpr std::size_t kWebSocketBytesBehindMax = 1024 * 1024;
inline constexpr std::chrono::seconds kWebSocketTimeBehindMax{10};
// Messages that wait are written together, one a line, in frames of at most this size.
inline constexpr std::size_t kWebSocketBatchMax = 64 * 1024;
inline constexpr std::chrono::seconds kWebSocketHandshakeTimeout{10};
// Without traffic a ping goes out at half this time; no answer closes the socket.
inline constexpr std::chrono::seconds kWebSocketIdleTimeout{60};

// Connections accepted at once; further clients wait in the kernel's backlog.
inline constexpr int kListenBacklog = 512;
// Open connections (HTTP and WebSocket together) by default: what the descriptor limit
// leaves after the descriptors the server keeps for itself, within these bounds. A client
// beyond the limit is closed at once.
inline constexpr int kReservedDescriptors = 256;
inline constexpr int kMaxConnectionsFloor = 64;
inline constexpr int kMaxConnectionsCeiling = 1'000'000;
// Open connections from one client address (an IPv6 /64); the server's option can change it.
inline constexpr int kMaxConnectionsPerAddress = 256;
// WebSockets may take this share of the connection limit, so that HTTP (health checks,
// logins) always has slots left; an upgrade beyond it is answered 503.
inline constexpr int kWebSocketSharePercent = 90;
// Pause before accepting again after a failed accept (typically out of descriptors).
inline constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

// Password hashing (Argon2id, ~0.1 s each) runs on threads of its own so that it never
// holds a network thread; requests beyond the queue are answered "busy" at once.
inline constexpr int kPasswordThreads = 2;
inline constexpr int kPasswordQueueMax = 32;

// Storage work (every account, social and user-data request) runs on threads of its own,
// so that a locked or slow database never holds a network thread; requests beyond the
// queue are answered "busy" at once.
inline constexpr int kStorageThreads = 4;
inline constexpr int kStorageQueueMax = 512;
// Writes committed together in one SQLite transaction (one wait for the disk), and how often
// a write runs again when another write's failure ended its group's transaction.
inline constexpr std::size_t kGroupCommitMaxWrites = 256;
inline constexpr int kGroupCommitAttempts = 3;
// Sessions a node on PostgreSQL remembers after it read them (they never change before
// their expiry), so that most requests cost one round trip less.
inline constexpr std::size_t kSessionCacheMax = 65'536;


// Keys a rate limiter tracks at once.
inline constexpr std::size_t kRateLimiterMaxKeys = 100'000;

// Request bodies: nesting deeper than this is refused before any field is read.
inline constexpr int kJsonDepthMax = 8;

// Stored files.
inline constexpr std::size_t kServerSecretBytes = 32;
inline constexpr std::chrono::milliseconds kDatabaseBusyTimeout{5000};
// Write-ahead log length (4 KiB pages) at which it is copied back into the database.
inline constexpr int kWalCheckpointPages = 1000;

}  // namespace vn::server::limits
