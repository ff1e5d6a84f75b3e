// Accepts TCP connections on one port and gives each its own session, on the executor the
// owner chooses (by default its own strand); the session decides between plain HTTP and a
// WebSocket upgrade.
#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "services/common/ConnectionBudget.h"
#include "services/common/Limits.h"
#include "services/common/Result.h"
#include "services/common/Router.h"

namespace vn::server {

// Where a new connection runs: every handler of one connection on one executor.
using ConnectionExecutors = std::function<boost::asio::any_io_executor()>;

struct ListenerOptions {
  // Open connections (HTTP and WebSocket together); a client beyond it is closed at once.
  int maxConnections = 0;  // 0: as many as the descriptor limit leaves room for
  // Not set: a strand of the listener's context for each connection.
  ConnectionExecutors executors = nullptr;
  // Open connections from one client address (an IPv6 /64); 0: no cap per address.
  int maxPerAddress = limits::kMaxConnectionsPerAddress;
  // Open WebSockets; 0: limits::kWebSocketSharePercent of maxConnections.
  int maxWebSockets = 0;
  // A new connection's first request (an upgrade included) must have arrived whole by then.
  std::chrono::milliseconds firstRequestTimeout = limits::kHttpFirstRequestTimeout;
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // Binds and listens at once, so that the port is known (and connectable) on return.
  static Result<std::shared_ptr<Listener>> create(boost::asio::io_context& ioc,
                                                  const boost::asio::ip::tcp::endpoint& endpoint,
                                                  std::shared_ptr<const Router> router,
                                                  ListenerOptions options = {});

  void run();
  // Stops accepting; open connections go on until they end or the context stops.
  void stop();
  std::uint16_t port() const { return port_; }

  Listener(boost::asio::io_context& ioc, std::shared_ptr<const Router> router,
           ListenerOptions options);
  int maxConnections() const { return maxConnections_; }

 private:
  void doAccept();
  std::optional<boost::asio::ip::tcp::socket> rehome(boost::asio::ip::tcp::socket socket);

  boost::asio::io_context& ioc_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;
  std::shared_ptr<const Router> router_;
  ConnectionExecutors executors_;
  int maxConnections_ = 0;
  std::chrono::milliseconds firstRequestTimeout_;
  std::uint16_t port_ = 0;
  std::shared_ptr<ConnectionBudget> budget_;
};

// The open connections the process's descriptor limit leaves room for, after what the
// server itself holds open (database, logs, the listening socket).
int connectionsForDescriptorLimit();

}  // namespace vn::server
