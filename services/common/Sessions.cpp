#include "services/common/Sessions.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <optional>
#include <typeinfo>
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

// The single-threaded context behind an executor, or nullptr when it is something else (a
// strand). The type is checked first: this Asio's target() casts without looking.
net::io_context* contextOf(const net::any_io_executor& executor) {
  if (!executor || executor.target_type() != typeid(net::io_context::executor_type)) return nullptr;
  const auto* plain = executor.target<net::io_context::executor_type>();
  return plain ? &plain->context() : nullptr;
}

// A TCP socket as a WebSocket stream's lowest layer that can move to another thread's I/O
// context while no operation is pending on it. The stream's own state (its read buffer,
// where it is in a frame) stays in the stream and goes on from there.
class MovableSocket {
 public:
  using executor_type = net::any_io_executor;

  explicit MovableSocket(tcp::socket&& socket) : socket_(std::in_place, std::move(socket)) {}

  executor_type get_executor() noexcept { return socket_->get_executor(); }
  tcp::socket& socket() { return *socket_; }

  template <class Buffers, class Handler>
  auto async_read_some(const Buffers& buffers, Handler&& handler) {
    return socket_->async_read_some(buffers, std::forward<Handler>(handler));
  }
  template <class Buffers, class Handler>
  auto async_write_some(const Buffers& buffers, Handler&& handler) {
    return socket_->async_write_some(buffers, std::forward<Handler>(handler));
  }

  // The descriptor leaves this context's reactor for the target's. False when the system
  // refuses; the connection is then unusable.
  bool moveTo(net::io_context& target) {
    beast::error_code ec;
    const auto protocol = socket_->local_endpoint(ec).protocol();
    if (ec) return false;
    const auto handle = socket_->release(ec);
    if (ec) return false;
    socket_.emplace(target.get_executor());
    socket_->assign(protocol, handle, ec);
    if (ec) {
      ::close(handle);
      return false;
    }
    return true;
  }

 private:
  std::optional<tcp::socket> socket_;
};

void beast_close_socket(MovableSocket& s) {
  beast::error_code ignored;
  s.socket().close(ignored);
}
[[maybe_unused]] void teardown(beast::role_type role, MovableSocket& s, beast::error_code& ec) {
  websocket::teardown(role, s.socket(), ec);
}
template <class Handler>
void async_teardown(beast::role_type role, MovableSocket& s, Handler&& handler) {
  websocket::async_teardown(role, s.socket(), std::forward<Handler>(handler));
}

// What other code hands a connection, in the order it was handed over. Each carries a
// ticket from the connection's counter, so that a connection that moved to another thread
// takes them in that order even when some took the way through its former thread.
struct Delivery {
  enum class Kind : std::uint8_t { Text, Close, Abort, Move, IdleTimeout };
  Kind kind = Kind::Text;
  std::uint64_t ticket = 0;
  std::shared_ptr<const std::string> text;
  net::io_context* target = nullptr;       // Move
  std::chrono::seconds idle{0};            // IdleTimeout

  static Delivery of(Kind kind) {
    Delivery d;
    d.kind = kind;
    return d;
  }
};

// Deliveries for connections on other threads, gathered while this thread runs one round
// of its handlers and handed over once per receiving thread when the round ends: a room's
// event to players on three other threads costs three hand-overs per round, not three per
// event.
class Outbox {
 public:
  // The outbox of the calling thread; nullptr on a thread that runs no pool context.
  static Outbox* forThisThread() {
    thread_local Outbox outbox;
    if (!outbox.home_) outbox.home_ = IoPool::current();
    return outbox.home_ ? &outbox : nullptr;
  }

  void add(net::io_context& target, std::shared_ptr<WebSocketSession> session,
           Delivery delivery) {
    Parcel* parcel = nullptr;
    for (Parcel& p : parcels_) {
      if (p.target == &target) parcel = &p;
    }
    if (!parcel) parcel = &parcels_.emplace_back(Parcel{&target, {}});
    parcel->items.push_back(Item{std::move(session), std::move(delivery)});
    if (!flushPosted_) {
      flushPosted_ = true;
      net::post(*home_, [this] { flush(); });
    }
  }

