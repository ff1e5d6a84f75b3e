// Every service of vornelle-server on one port, running on threads of its own. The
// server program and the game (its embedded default) both run the server through this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "services/common/Clock.h"
#include "services/common/Limits.h"
#include "services/common/Result.h"
#include "services/common/SqliteDatabase.h"

namespace vn::server {

struct EmbeddedServerOptions {
  std::filesystem::path dataDir = {};
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0: an ephemeral port, see port()
  // Network and request threads; 0: one per core.
  int threads = 0;
  // Open connections at once; 0: as many as the descriptor limit leaves room for.
  int maxConnections = 0;
  // Time for expiries and rate limits; the system clock when not set.
  std::shared_ptr<const Clock> clock = nullptr;
  // Normal survives a crash or kill of the server; Full also survives power loss.
  Durability durability = Durability::Normal;
  // Login and registration attempts one client address may make per minute (0: no limit).
  int loginAttemptsPerAddressPerMinute = 120;
  // Open connections from one client address (0: no cap); load generators on loopback
  // lift it.
  int connectionsPerAddress = limits::kMaxConnectionsPerAddress;
  // "http(s)://host[:port]" as players reach the server (behind a proxy, the proxy's
  // address); empty: url(). Payment page addresses are built on it.
  std::string publicUrl = {};
  // "postgresql://...": every store on that database (the data directory still holds the
  // server secret); empty: the SQLite file in the data directory.
  std::string database = {};
  // "redis://...": this node shares the lobby, presence and private messages with every
  // node on that Redis; empty: one node on its own.
  std::string redis = {};
};

class EmbeddedServer {
 public:
  explicit EmbeddedServer(EmbeddedServerOptions options);
  // Stops the server and joins its threads.
  ~EmbeddedServer();
  EmbeddedServer(const EmbeddedServer&) = delete;
  EmbeddedServer& operator=(const EmbeddedServer&) = delete;

  // Opens the data directory, binds the port and starts serving. On return the port
  // accepts connections. An error leaves nothing running.
  std::optional<Error> start();
  void stop();

  std::uint16_t port() const;
  const std::string& host() const;
  // "http://HOST:PORT"; WebSocket services sit at "ws://HOST:PORT/...".
  std::string url() const;
  // The open connections the server accepts at once.
  int maxConnections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vn::server
