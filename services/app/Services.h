// The services that make up vornelle-server, registered on one router. Each service
// brings its handlers and keeps its state alive through them.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/common/Clock.h"
#include "services/common/Cluster.h"
#include "services/common/Config.h"
#include "services/common/Result.h"
#include "services/common/Router.h"
#include "services/common/SqliteDatabase.h"

namespace vn::server {

// What a service may use while it installs itself. Everything here outlives the router.
struct ServiceContext {
  std::filesystem::path dataDir;
  ServerSecret secret;
  std::shared_ptr<const Clock> clock;
  // For services that keep their own strands and timers (rooms, channels).
  boost::asio::io_context& io;
  // For slow work that must not hold a network thread (password hashing).
  boost::asio::thread_pool& work;
  // For storage work (the wallet's too), so that a locked or slow database never holds a
  // network thread.
  boost::asio::thread_pool& storage;
  // Request threads: the size of each database connection pool.
  int threads = 1;
  Durability durability = Durability::Normal;
  int loginAttemptsPerAddressPerMinute = 120;
  // "http(s)://host[:port]" as players reach this server: the base of the payment page
  // addresses that the wallet hands out.
  std::string publicUrl;
  // "postgresql://...": every store on that database; empty: the SQLite file in dataDir.
  std::string databaseUrl;
  // Set when this node is one of several on one Redis.
  std::shared_ptr<Cluster> cluster = nullptr;
  // Set by installServices: returns once every write handed to the database has been
  // answered (some are answered from the database's own threads). Called at shutdown
  // after the storage threads stopped, while the network threads' context still exists.
  std::function<void()> finishWrites = nullptr;
};

// Installs /health and every service; an error (a database that cannot be opened) stops
// the start-up.
std::optional<Error> installServices(Router& router, ServiceContext& context);

}  // namespace vn::server
