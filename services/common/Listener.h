// Accepts TCP connections on one port and gives each its own session on its own strand;
// the session decides between plain HTTP and a WebSocket upgrade.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <memory>

#include "services/common/ConnectionBudget.h"
#include "services/common/Result.h"
#include "services/common/Router.h"

namespace vn::server {

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // Binds and listens at once, so that the port is known (and connectable) on return.
  static Result<std::shared_ptr<Listener>> create(boost::asio::io_context& ioc,
                                                  const boost::asio::ip::tcp::endpoint& endpoint,
                                                  std::shared_ptr<const Router> router,
                                                  ConnectionCaps caps = {});

  void run();
  // Stops accepting; open connections go on until they end or the context stops.
  void stop();
  std::uint16_t port() const { return port_; }

  Listener(boost::asio::io_context& ioc, std::shared_ptr<const Router> router,
           ConnectionCaps caps);

 private:
  void doAccept();

  boost::asio::io_context& ioc_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;
  std::shared_ptr<const Router> router_;
  std::uint16_t port_ = 0;
  std::shared_ptr<ConnectionBudget> budget_;
};

}  // namespace vn::server
