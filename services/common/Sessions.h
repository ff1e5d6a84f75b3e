// One connection's life: HTTP requests answered in order behind a bounded queue, or,
// after an upgrade on a registered path, WebSocket messages with one write in flight.
#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <memory>

#include "services/common/ConnectionBudget.h"
#include "services/common/Limits.h"
#include "services/common/Router.h"

namespace vn::server {

// Starts serving an accepted socket; the session keeps itself alive through its pending
// handlers and ends when the connection does. The first request must have arrived whole
// within `firstRequestTimeout`, later ones within the idle timeout.
void startHttpSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Router> router,
                      ConnectionSlot slot,
                      std::chrono::milliseconds firstRequestTimeout =
                          limits::kHttpFirstRequestTimeout);

}  // namespace vn::server
