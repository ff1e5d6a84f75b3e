#include "services/common/Sessions.h"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "services/common/IoPool.h"
#include "services/common/Limits.h"
#include "services/common/Log.h"

namespace vn::server {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

constexpr char kLineBreak[] = "\n";

std::string_view targetOf(const HttpRequest& request) {
  const auto target = request.target();
  return {target.data(), target.size()};
}

// The key is 16 random bytes in base64: 22 characters, the last of them with its low four
// bits clear, and "==".
bool isWebSocketKey(std::string_view key) {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (key.size() != 24 || !key.ends_with("==")) return false;
  for (std::size_t i = 0; i < 22; ++i) {
    if (alphabet.find(key[i]) == std::string_view::npos) return false;
  }
  return std::string_view("AQgw").find(key[21]) != std::string_view::npos;
}

std::string remoteOf(const tcp::socket& socket) {
  boost::system::error_code ec;
  auto endpoint = socket.remote_endpoint(ec);
  return ec ? std::string("unknown") : endpoint.address().to_string();
}

class WebSocketSession;

net::io_context* contextOf(const net::any_io_executor& executor) {
  const auto* plain = executor.target<net::io_context::executor_type>();
  return plain ? &plain->context() : nullptr;
}

// Texts for connections on other threads, gathered while this thread runs one round of its
// handlers and handed over once per receiving thread when the round ends: a room's event
// to players on three other threads costs three hand-overs per round, not three per event.
class Outbox {
 public:
  // The outbox of the calling thread; nullptr on a thread that runs no pool context.
  static Outbox* forThisThread() {
    thread_local Outbox outbox;
    if (!outbox.home_) outbox.home_ = IoPool::current();
    return outbox.home_ ? &outbox : nullptr;
  }

  void add(net::io_context& target, std::shared_ptr<WebSocketSession> session,
           std::shared_ptr<const std::string> text) {
    Parcel* parcel = nullptr;
    for (Parcel& p : parcels_) {
      if (p.target == &target) parcel = &p;
    }
    if (!parcel) parcel = &parcels_.emplace_back(Parcel{&target, {}});
    parcel->items.push_back(Item{std::move(session), std::move(text)});
    if (!flushPosted_) {
      flushPosted_ = true;
      net::post(*home_, [this] { flush(); });
    }
  }

 private:
  struct Item {
    std::shared_ptr<WebSocketSession> session;
    std::shared_ptr<const std::string> text;  // nullptr: close the connection
  };
  struct Parcel {
    net::io_context* target;
    std::vector<Item> items;
  };

  void flush();