 private:
  struct Item {
    std::shared_ptr<WebSocketSession> session;
    Delivery delivery;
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

// Connections of this pool thread with texts waiting, written once the handlers already
// queued have run: a round of events for many connections costs one hand-over to the
// thread's queue, not one per connection.
class WriteRound {
 public:
  // The round of the calling thread; nullptr on a thread that runs no pool context.
  static WriteRound* forThisThread() {
    thread_local WriteRound round;
    if (!round.home_) round.home_ = IoPool::current();
    return round.home_ ? &round : nullptr;
  }

  void add(std::shared_ptr<WebSocketSession> session) {
    waiting_.push_back(std::move(session));
    if (!posted_) {
      posted_ = true;
      net::post(*home_, [this] { run(); });
    }
  }

 private:
  void run();

  net::io_context* home_ = nullptr;
  // Both keep their capacity from round to round.
  std::vector<std::shared_ptr<WebSocketSession>> waiting_;
  std::vector<std::shared_ptr<WebSocketSession>> running_;
  bool posted_ = false;
};

class WebSocketSession final : public WebSocketPeer,
                               public std::enable_shared_from_this<WebSocketSession> {
  friend class Outbox;
  friend class WriteRound;

 public:
  WebSocketSession(tcp::socket&& socket, std::string remote, ConnectionSlot slot)
      : slot_(std::move(slot)),
        ws_(std::move(socket)),
        fixed_(ws_.get_executor()),
        home_(contextOf(fixed_)),
        remote_(std::move(remote)) {}

  // `leftover` holds what the client sent right behind the upgrade request: the first
  // frames of a client that did not wait for the answer.
  void run(HttpRequest request, const WebSocketFactory& factory, std::string leftover) {
    // The handshake is replayed to the stream with only the fields it reads, so that the
    // bytes behind it fit in the stream's read buffer and reach the first read.
    handshake_ = handshakeText(request) + leftover;
    if (handshake_.size() > kHandshakeBufferMax) {
      serverLog().info("websocket from {} sent too much before its handshake; closing", remote_);
      closeSocket();
      return;
    }
    auto [path, query] = splitTarget(targetOf(request));
    handler_ = factory(IncomingRequest{request, path, query, remote_});
    if (!handler_) {
      refuse(std::move(request));
      return;
    }
    // Game messages are small and wanted at once: no waiting to fill a segment. Several
    // waiting for one peer still leave together (doWrite).
    beast::error_code ignored;
    ws_.next_layer().socket().set_option(tcp::no_delay(true), ignored);
    // The stream's own timer lives on the thread the connection starts on, so it guards the
    // handshake only; the connection's ticker (armTicker) watches it from then on, wherever
    // it moves.
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = limits::kWebSocketHandshakeTimeout;
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    ws_.read_message_max(limits::kWebSocketMessageMax);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, "vornelle-server"); }));
    ws_.async_accept(net::buffer(handshake_),
                     beast::bind_front_handler(&WebSocketSession::onAccept, shared_from_this()));
  }

  void send(std::shared_ptr<const std::string> text) override {
    Delivery d = Delivery::of(Delivery::Kind::Text);
    d.text = std::move(text);
    deliver(std::move(d));
  }

  // From another pool thread the close travels in the same outbox as that thread's texts,
  // so that a last report sent before it (why the connection ends) goes first.
  void close() override { deliver(Delivery::of(Delivery::Kind::Close)); }

  void abort() override { deliver(Delivery::of(Delivery::Kind::Abort)); }

  void moveTo(net::io_context& context) override {
    Delivery d = Delivery::of(Delivery::Kind::Move);
    d.target = &context;
    deliver(std::move(d));
  }

  const std::string& remoteAddress() const override { return remote_; }

  net::any_io_executor executor() const override {
    net::io_context* home = home_.load(std::memory_order_acquire);
    return home ? net::any_io_executor(home->get_executor()) : fixed_;
  }

  // Takes effect from the ticker's next round.
  void setIdleTimeout(std::chrono::seconds idle) override {
    Delivery d = Delivery::of(Delivery::Kind::IdleTimeout);
    d.idle = idle;
    deliver(std::move(d));
  }

 private:
  // The stream's own read buffer, which the replayed handshake and its leftover must fit.
  static constexpr std::size_t kHandshakeBufferMax = 1536;

  // The connection's watch for a silent peer: one timer that wakes every half idle time,
  // however many messages pass. A new one is made on every thread the connection moves to;
  // the one left behind is retired and does nothing when it wakes.
  struct Ticker {
    explicit Ticker(const net::any_io_executor& executor) : timer(executor) {}
    net::steady_timer timer;
    std::atomic<bool> retired{false};
  };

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

  // The executor the connection's handlers run on now; called on that executor.
  net::any_io_executor here() const { return executor(); }

  // Hands a delivery to the connection's thread: at once when called there, else through
  // this thread's outbox (or a post from a thread outside the pool).
  void deliver(Delivery d) {
    net::io_context* home = home_.load(std::memory_order_acquire);
    if (!home) {
      // Not on a pool thread (a strand): it never moves, so the strand keeps the order.
      net::dispatch(fixed_, [self = shared_from_this(), d = std::move(d)]() mutable {
        self->apply(std::move(d));
      });
      return;
    }
    d.ticket = tickets_.fetch_add(1, std::memory_order_relaxed);
    forward(home, std::move(d));
  }

  void forward(net::io_context* home, Delivery d) {
    if (home == IoPool::current()) return arrive(std::move(d));
    if (Outbox* outbox = Outbox::forThisThread()) {
      return outbox->add(*home, shared_from_this(), std::move(d));
    }
    net::post(*home, [self = shared_from_this(), d = std::move(d)]() mutable {
      self->arrive(std::move(d));
    });
  }

  // On the thread that was the connection's home when the delivery left: taken in ticket
  // order, or sent on after the connection when it has moved since.
  void arrive(Delivery d) {
    net::io_context* home = home_.load(std::memory_order_acquire);
    if (home != IoPool::current()) return forward(home, std::move(d));
    if (d.ticket != nextTicket_) {
      held_.push_back(std::move(d));
      return;
    }
    apply(std::move(d));
    ++nextTicket_;
    while (!held_.empty()) {
      auto next = std::find_if(held_.begin(), held_.end(),
                               [this](const Delivery& h) { return h.ticket == nextTicket_; });
      if (next == held_.end()) break;
      Delivery ready = std::move(*next);
      held_.erase(next);
      apply(std::move(ready));
      ++nextTicket_;
    }
  }

  void apply(Delivery d) {
    switch (d.kind) {
      case Delivery::Kind::Text:
        return enqueue(std::move(d.text));
      case Delivery::Kind::Close:
        // After the handlers of this round, as ever; the connection stays where it is now.
        if (closeAsked_) return;
        closeAsked_ = true;
        net::post(here(), [self = shared_from_this()] { self->beginClose(); });
        return;
      case Delivery::Kind::Abort:
        open_ = false;
        queue_.clear();
        queuedBytes_ = 0;
        return closeSocket();
      case Delivery::Kind::Move:
        return requestMove(d.target);
      case Delivery::Kind::IdleTimeout:
        idle_ = d.idle;
        return;
    }
  }

  void refuse(HttpRequest request) {
    auto res = std::make_shared<HttpResponse>(errorResponse(
        request, http::status::forbidden, "forbidden", "This connection was refused."));
    res->keep_alive(false);
    // A short answer at the start of a connection: it fits the socket's buffer at once.
    http::async_write(ws_.next_layer(), *res,
                      [self = shared_from_this(), res](beast::error_code, std::size_t) {
                        beast::error_code ignored;
                        self->ws_.next_layer().socket().shutdown(tcp::socket::shutdown_send,
                                                                 ignored);
                      });
  }

  void onAccept(beast::error_code ec) {
    if (ec) {
      finish();
      return;
    }
    websocket::stream_base::timeout off{};
    off.handshake_timeout = websocket::stream_base::none();
    off.idle_timeout = websocket::stream_base::none();
    off.keep_alive_pings = false;
    ws_.set_option(off);
    // Pongs and pings count as signs of life too.
    ws_.control_callback(
        [this](websocket::frame_type, beast::string_view) { heardSinceTick_ = true; });
    open_ = true;
    handler_->onOpen(weak_from_this());  // sets the idle time the ticker starts with
    startTicker();
    doRead();
  }

  void doRead() {
    reading_ = true;
    ws_.async_read(buffer_,
                   beast::bind_front_handler(&WebSocketSession::onRead, shared_from_this()));
  }

  // reading_ stays set while the handler runs: a move it asks for waits for the end.
  void onRead(beast::error_code ec, std::size_t) {
    if (ec) {
      reading_ = false;
      // Closed by the peer, timed out, or a message over the size limit.
      if (ec != websocket::error::closed && ec != net::error::operation_aborted) {
        serverLog().debug("websocket from {} ended: {}", remote_, ec.message());
      }
      finish();
      return;
    }
    heardSinceTick_ = true;
    if (!ws_.got_text()) {
      reading_ = false;
      buffer_.consume(buffer_.size());
      beginClose();
      return;
    }
    const auto data = buffer_.cdata();
    handler_->onMessage(std::string_view(static_cast<const char*>(data.data()), data.size()));
    buffer_.consume(buffer_.size());
    reading_ = false;
    // Between two messages with no write on its way nothing is pending on the socket: the
    // moment to move. Otherwise the next message is read here and the move waits for the
    // one after: reading never waits for a move.
    if (moveTarget_ && tryMove()) return;
    doRead();
  }

  // --- moving to another thread --------------------------------------------------------

  void requestMove(net::io_context* target) {
    if (!home_.load(std::memory_order_relaxed)) return;
    moveTarget_ = target;
  }

  // Moves the connection to moveTarget_ when nothing is pending on its socket (called
  // between two reads); true when it moved, and its reading goes on on the new thread.
  bool tryMove() {
    net::io_context* current = home_.load(std::memory_order_relaxed);
    if (moveTarget_ == current || !open_ || closing_ || closeAsked_ || finished_) {
      moveTarget_ = nullptr;
      return false;
    }
    // A write waiting for this thread's round may stay behind: the round finds the
    // connection gone from the thread and leaves it alone, and resume() writes it.
    if (writing_ || pinging_) return false;
    net::io_context* target = std::exchange(moveTarget_, nullptr);
    retireTicker();
    if (!ws_.next_layer().moveTo(*target)) {
      serverLog().warn("websocket from {} could not move between threads; closing", remote_);
      open_ = false;
      finish();
      return true;
    }
    // Nothing on this thread touches the connection after this store.
    home_.store(target, std::memory_order_release);
    net::post(*target, [self = shared_from_this()] { self->resume(); });
    return true;
  }

  // On the new thread: the ticker and the reading start again there.
  void resume() {
    if (finished_) return;
    startTicker();
    doRead();
    flushing_ = false;
    if (!writing_ && !queue_.empty() && open_) doWrite();
  }

  // --- the silent peer watch -------------------------------------------------------------

  void startTicker() {
    retireTicker();
    ticker_ = std::make_shared<Ticker>(here());
    armTicker();
  }

  void retireTicker() {
    if (!ticker_) return;
    ticker_->retired.store(true, std::memory_order_release);
    ticker_->timer.cancel();
    ticker_.reset();
  }

  void armTicker() {
    // A close waits for the peer's answer no longer than a handshake may take.
    const auto step = closing_ ? std::min<std::chrono::seconds>(
                                     idle_ / 2, limits::kWebSocketHandshakeTimeout)
                               : idle_ / 2;
    ticker_->timer.expires_after(step);
    ticker_->timer.async_wait(
        [weak = weak_from_this(), ticker = ticker_](const boost::system::error_code& ec) {
          if (ec || ticker->retired.load(std::memory_order_acquire)) return;
          if (auto self = weak.lock()) self->onTick();
        });
  }

  // A peer silent for half the idle time is pinged; silent for all of it, it is gone. A
  // close the peer does not answer ends at the next tick.
  void onTick() {
    if (finished_) return;
    if (heardSinceTick_) {
      heardSinceTick_ = false;
      silentTicks_ = 0;
    } else if (++silentTicks_ >= 2 || closing_) {
      serverLog().debug("websocket from {} went silent; closing", remote_);
      open_ = false;
      closeSocket();
      return;
    } else if (!pinging_ && open_) {
      pinging_ = true;
      ws_.async_ping({}, [self = shared_from_this()](beast::error_code) {
        self->pinging_ = false;
      });
    }
    armTicker();
  }

  // --- writing ---------------------------------------------------------------------------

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
        closeSocket();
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
      WriteRound* round = home_.load(std::memory_order_relaxed) ? WriteRound::forThisThread()
                                                                  : nullptr;
      if (round) {
        round->add(shared_from_this());
      } else {
        net::post(here(), [self = shared_from_this()] { self->flush(); });
      }
    }
  }

  void flush() {
    net::io_context* home = home_.load(std::memory_order_acquire);
    if (home && home != IoPool::current()) return;  // moved on since: resume() writes
    flushing_ = false;
    if (!writing_ && !queue_.empty() && open_) doWrite();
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
    moveTarget_ = nullptr;
    if (!writing_ && !flushing_ && queue_.empty()) sendClose();
    if (ticker_) armTicker();
  }

  void sendClose() {
    ws_.async_close(websocket::close_code::normal,
                    [self = shared_from_this()](beast::error_code) {
                      if (!self->reading_) self->finish();
                    });
  }

  // Closes the socket at once. A pending read then fails and finishes the connection; one
  // between reads (or on its way to another thread) is finished here, after the handlers of
  // this round (which may be iterating over the room this connection is in).
  void closeSocket() {
    beast::error_code ignored;
    ws_.next_layer().socket().close(ignored);
    if (!reading_ && !finished_) {
      net::post(here(), [self = shared_from_this()] { self->finish(); });
    }
  }

  void finish() {
    if (finished_) return;
    finished_ = true;
    open_ = false;
    moveTarget_ = nullptr;
    retireTicker();
    if (handler_) handler_->onClose();
  }

  ConnectionSlot slot_;
  websocket::stream<MovableSocket> ws_;
  // The executor the connection started on: a strand, or a pool thread's context.
  const net::any_io_executor fixed_;
  // The pool context that runs the connection now (null on a strand, where it never
  // moves). Written only by its current thread, just before it hands the connection over.
  std::atomic<net::io_context*> home_;
  std::atomic<std::uint64_t> tickets_{0};
  std::uint64_t nextTicket_ = 0;
  // Deliveries that arrived before an older one still on its way.
  std::vector<Delivery> held_;
  net::io_context* moveTarget_ = nullptr;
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
  std::shared_ptr<Ticker> ticker_;
  std::chrono::seconds idle_ = limits::kWebSocketIdleTimeout;
  int silentTicks_ = 0;
  bool heardSinceTick_ = false;
  bool reading_ = false;
  bool writing_ = false;
  bool flushing_ = false;  // a write is on its way to start
  bool pinging_ = false;
  bool open_ = false;
  bool closing_ = false;
  bool closeAsked_ = false;  // a close is on its way to beginClose
  bool finished_ = false;
};

void WriteRound::run() {
  posted_ = false;
  running_.swap(waiting_);
  for (auto& session : running_) session->flush();
  running_.clear();
}

void Outbox::flush() {
  flushPosted_ = false;
  for (Parcel& parcel : parcels_) {
    if (parcel.items.empty()) continue;
    net::post(*parcel.target, [items = std::move(parcel.items)]() mutable {
      for (Item& item : items) item.session->arrive(std::move(item.delivery));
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
