// vornelle-server: every service on one port until SIGINT or SIGTERM.
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "services/app/EmbeddedServer.h"
#include "services/app/Schema.h"
#include "services/common/Config.h"
#include "services/common/IoPool.h"
#include "services/common/Limits.h"
#include "services/common/Listener.h"
#include "services/common/Log.h"
#include "services/common/PostgresDatabase.h"
#include "services/common/RedisClient.h"
#include "services/wallet/OperatorCommands.h"

namespace {

void raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

std::filesystem::path defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "vornelle" / "server";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "vornelle" / "server";
  }
  return "vornelle-data";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vn::server;

  if (wallet::isOperatorCommand(argc, argv)) {
    return wallet::runOperatorCommand(argc, argv, defaultDataDir(), serverMigrations());
  }

  CLI::App app{"vornelle-server: accounts, rooms, chat, social stand-in and wallet on one port"};
  std::string listen = "127.0.0.1:0";
  std::string dataDir = defaultDataDir().string();
  int threads = defaultServerThreads();
  int maxConnections = 0;
  std::string durability = "normal";
  int loginAttempts = 120;
  std::string publicUrl;
  std::string database;
  app.add_option("--listen", listen, "HOST:PORT to listen on (port 0: any free port)")
      ->capture_default_str();
  app.add_option("--data-dir", dataDir, "directory for the database and the server secret")
      ->capture_default_str();
  app.add_option("--threads", threads, "network and request threads (default: one per core)")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  app.add_option("--max-connections", maxConnections,
                 "open connections at once (default: what the descriptor limit leaves room for)")
      ->check(CLI::Range(1, limits::kMaxConnectionsCeiling));
  app.add_option("--durability", durability,
                 "normal: survives a crash of the server; full: also survives power loss")
      ->check(CLI::IsMember({"normal", "full"}))
      ->capture_default_str();
  app.add_option("--login-attempts-per-minute", loginAttempts,
                 "login attempts one client address may make per minute (0: no limit)")
      ->check(CLI::Range(0, 1'000'000))
      ->capture_default_str();
  app.add_option("--public-url", publicUrl,
                 "http(s)://HOST[:PORT] as players reach the server, for payment page "
                 "addresses (default: the listen address)")
      ->check([](const std::string& url) {
        const bool scheme = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
        const bool plain = url.find_first_of("?#\"\\ <>") == std::string::npos;
        return scheme && plain && url.back() != '/' ? std::string()
                                                    : std::string("not an http(s) base address");
      });
  int connectionsPerAddress = limits::kMaxConnectionsPerAddress;
  app.add_option("--connections-per-address", connectionsPerAddress,
                 "open connections one client address (IPv6: one /64) may hold (0: no limit)")
      ->check(CLI::Range(0, limits::kMaxConnectionsCeiling))
      ->capture_default_str();
  app.add_option("--database", database,
                 "postgresql://USER[:PASSWORD]@HOST[:PORT]/DB: keep every store there "
                 "(default: the SQLite file in the data directory)")
      ->check([](const std::string& url) {
        return isPostgresUrl(url) ? std::string() : std::string("not a postgresql:// address");
      });
  std::string redis;
  app.add_option("--redis", redis,
                 "redis://[:PASSWORD@]HOST:PORT[/DB]: share the lobby, presence and private "
                 "messages with every node on that Redis (default: this node alone)")
      ->check([](const std::string& url) {
        return parseRedisUrl(url) ? std::string() : std::string("not a redis:// address");
      });
  CLI11_PARSE(app, argc, argv);

  auto address = parseListenAddress(listen);
  if (!address) {
    std::cerr << "vornelle-server: " << address.error().message << "\n";
    return 2;
  }

  // Registered before the server starts, so that a signal during start-up is not lost.
  boost::asio::io_context signalContext;
  boost::asio::signal_set signals(signalContext, SIGINT, SIGTERM);
  int received = 0;
  signals.async_wait([&](const boost::system::error_code& ec, int signal) {
    if (!ec) received = signal;
  });

  // A server holds one descriptor per connection: take all the system allows this process,
  // then size the connection limit from it.
  raiseDescriptorLimit();
  if (maxConnections == 0) maxConnections = connectionsForDescriptorLimit();

  EmbeddedServer server({.dataDir = dataDir,
                         .host = address->host,
                         .port = address->port,
                         .threads = threads,
                         .maxConnections = maxConnections,
                         .clock = nullptr,
                         .durability = durability == "full" ? Durability::Full : Durability::Normal,
                         .loginAttemptsPerAddressPerMinute = loginAttempts,
                         .connectionsPerAddress = connectionsPerAddress,
                         .publicUrl = publicUrl,
                         .database = database,
                         .redis = redis});
  if (auto error = server.start()) {
    std::cerr << "vornelle-server: " << error->message << "\n";
    return 1;
  }
  const bool v6 = server.host().find(':') != std::string::npos;
  serverLog().info("{} threads, at most {} connections", threads, maxConnections);
  serverLog().info("storage: {}",
                   database.empty() ? (std::filesystem::path(dataDir) / kDatabaseFileName).string()
                                    : redactedDatabaseUrl(database));
  std::printf("listening %s:%u\n", (v6 ? "[" + server.host() + "]" : server.host()).c_str(),
              static_cast<unsigned>(server.port()));
  std::fflush(stdout);

  signalContext.run();
  serverLog().info("signal {} received, shutting down", received);
  server.stop();
  return 0;
}