  net::io_context* home_ = nullptr;
  std::vector<Parcel> parcels_;
  bool flushPosted_ = false;
};

class WebSocketSession final : public WebSocketPeer,
                               public std::enable_shared_from_this<WebSocketSession> {
  friend class Outbox;

 public:
  WebSocketSession(tcp::socket&& socket, std::string remote, ConnectionSlot slot)
      : slot_(std::move(slot)),
        ws_(std::move(socket)),
        executor_(ws_.get_executor()),
        home_(contextOf(executor_)),
        remote_(std::move(remote)) {}

  // `leftover` holds what the client sent right behind the upgrade request: the first
  // frames of a client that did not wait for the answer.
  void run(HttpRequest request, const WebSocketFactory& factory, std::string leftover) {
    // The handshake is replayed to the stream with only the fields it reads, so that the
    // bytes behind it fit in the stream's read buffer and reach the first read.
    handshake_ = handshakeText(request) + leftover;
    if (handshake_.size() > kHandshakeBufferMax) {
      serverLog().info("websocket from {} sent too much before its handshake; closing", remote_);
      beast::get_lowest_layer(ws_).close();
      return;
    }
    auto [path, query] = splitTarget(targetOf(request));
    handler_ = factory(IncomingRequest{request, path, query, remote_});
    if (!handler_) {
      refuse(std::move(request));
      return;
    }
    // Game messages are small and wanted at once: no waiting to fill a segment.
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = limits::kWebSocketHandshakeTimeout;
    timeout.idle_timeout = limits::kWebSocketIdleTimeout;
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    ws_.read_message_max(limits::kWebSocketMessageMax);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, "vornelle-server"); }));
    ws_.async_accept(net::buffer(handshake_),
                     beast::bind_front_handler(&WebSocketSession::onAccept, shared_from_this()));
  }

  void send(std::shared_ptr<const std::string> text) override {
    // From the connection's own thread (a room or answer on the same thread) the text is
    // queued at once; from another pool thread it travels in that thread's outbox.
    if (home_) {
      if (home_->get_executor().running_in_this_thread()) return enqueue(std::move(text));
      if (Outbox* outbox = Outbox::forThisThread()) {
        return outbox->add(*home_, shared_from_this(), std::move(text));
      }
    }
    net::dispatch(ws_.get_executor(),
                  [self = shared_from_this(), text = std::move(text)]() mutable {
                    self->enqueue(std::move(text));
                  });
  }

  void close() override {
    // From another pool thread the close travels in the same outbox as that thread's
    // texts, so that a last report sent before it (why the connection ends) goes first.
    if (home_ && !home_->get_executor().running_in_this_thread()) {
      if (Outbox* outbox = Outbox::forThisThread()) {
        return outbox->add(*home_, shared_from_this(), nullptr);
      }
    }
    net::post(ws_.get_executor(), [self = shared_from_this()] { self->beginClose(); });
  }

  void abort() override {
    net::dispatch(ws_.get_executor(), [self = shared_from_this()] {
      self->open_ = false;
      self->queue_.clear();
      self->queuedBytes_ = 0;
      beast::get_lowest_layer(self->ws_).close();
    });
  }

  const std::string& remoteAddress() const override { return remote_; }

  net::any_io_executor executor() const override { return executor_; }

  void setIdleTimeout(std::chrono::seconds idle) override {
    // dispatch: inside a handler callback this runs before the next read arms its timer.
    net::dispatch(ws_.get_executor(), [self = shared_from_this(), idle] {
      websocket::stream_base::timeout timeout{};
      timeout.handshake_timeout = limits::kWebSocketHandshakeTimeout;
      timeout.idle_timeout = idle;
      timeout.keep_alive_pings = true;
      self->ws_.set_option(timeout);
    });
  }

 private:
  // The stream's own read buffer, which the replayed handshake and its leftover must fit.
  static constexpr std::size_t kHandshakeBufferMax = 1536;

  static std::string handshakeText(const HttpRequest& request) {
    std::string version(request[http::field::sec_websocket_version]);
    if (version.size() > 3 ||
        !std::all_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      version = "0";  // answered 426 by the stream
    }
    return "GET / HTTP/1.1\r\nHost: vornelle\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
           "Sec-WebSocket-Version: " +
           version +
           "\r\nSec-WebSocket-Key: " + std::string(request[http::field::sec_websocket_key]) +
           "\r\n\r\n";
  }

  void refuse(HttpRequest request) {
    auto res = std::make_shared<HttpResponse>(errorResponse(
        request, http::status::forbidden, "forbidden", "This connection was refused."));
    res->keep_alive(false);
    auto& stream = beast::get_lowest_layer(ws_);
    stream.expires_after(limits::kHttpIdleTimeout);
    http::async_write(
        stream, *res, [self = shared_from_this(), res](beast::error_code, std::size_t) {
          beast::error_code ignored;
          beast::get_lowest_layer(self->ws_).socket().shutdown(tcp::socket::shutdown_send, ignored);
        });
  }

  void onAccept(beast::error_code ec) {
    if (ec) {
      finish();
      return;
    }
    open_ = true;
    handler_->onOpen(weak_from_this());
    doRead();
  }

  void doRead() {
    ws_.async_read(buffer_,
                   beast::bind_front_handler(&WebSocketSession::onRead, shared_from_this()));
  }

  void onRead(beast::error_code ec, std::size_t) {
    if (ec) {
      // Closed by the peer, timed out, or a message over the size limit.
      if (ec != websocket::error::closed && ec != net::error::operation_aborted) {
        serverLog().debug("websocket from {} ended: {}", remote_, ec.message());
      }
      finish();
      return;
    }
    if (!ws_.got_text()) {
      buffer_.consume(buffer_.size());
      beginClose();
      return;
    }
    const auto data = buffer_.cdata();
    handler_->onMessage(std::string_view(static_cast<const char*>(data.data()), data.size()));
    buffer_.consume(buffer_.size());
    doRead();
  }

  void enqueue(std::shared_ptr<const std::string> text) {
    if (!open_ || closing_) return;
    {
      const bool tooMuch = queuedBytes_ + text->size() > limits::kWebSocketBytesBehindMax;
      const bool tooLong = writing_ && std::chrono::steady_clock::now() - writeStarted_ >
                                           limits::kWebSocketTimeBehindMax;
      if (tooMuch || tooLong) {
        serverLog().warn("websocket client {} fell behind ({} bytes waiting); closing", remote_,
                         queuedBytes_);
        // Later sends are dropped; the write in flight keeps its buffers until it fails.
        open_ = false;
        queue_.clear();
        queuedBytes_ = 0;
        beast::get_lowest_layer(ws_).close();
        return;
      }
    }
    queuedBytes_ += text->size();
    queue_.push_back(std::move(text));
    if (!writing_ && !flushing_) {
      // The write waits until the handlers already queued on this thread have run: the
      // messages they send to this peer (the rest of a burst, the other rooms' events read
      // in the same round) then leave in the same frame and the same system call.
      flushing_ = true;
      net::post(executor_, [self = shared_from_this()] {
        self->flushing_ = false;
        if (!self->writing_ && !self->queue_.empty() && self->open_) self->doWrite();
      });
    }
  }

  // Messages waiting for this connection leave in one frame, one JSON text a line: a busy
  // connection then costs one write instead of one per message. The frame is gathered from
  // the shared texts themselves, and the vectors keep their capacity, so a write copies and
  // allocates nothing.
  void doWrite() {
    inFlight_.clear();
    pieces_.clear();
    std::size_t frame = 0;
    std::size_t taken = 0;
    while (taken < queue_.size()) {
      const std::size_t size = queue_[taken]->size();
      if (taken > 0 && frame + 1 + size > limits::kWebSocketBatchMax) break;
      if (taken > 0) {
        pieces_.push_back(net::buffer(kLineBreak, 1));
        ++frame;
      }
      pieces_.push_back(net::buffer(*queue_[taken]));
      frame += size;
      ++taken;
    }
    for (std::size_t i = 0; i < taken; ++i) inFlight_.push_back(std::move(queue_[i]));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(taken));
    queuedBytes_ -= frame - (taken - 1);
    writing_ = true;
    writeStarted_ = std::chrono::steady_clock::now();
    ws_.text(true);
    ws_.async_write(pieces_,
                    beast::bind_front_handler(&WebSocketSession::onWrite, shared_from_this()));
  }

  void onWrite(beast::error_code ec, std::size_t) {
    writing_ = false;
    inFlight_.clear();
    if (ec) {
      queue_.clear();
      queuedBytes_ = 0;
      return;  // the read side sees the failure and finishes
    }
    if (!queue_.empty()) {
      doWrite();
    } else if (closing_) {
      sendClose();
    }
  }

  void beginClose() {
    if (!open_ || closing_) return;
    closing_ = true;
    if (!writing_ && !flushing_ && queue_.empty()) sendClose();
  }

  void sendClose() {
    ws_.async_close(websocket::close_code::normal,
                    [self = shared_from_this()](beast::error_code) {});
  }

  void finish() {
    if (finished_) return;
    finished_ = true;
    open_ = false;
    if (handler_) handler_->onClose();
  }

  ConnectionSlot slot_;
  websocket::stream<beast::tcp_stream> ws_;
  const net::any_io_executor executor_;
  // The single-threaded context behind the executor, when it is one (not a strand).
  net::io_context* const home_;
  std::string remote_;
  std::string handshake_;  // kept until the asynchronous accept has read it
  beast::flat_buffer buffer_;
  std::unique_ptr<WebSocketHandler> handler_;
  std::vector<std::shared_ptr<const std::string>> queue_;
  std::size_t queuedBytes_ = 0;
  // The texts of the write in flight, and the frame gathered from them.
  std::vector<std::shared_ptr<const std::string>> inFlight_;
  std::vector<net::const_buffer> pieces_;
  std::chrono::steady_clock::time_point writeStarted_;
  bool writing_ = false;
  bool flushing_ = false;  // a write is on its way to start
  bool open_ = false;
  bool closing_ = false;
  bool finished_ = false;
};

