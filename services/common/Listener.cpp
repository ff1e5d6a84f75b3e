#include "services/common/Listener.h"

#include <boost/asio/strand.hpp>

#include "services/common/Limits.h"
#include "services/common/Log.h"
#include "services/common/Sessions.h"

namespace vn::server {

namespace net = boost::asio;
using tcp = net::ip::tcp;

Listener::Listener(net::io_context& ioc, std::shared_ptr<const Router> router)
    : ioc_(ioc), acceptor_(net::make_strand(ioc)), router_(std::move(router)) {}

Result<std::shared_ptr<Listener>> Listener::create(net::io_context& ioc,
                                                   const tcp::endpoint& endpoint,
                                                   std::shared_ptr<const Router> router) {
  auto listener = std::make_shared<Listener>(ioc, std::move(router));
  boost::system::error_code ec;
  auto& a = listener->acceptor_;
  if (a.open(endpoint.protocol(), ec); ec) return Error{"cannot open socket: " + ec.message()};
  if (a.set_option(net::socket_base::reuse_address(true), ec); ec) {
    return Error{"cannot set socket option: " + ec.message()};
  }
  if (a.bind(endpoint, ec); ec) {
    return Error{"cannot bind " + endpoint.address().to_string() + ":" +
                 std::to_string(endpoint.port()) + ": " + ec.message()};
  }
  if (a.listen(limits::kListenBacklog, ec); ec) return Error{"cannot listen: " + ec.message()};
  listener->port_ = a.local_endpoint().port();
  return listener;
}

void Listener::run() {
  net::dispatch(acceptor_.get_executor(), [self = shared_from_this()] { self->doAccept(); });
}

void Listener::stop() {
  net::post(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    self->acceptor_.close(ignored);
  });
}

void Listener::doAccept() {
  // Each connection gets its own strand, so its handlers never run at the same time.
  acceptor_.async_accept(
      net::make_strand(ioc_),
      [self = shared_from_this()](boost::system::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !self->acceptor_.is_open()) return;
        if (ec) {
          serverLog().warn("accept failed: {}", ec.message());
        } else {
          startHttpSession(std::move(socket), self->router_);
        }
        self->doAccept();
      });
}

}  // namespace vn::server
