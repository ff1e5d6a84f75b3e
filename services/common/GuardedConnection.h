// The guard in front of every authenticated WebSocket service: a connection must present
// its token soon after it opens, may send only so many messages a second, and is closed
// after too many refused ones. What is left to a service is its own authentication and one
// `handle` per request type.
//
// `Derived` provides `authenticate(const Wire::Authenticate&)` (calling `markAuthenticated`
// once it accepts the token) and `handle(R&)` for every other request type. `Wire` names
// the service's messages (see GuardedWire).
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "services/common/Log.h"
#include "services/common/Router.h"
#include "services/common/TokenBucket.h"

namespace vn::server {

// What one kind of guarded connection may cost the server.
struct ConnectionGuard {
  std::string_view name;  // the service as the log names its clients
  std::chrono::seconds authenticateTimeout;
  std::chrono::seconds idleTimeout;
  double messagesPerSecond;
  double messageBurst;
  int strikesBeforeClose;
  std::string_view rateLimited;       // the code of a message over the rate
  std::string_view notAuthenticated;  // the code of a request before the token
};

// The messages of one service as the guard reads and answers them: `decode` gives the
// request (a variant whose first type is the authentication) or a WireError, `encode`
// writes a report, and `ErrorReport` is the report that carries a WireError.
template <auto decode, auto encode, class ErrorReport>
struct GuardedWire {
  using Decoded = decltype(decode(std::string_view()));
  using Request = std::variant_alternative_t<0, Decoded>;
  using WireError = std::variant_alternative_t<1, Decoded>;
  using Authenticate = std::variant_alternative_t<0, Request>;

  static Decoded decodeRequest(std::string_view text) { return decode(text); }
  static std::string encodeError(std::string_view code, std::string message) {
    return encode(ErrorReport{{std::string(code), std::move(message)}});
  }
};

template <class Derived, class Wire>
class GuardedConnection : public WebSocketHandler {
 public:
  void onOpen(std::weak_ptr<WebSocketPeer> peer) final {
    peer_ = peer;
    if (auto p = peer_.lock()) p->setIdleTimeout(guard_.idleTimeout);
    // A connection that never presents a token does not keep its socket: it is dropped at
    // the TCP level, since a client that sent nothing would not answer a close either.
    auto timer = std::make_shared<boost::asio::steady_timer>(io_, guard_.authenticateTimeout);
    timer->async_wait([timer, peer, done = authenticated_](boost::system::error_code ec) {
      if (ec || done->load()) return;
      if (auto p = peer.lock()) p->abort();
    });
  }

  void onMessage(std::string_view text) final {
    if (closing_) return;  // what arrives after the decision to close is not read
    if (!bucket_.take()) return refuse(guard_.rateLimited, "Too many messages; slow down.");
    auto decoded = Wire::decodeRequest(text);
    if (auto* error = std::get_if<typename Wire::WireError>(&decoded)) {
      return refuse(error->code, error->message);
    }
    auto& request = std::get<typename Wire::Request>(decoded);
    if (!authenticated_->load()) {
      if (auto* auth = std::get_if<typename Wire::Authenticate>(&request)) {
        return self().authenticate(*auth);
      }
      return refuse(guard_.notAuthenticated, "Authenticate first.");
    }
    std::visit([this](auto& r) { self().handle(r); }, request);
  }

 protected:
  GuardedConnection(boost::asio::io_context& io, const ConnectionGuard& guard)
      : io_(io),
        guard_(guard),
        bucket_(guard.messagesPerSecond, guard.messageBurst),
        authenticated_(std::make_shared<std::atomic<bool>>(false)) {}

  const std::weak_ptr<WebSocketPeer>& peer() const { return peer_; }

  // From here on requests go to `handle`, and the authenticate timer lets the socket be.
  void markAuthenticated() { authenticated_->store(true); }

  void closeConnection() {
    closing_ = true;
    if (auto p = peer_.lock()) p->close();
  }

  void sendText(std::string text) {
    if (auto p = peer_.lock()) p->send(std::make_shared<const std::string>(std::move(text)));
  }

  void answer(std::string_view code, std::string message) {
    sendText(Wire::encodeError(code, std::move(message)));
  }

  // A message that breaks the rules: answered, and counted towards closing.
  void refuse(std::string_view code, std::string message) {
    answer(code, std::move(message));
    if (++strikes_ >= guard_.strikesBeforeClose) {
      closing_ = true;
      serverLog().info("{} client {} closed after {} refused messages", guard_.name, remote(),
                       strikes_);
      if (auto p = peer_.lock()) p->close();
    }
  }

  std::string remote() const {
    auto p = peer_.lock();
    return p ? p->remoteAddress() : std::string("gone");
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }

  boost::asio::io_context& io_;
  const ConnectionGuard guard_;
  std::weak_ptr<WebSocketPeer> peer_;
  TokenBucket bucket_;
  int strikes_ = 0;
  bool closing_ = false;
  std::shared_ptr<std::atomic<bool>> authenticated_;
};

}  // namespace vn::server
