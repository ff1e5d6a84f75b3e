#include "services/common/Listener.h"

#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <boost/asio/strand.hpp>

#include "services/common/Limits.h"
#include "services/common/Log.h"
#include "services/common/Sessions.h"

namespace vn::server {

namespace net = boost::asio;
using tcp = net::ip::tcp;

int connectionsForDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return limits::kMaxConnectionsCeiling;
  }
  const auto room = static_cast<long long>(limit.rlim_cur) - limits::kReservedDescriptors;
  return static_cast<int>(
      std::clamp<long long>(room, limits::kMaxConnectionsFloor, limits::kMaxConnectionsCeiling));
}

Listener::Listener(net::io_context& ioc, std::shared_ptr<const Router> router,
                   ListenerOptions options)
    : ioc_(ioc),
      acceptor_(net::make_strand(ioc)),
      retry_(acceptor_.get_executor()),
      router_(std::move(router)),
      executors_(std::move(options.executors)),
      maxConnections_(options.maxConnections > 0 ? options.maxConnections
                                                 : connectionsForDescriptorLimit()),
      firstRequestTimeout_(options.firstRequestTimeout) {
  const int webSockets = options.maxWebSockets > 0
                             ? std::min(options.maxWebSockets, maxConnections_)
                             : std::max(1, maxConnections_ * limits::kWebSocketSharePercent / 100);
  budget_ = std::make_shared<ConnectionBudget>(ConnectionCaps{
      .total = maxConnections_, .perAddress = options.maxPerAddress, .webSockets = webSockets});
  if (!executors_) {
    executors_ = [&ioc]() -> net::any_io_executor { return net::make_strand(ioc); };
  }
}

Result<std::shared_ptr<Listener>> Listener::create(net::io_context& ioc,
                                                   const tcp::endpoint& endpoint,
                                                   std::shared_ptr<const Router> router,
                                                   ListenerOptions options) {
  auto listener = std::make_shared<Listener>(ioc, std::move(router), std::move(options));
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
    self->retry_.cancel();
  });
}

void Listener::doAccept() {
  acceptor_.async_accept(
      acceptor_.get_executor(),
      [self = shared_from_this()](boost::system::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !self->acceptor_.is_open()) return;
        if (ec) {
          // Out of descriptors, most likely: accepting again at once would only spin.
          serverLog().warn("accept failed: {}", ec.message());
          self->retry_.expires_after(limits::kAcceptRetryDelay);
          self->retry_.async_wait([self](boost::system::error_code e) {
            if (!e && self->acceptor_.is_open()) self->doAccept();
          });
          return;
        }
        boost::system::error_code ignored;
        const auto remote = socket.remote_endpoint(ignored);
        std::optional<ConnectionSlot> slot;
        if (!ignored) slot = self->budget_->admit(remote.address());
        if (!slot) {
          // Over a limit: the new client is turned away at once rather than starving the
          // rest. A reset, not a close: the socket leaves no state behind in the kernel.
          serverLog().warn("connection limit reached; refusing a client from {}",
                           ignored ? std::string("unknown") : remote.address().to_string());
          socket.set_option(net::socket_base::linger(true, 0), ignored);
          socket.close(ignored);
        } else if (auto homed = self->rehome(std::move(socket))) {
          startHttpSession(std::move(*homed), self->router_, std::move(*slot),
                           self->firstRequestTimeout_);
        }
        self->doAccept();
      });
}

std::optional<tcp::socket> Listener::rehome(tcp::socket socket) {
  // Each connection gets an executor of its own (a strand, or a thread of its own), so its
  // handlers never run at the same time. It is accepted on the listener's own and moved
  // there, so that no pending accept ever holds a socket of another thread's context.
  boost::system::error_code ec;
  const auto protocol = socket.local_endpoint(ec).protocol();
  if (ec) return std::nullopt;
  const auto handle = socket.release(ec);
  if (ec) return std::nullopt;
  tcp::socket homed(executors_());
  homed.assign(protocol, handle, ec);
  if (ec) {
    ::close(handle);
    return std::nullopt;
  }
  return homed;
}

}  // namespace vn::server
