/*
 * Drives one text WebSocket connection at a time with Boost.Beast, on an I/O context that makes
 * progress only inside Poll(). Completion handlers never call the user's handlers: they change the
 * state and queue an event, and Poll() delivers the queue after the I/O pass has returned.
 * Connecting runs as a chain of resolve, connect and handshake, after which a read loop keeps
 * itself going and writes go out one by one from a queue. The Closed state is the common guard:
 * whichever completion ends the connection first reports it, and later ones find Closed and stay
 * silent.
 */
#include "platform/net/WebSocketClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <optional>
#include <variant>

namespace vn::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

struct WsAddress {
  std::string host;
  std::string port;
  std::string target;
};

// ws://host[:port][/path][?query]; IPv6 hosts in brackets.
std::optional<WsAddress> ParseWsUrl(std::string_view url, std::string* error) {
  constexpr std::string_view kScheme = "ws://";
  if (url.substr(0, kScheme.size()) != kScheme) {
    *error = "only ws:// addresses are supported";
    return std::nullopt;
  }
  std::string_view rest = url.substr(kScheme.size());
  std::size_t slash = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, slash);
  WsAddress address;
  address.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (address.target.front() == '?') address.target.insert(0, "/");
  std::string_view host = authority;
  std::string_view port = "80";
  // Bracketed hosts are handled before the search for a colon, because an IPv6 address contains
  // colons of its own.
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) {
      *error = "bad IPv6 host in " + std::string(url);
      return std::nullopt;
    }
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') {
        *error = "bad address " + std::string(url);
        return std::nullopt;
      }
      port = after.substr(1);
    }
  } else if (std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  int portNumber = 0;
  // The range test comes before the multiplication, so the number cannot overflow however long the
  // port is. "655360" stops at its sixth digit with 65536 already reached, and "65536" runs to the
  // end and is refused by the check below.
  for (char c : port) {
    if (c < '0' || c > '9' || portNumber > 65535) {
      portNumber = -1;
      break;
    }
    portNumber = portNumber * 10 + (c - '0');
  }
  if (host.empty() || port.empty() || portNumber <= 0 || portNumber > 65535) {
    *error = "bad address " + std::string(url);
    return std::nullopt;
  }
  address.host = std::string(host);
  address.port = std::string(port);
  return address;
}

}  // namespace

// The payload's type selects the handler in Poll(). A plain string is a received message, so an
// error text is wrapped in Failure to keep the two apart.
struct WebSocketClient::Event {
  struct Open {};
  struct Failure {
    std::string error;
  };
  using Payload = std::variant<Open, std::string, WebSocketClose, Failure>;
  std::uint64_t generation = 0;
  Payload payload;
};

// Completion handlers hold a reference to this object, so it stays at a fixed heap address until
// Connect() or the destructor replaces or frees it. Destroying its context discards pending
// handlers without running them.
struct WebSocketClient::Connection {
  // The context outlives the stream and resolver declared after it.
  asio::io_context ioc;
  tcp::resolver resolver{ioc};
  websocket::stream<beast::tcp_stream> ws{ioc};
  beast::flat_buffer buffer;
  std::string hostHeader;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  // While `writing` is true the front element is the message being sent, and the socket reads
  // directly from it. A deque keeps that element in place when more are appended.
  std::deque<std::string> outgoing;
  bool writing = false;
  bool closeRequested = false;
  WebSocketClose closeToSend;
};

WebSocketClient::WebSocketClient(WebSocketHandlers handlers, std::size_t maxMessageBytes)
    : handlers_(std::move(handlers)),
      maxMessageBytes_(maxMessageBytes),
      alive_(std::make_shared<bool>(true)) {}

// Clearing the flag tells a Poll() further up the stack, whose handler destroyed the client, that
// it must not touch any member again.
WebSocketClient::~WebSocketClient() {
  *alive_ = false;
  connection_.reset();
}