void Outbox::flush() {
  flushPosted_ = false;
  for (Parcel& parcel : parcels_) {
    if (parcel.items.empty()) continue;
    net::post(*parcel.target, [items = std::move(parcel.items)]() mutable {
      for (Item& item : items) {
        if (item.text) {
          item.session->enqueue(std::move(item.text));
        } else {
          item.session->beginClose();
        }
      }
    });
    parcel.items = {};
  }
}

class HttpSession final : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, std::shared_ptr<const Router> router, ConnectionSlot slot,
              std::chrono::milliseconds firstRequestTimeout)
      : firstRequestTimeout_(firstRequestTimeout),
        slot_(std::move(slot)),
        remote_(remoteOf(socket)),
        stream_(std::move(socket)),
        router_(std::move(router)) {}

  void run() {
    net::dispatch(stream_.get_executor(),
                  beast::bind_front_handler(&HttpSession::doRead, shared_from_this()));
  }

 private:
  void doRead() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits::kHttpHeaderMax));
    parser_->body_limit(limits::kHttpBodyMax);
    stream_.expires_after(served_ == 0 ? firstRequestTimeout_
                                       : std::chrono::milliseconds(limits::kHttpIdleTimeout));
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpSession::onRead, shared_from_this()));
  }

  void onRead(beast::error_code ec, std::size_t) {
    if (ec == http::error::end_of_stream) {
      doClose();
      return;
    }
    if (ec) {
      answerBadInput(ec);
      return;
    }

    ++served_;
    if (websocket::is_upgrade(parser_->get())) {
      auto [path, query] = splitTarget(targetOf(parser_->get()));
      if (const WebSocketFactory* factory = router_->findWebSocket(path)) {
        upgradeTo_ = factory;
        // Answers to requests pipelined in front of the upgrade leave first.
        if (queue_.empty()) handOver();
        return;
      }
    }

    const HttpRequest& request = parser_->get();
    auto [path, query] = splitTarget(targetOf(request));
    // Nothing more is read until this request is answered, so the parser keeps it alive
    // for a handler that answers from another thread. A plain handler answers inline.
    awaiting_ = true;
    router_->route(IncomingRequest{request, path, query, remote_}, [self = shared_from_this()](
                                                                       HttpResponse response) {
      net::dispatch(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
        self->onResponse(std::move(response));
      });
    });
  }

  void handOver() {
    const HttpRequest& request = parser_->get();
    std::optional<HttpResponse> refusal;
    const auto key = request[http::field::sec_websocket_key];
    if (!isWebSocketKey(std::string_view(key.data(), key.size()))) {
      refusal = errorResponse(request, http::status::bad_request, "bad_request",
                              "The WebSocket key is not valid.");
    } else if (!slot_.becomeWebSocket()) {
      serverLog().warn("websocket limit reached; refusing an upgrade from {}", remote_);
      refusal = errorResponse(request, http::status::service_unavailable, "busy",
                              "The server is busy. Please try again.");
    }
    if (refusal) {
      upgradeTo_ = nullptr;
      refusal->keep_alive(false);
      enqueue(std::move(*refusal));
      return;
    }
    const auto pending = buffer_.cdata();
    std::string leftover(static_cast<const char*>(pending.data()), pending.size());
    buffer_.consume(buffer_.size());
    stream_.expires_never();  // the WebSocket sets its own timeouts
    std::make_shared<WebSocketSession>(stream_.release_socket(), remote_, std::move(slot_))
        ->run(parser_->release(), *upgradeTo_, std::move(leftover));
  }

  void onResponse(HttpResponse response) {
    awaiting_ = false;
    enqueue(std::move(response));
    if (queue_.size() < limits::kHttpPipelineMax && !closing_) doRead();
  }

  // A request that could not be parsed is answered once and the connection closed, since
  // the rest of the byte stream can no longer be framed.
  void answerBadInput(beast::error_code ec) {
    if (ec == beast::error::timeout || ec == net::error::operation_aborted ||
        ec.category() != http::make_error_code(http::error::body_limit).category()) {
      return;  // timed out or the socket failed: nothing to answer
    }
    static const HttpRequest plain{http::verb::get, "/", 11};
    http::status status = http::status::bad_request;
    std::string_view code = "bad_request";
    std::string_view message = "The request could not be read.";
    if (ec == http::error::body_limit) {
      status = http::status::payload_too_large;
      code = "too_large";
      message = "The request is too large.";
    } else if (ec == http::error::header_limit) {
      status = http::status::request_header_fields_too_large;
      code = "too_large";
      message = "The request headers are too large.";
    } else if (ec == http::error::partial_message) {
      return;  // the client went away mid-request
    }
    serverLog().info("rejected request from {}: {}", remote_, ec.message());
    HttpResponse res = errorResponse(plain, status, code, message);
    res.keep_alive(false);
    enqueue(std::move(res));
  }

  void enqueue(HttpResponse response) {
    if (!response.keep_alive()) closing_ = true;
    queue_.push_back(std::make_shared<HttpResponse>(std::move(response)));
    if (queue_.size() == 1) doWrite();
  }

  void doWrite() {
    stream_.expires_after(limits::kHttpIdleTimeout);
    auto& res = *queue_.front();
    http::async_write(
        stream_, res,
        beast::bind_front_handler(&HttpSession::onWrite, shared_from_this(), res.need_eof()));
  }

  void onWrite(bool close, beast::error_code ec, std::size_t) {
    if (ec) return;
    if (close) {
      doClose();
      return;
    }
    const bool wasFull = queue_.size() >= limits::kHttpPipelineMax;
    queue_.pop_front();
    if (!queue_.empty()) {
      doWrite();
    } else if (upgradeTo_) {
      handOver();
      return;
    }
    if (wasFull && !closing_ && !awaiting_) doRead();
  }

  void doClose() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  const std::chrono::milliseconds firstRequestTimeout_;
  ConnectionSlot slot_;
  std::string remote_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::shared_ptr<const Router> router_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::deque<std::shared_ptr<HttpResponse>> queue_;
  bool closing_ = false;
  bool awaiting_ = false;   // a request is with its handler
  std::size_t served_ = 0;  // requests read on this connection
  // An upgrade read behind answers still being written: it happens once they are out.
  const WebSocketFactory* upgradeTo_ = nullptr;
};

}  // namespace

void startHttpSession(tcp::socket socket, std::shared_ptr<const Router> router,
                      ConnectionSlot slot, std::chrono::milliseconds firstRequestTimeout) {
  std::make_shared<HttpSession>(std::move(socket), std::move(router), std::move(slot),
                                firstRequestTimeout)
      ->run();
}

}  // namespace vn::server
