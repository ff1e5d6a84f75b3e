// Which code answers a request: HTTP handlers by method and path prefix, WebSocket
// handlers by exact path. Filled before the server starts and read-only afterwards, so the
// request threads share it without a lock.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace vn::server {

namespace http = boost::beast::http;
using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

// A request as a handler sees it: the parsed message and where it came from.
struct IncomingRequest {
  const HttpRequest& http;
  std::string_view path;   // target without the query
  std::string_view query;  // after '?', may be empty
  std::string_view remoteAddress;
};

using HttpHandler = std::function<HttpResponse(const IncomingRequest&)>;

// Answers once through `done`, from any thread: for work that must not hold a network
// thread (password hashing). The request and its connection stay alive until `done` runs.
using HttpReply = std::function<void(HttpResponse)>;
using AsyncHttpHandler = std::function<void(const IncomingRequest&, HttpReply done)>;

// The server's side of one open WebSocket. Safe to call from any thread: calls are
// handed to the connection's strand. A peer that falls too far behind is closed.
class WebSocketPeer {
 public:
  virtual ~WebSocketPeer() = default;
  // A broadcast is serialised once and shared by every receiver.
  virtual void send(std::shared_ptr<const std::string> text) = 0;
  virtual void close() = 0;
  // Drops the connection at once, without a closing handshake: for a client that has not
  // earned the wait (it never authenticated).
  virtual void abort() = 0;
  virtual const std::string& remoteAddress() const = 0;
  // Where the connection's handlers run: state that mostly talks to this connection (a
  // room it creates) can live there and reach it without a hand-over between threads.
  virtual boost::asio::any_io_executor executor() const = 0;
  // Moves the connection's handlers to `context`, a thread of the server's pool where the
  // code it talks to most (its room) runs, from the next message it reads on. What it was
  // sent meanwhile keeps its order. Nothing happens for a connection off the pool.
  virtual void moveTo(boost::asio::io_context& context) { (void)context; }
  // How long the peer may stay silent (pings go out at half of it) before it is counted
  // as gone. Takes effect from the next read; called from a handler callback, at once.
  virtual void setIdleTimeout(std::chrono::seconds timeout) = 0;
};

// What a service does with one WebSocket connection. Callbacks run on the connection's
// strand, one at a time; `onClose` comes once, after which no callback follows.
class WebSocketHandler {
 public:
  virtual ~WebSocketHandler() = default;
  // Keep the peer as a weak pointer: the connection owns the handler, not the reverse.
  virtual void onOpen(std::weak_ptr<WebSocketPeer> peer) = 0;
  virtual void onMessage(std::string_view text) = 0;
  virtual void onClose() = 0;
};

// Called with the upgrade request (its query may carry a token); nullptr refuses the
// upgrade with 403.
using WebSocketFactory = std::function<std::unique_ptr<WebSocketHandler>(const IncomingRequest&)>;

class Router {
 public:
  // The longest registered prefix that matches the path wins.
  void registerHttp(http::verb method, std::string pathPrefix, HttpHandler handler);
  void registerHttpAsync(http::verb method, std::string pathPrefix, AsyncHttpHandler handler);
  void registerWebSocket(std::string path, WebSocketFactory factory);

  // 404 for an unknown path, 405 for a known path with another method; a handler that
  // throws answers 500 and the connection stays usable.
  HttpResponse handle(const IncomingRequest& request) const;
  // As handle(), but an asynchronous route answers later; a plain one answers at once.
  void route(const IncomingRequest& request, HttpReply done) const;
  const WebSocketFactory* findWebSocket(std::string_view path) const;

 private:
  struct HttpRoute {
    http::verb method;
    std::string prefix;
    HttpHandler handler;
    AsyncHttpHandler asyncHandler;
  };
  const HttpRoute* find(const IncomingRequest& request, bool& pathKnown) const;
  static HttpResponse unrouted(const IncomingRequest& request, bool pathKnown);
  struct WebSocketRoute {
    std::string path;
    WebSocketFactory factory;
  };
  std::vector<HttpRoute> http_;
  std::vector<WebSocketRoute> webSockets_;
};

// JSON answers with the request's HTTP version and keep-alive.
HttpResponse jsonResponse(const HttpRequest& request, http::status status, std::string body);
// {"error":{"code":CODE,"message":MESSAGE}}
HttpResponse errorResponse(const HttpRequest& request, http::status status, std::string_view code,
                           std::string_view message);
// Splits "path?query".
std::pair<std::string_view, std::string_view> splitTarget(std::string_view target);

}  // namespace vn::server