// Callers pass 0 as the generation because it is overwritten here with the current one.
void WebSocketClient::Emit(Event event) {
  event.generation = generation_;
  events_.push_back(std::move(event));
}

// The Connection object itself is kept, since this may run inside one of its own completion
// handlers. Operations aborted by the closed socket complete with an error later, and that error
// is ignored because the state is already Closed.
void WebSocketClient::Drop() {
  state_ = State::Closed;
  if (connection_) {
    beast::error_code ignored;
    connection_->resolver.cancel();
    beast::get_lowest_layer(connection_->ws).socket().close(ignored);
  }
}

void WebSocketClient::Fail(std::string error) {
  if (state_ == State::Closed) return;
  Drop();
  Emit({0, Event::Failure{std::move(error)}});
}

bool WebSocketClient::Connect(std::string_view url,
                              std::vector<std::pair<std::string, std::string>> headers) {
  if (state_ == State::Connecting || state_ == State::Open || state_ == State::Closing) {
    return false;
  }
  // The number rises before the old connection is replaced, so events still queued from that
  // connection no longer match and Poll() skips them.
  ++generation_;
  connection_ = std::make_unique<Connection>();
  state_ = State::Connecting;
  std::string error;
  auto address = ParseWsUrl(url, &error);
  if (!address) {
    Fail(error);
    return true;
  }
  Connection& c = *connection_;
  c.hostHeader = address->host + ":" + address->port;
  c.target = address->target;
  c.headers = std::move(headers);
  // A larger message makes the read complete with an error, which reaches onError through Fail().
  c.ws.read_message_max(maxMessageBytes_);

  c.resolver.async_resolve(
      address->host, address->port,
      [this, &c](beast::error_code ec, tcp::resolver::results_type results) {
        if (ec) return Fail("cannot resolve " + c.hostHeader + ": " + ec.message());
        auto& layer = beast::get_lowest_layer(c.ws);
        layer.expires_after(std::chrono::seconds(kWebSocketConnectSeconds));
        layer.async_connect(results, [this, &c](beast::error_code ec, const tcp::endpoint&) {
          if (ec) return Fail("cannot connect to " + c.hostHeader + ": " + ec.message());
          // From here the WebSocket's own timeouts apply: a handshake limit, no idle limit.
          beast::get_lowest_layer(c.ws).expires_never();
          c.ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
          // The decorator owns a copy of the headers and applies them when the handshake request
          // is built. set() replaces a field of the same name, so the last pair wins when a name
          // is repeated.
          c.ws.set_option(websocket::stream_base::decorator(
              [headers = c.headers](websocket::request_type& request) {
                for (const auto& [name, value] : headers) request.set(name, value);
              }));
          c.ws.async_handshake(c.hostHeader, c.target, [this](beast::error_code ec) {
            if (ec) return Fail("WebSocket handshake failed: " + ec.message());
            // Close() may have dropped the connection while a successful completion was already
            // waiting, and that must not reopen it.
            if (state_ != State::Connecting) return;
            state_ = State::Open;
            Emit({0, Event::Open{}});
            StartRead();
          });
        });
      });
  return true;
}

void WebSocketClient::StartRead() {
  Connection& c = *connection_;
  c.ws.async_read(c.buffer, [this, &c](beast::error_code ec, std::size_t) {
    if (state_ == State::Closed) return;
    // The peer's close frame ends the loop here, also while our own close is under way. If
    // StartClose() finished first, the Closed test above has already returned.
    if (ec == websocket::error::closed) {
      state_ = State::Closed;
      const auto& reason = c.ws.reason();
      Emit({0, WebSocketClose{static_cast<std::uint16_t>(reason.code),
                              std::string(reason.reason.data(), reason.reason.size())}});
      return;
    }
    if (ec) return Fail("WebSocket read failed: " + ec.message());
    std::string text = beast::buffers_to_string(c.buffer.data());
    // The buffer has to be emptied before the next read, which would otherwise append the new
    // message to this one.
    c.buffer.consume(c.buffer.size());
    Emit({0, std::move(text)});
    StartRead();
  });
}

