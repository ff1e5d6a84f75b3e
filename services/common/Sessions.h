// One connection's life: HTTP requests answered in order behind a bounded queue, or,
// after an upgrade on a registered path, WebSocket messages with one write in flight.
#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <memory>

#include "services/common/Router.h"

namespace vn::server {

// One open connection counted against the listener's connection limit; the count drops when the
// slot is destroyed with the session that holds it.
class ConnectionSlot {
 public:
  explicit ConnectionSlot(std::shared_ptr<std::atomic<int>> count) : count_(std::move(count)) {}
  ~ConnectionSlot() {
    if (count_) --*count_;
  }
  ConnectionSlot(ConnectionSlot&&) noexcept = default;
  ConnectionSlot& operator=(ConnectionSlot&&) noexcept = default;

 private:
  std::shared_ptr<std::atomic<int>> count_;
};

// Starts serving an accepted socket; the session keeps itself alive through its pending
// handlers and ends when the connection does.
void startHttpSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Router> router,
                      ConnectionSlot slot);

}  // namespace vn::server