bool WebSocketClient::Send(std::string text) {
  if (state_ != State::Open || !connection_) return false;
  Connection& c = *connection_;
  // A size of 256 still accepts one more, making 257: the message being written and 256 waiting
  // behind it.
  if (c.closeRequested || c.outgoing.size() > kMaxQueuedWebSocketMessages) return false;
  c.outgoing.push_back(std::move(text));
  StartWrite();
  return true;
}

void WebSocketClient::StartWrite() {
  Connection& c = *connection_;
  // Beast permits one write at a time. A message queued during a write is picked up by that
  // write's completion.
  if (c.writing || c.outgoing.empty()) return;
  c.writing = true;
  c.ws.text(true);
  c.ws.async_write(asio::buffer(c.outgoing.front()), [this, &c](beast::error_code ec, std::size_t) {
    c.writing = false;
    if (state_ == State::Closed) return;
    if (ec) return Fail("WebSocket write failed: " + ec.message());
    // The text can be released only now, as the write used its memory until completion.
    c.outgoing.pop_front();
    if (!c.outgoing.empty()) return StartWrite();
    if (c.closeRequested) StartClose();
  });
}

void WebSocketClient::Close(std::uint16_t code, std::string reason) {
  if (!connection_) return;
  Connection& c = *connection_;
  if (state_ == State::Connecting) {
    // Nothing was said yet: the connection is dropped and reported as closed by us.
    Drop();
    Emit({0, WebSocketClose{code, std::move(reason)}});
    return;
  }
  if (state_ != State::Open) return;
  state_ = State::Closing;
  c.closeRequested = true;
  c.closeToSend = WebSocketClose{code, std::move(reason)};
  // With no write running the queue is empty, so closing can start at once. Otherwise the last
  // write's completion starts it, after the queued messages have gone out.
  if (!c.writing) StartClose();
}

void WebSocketClient::StartClose() {
  Connection& c = *connection_;
  websocket::close_reason reason(c.closeToSend.code);
  reason.reason = c.closeToSend.reason;
  c.ws.async_close(reason, [this, &c](beast::error_code ec) {
    if (state_ == State::Closed) return;
    // error::closed means the close handshake is done, so it counts as success. The event then
    // carries our own code and reason, not the peer's.
    if (ec && ec != websocket::error::closed) {
      return Fail("WebSocket close failed: " + ec.message());
    }
    state_ = State::Closed;
    Emit({0, c.closeToSend});
  });
}

void WebSocketClient::Poll() {
  if (connection_) {
    // A context that runs out of work stops, and poll() would then do nothing for operations
    // started later until it is restarted.
    if (connection_->ioc.stopped()) connection_->ioc.restart();
    connection_->ioc.poll();
  }
  // This copy keeps the flag readable after a handler has destroyed the client and its members.
  std::shared_ptr<bool> alive = alive_;
  while (!events_.empty()) {
    // The event leaves the queue before its handler runs, so the handler may add events. Connect()
    // with a malformed address, for instance, queues a failure that this same loop delivers.
    Event event = std::move(events_.front());
    events_.pop_front();
    if (event.generation != generation_) continue;
    // Each handler runs from a copy, so a handler that destroys the client does not destroy
    // the function it is running in.
    std::visit(
        [this](auto& payload) {
          using T = std::decay_t<decltype(payload)>;
          if constexpr (std::is_same_v<T, Event::Open>) {
            if (auto handler = handlers_.onOpen) handler();
          } else if constexpr (std::is_same_v<T, std::string>) {
            if (auto handler = handlers_.onMessage) handler(std::move(payload));
          } else if constexpr (std::is_same_v<T, WebSocketClose>) {
            if (auto handler = handlers_.onClose) handler(std::move(payload));
          } else {
            if (auto handler = handlers_.onError) handler(std::move(payload.error));
          }
        },
        event.payload);
    if (!*alive) return;
  }
}

}  // namespace vn::net
