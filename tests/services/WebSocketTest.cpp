// WebSocket routes on the shared plumbing: a registered path upgrades, a refused one does
// not, a message over the limit closes the connection, requests pipelined around an upgrade
// keep their answers and bytes, and WebSockets at their cap leave HTTP reachable.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <functional>
#include <thread>

#include "TestClient.h"
#include "tests/support/WsTestClient.h"
#include "services/common/GuardedConnection.h"
#include "services/common/IoPool.h"
#include "services/common/Limits.h"
#include "services/common/Listener.h"

namespace vn::server {
namespace {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace websocket = beast::websocket;

// Answers a message with "echo:" + message, "flood" with a burst of 2000 large messages,
// and "burst" with kBurst small numbered ones, all sent at once.
constexpr int kBurst = 3000;

class EchoHandler final : public WebSocketHandler {
 public:
  void onOpen(std::weak_ptr<WebSocketPeer> peer) override { peer_ = std::move(peer); }
  void onMessage(std::string_view text) override {
    auto p = peer_.lock();
    if (!p) return;
    if (text == "flood") {
      // Far more than a peer may have waiting: the connection must be closed, not buffered.
      auto chunk = std::make_shared<const std::string>(8192, 'f');
      for (int i = 0; i < 2000; ++i) p->send(chunk);
      return;
    }
    if (text == "burst") {
      // Far more messages than a write takes at once, but few bytes: a reader keeps up.
      for (int i = 0; i < kBurst; ++i)
        p->send(std::make_shared<const std::string>(std::to_string(i)));
      return;
    }
    p->send(std::make_shared<const std::string>("echo:" + std::string(text)));
  }
  void onClose() override {}

 private:
  std::weak_ptr<WebSocketPeer> peer_;
};

class WebSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto router = std::make_shared<Router>();
    router->registerWebSocket("/echo",
                              [](const IncomingRequest& req) -> std::unique_ptr<WebSocketHandler> {
                                if (req.query != "token=good") return nullptr;
                                return std::make_unique<EchoHandler>();
                              });
    auto listener = Listener::create(io, {net::ip::make_address("127.0.0.1"), 0}, router, options);
    ASSERT_TRUE(listener);
    port = listener.value()->port();
    listener.value()->run();
    thread = std::thread([this] { io.run(); });
  }
  void TearDown() override {
    io.stop();
    if (thread.joinable()) thread.join();
  }

  // Connects, sends `message`, and returns the answer or the error text.
  std::pair<beast::error_code, std::string> exchange(const std::string& target,
                                                     const std::string& message) {
    net::io_context clientIo;
    websocket::stream<beast::tcp_stream> ws(clientIo);
    beast::flat_buffer buffer;
    beast::error_code result;
    beast::get_lowest_layer(ws).expires_after(test::kIoDeadline);
    beast::get_lowest_layer(ws).async_connect(
        {net::ip::make_address("127.0.0.1"), port}, [&](beast::error_code ec) {
          if ((result = ec)) return;
          ws.async_handshake("127.0.0.1", target, [&](beast::error_code ec) {
            if ((result = ec)) return;
            ws.async_write(net::buffer(message), [&](beast::error_code ec, std::size_t) {
              if ((result = ec)) return;
              ws.async_read(buffer, [&](beast::error_code ec, std::size_t) { result = ec; });
            });
          });
        });
    clientIo.run();
    return {result, beast::buffers_to_string(buffer.data())};
  }

  net::io_context io;
  std::thread thread;
  std::uint16_t port = 0;
  ListenerOptions options;
};

std::string upgradeRequest(std::string_view key = "dGhlIHNhbXBsZSBub25jZQ==") {
  return "GET /echo?token=good HTTP/1.1\r\nHost: a\r\nConnection: Upgrade\r\n"
         "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " +
         std::string(key) + "\r\n\r\n";
}

// How often `needle` occurs in `haystack`.
int count(const std::string& haystack, std::string_view needle) {
  int n = 0;
  for (auto at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

TEST_F(WebSocketTest, RegisteredPathEchoes) {
  auto [ec, text] = exchange("/echo?token=good", "hello");
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(text, "echo:hello");
}

TEST_F(WebSocketTest, RefusedAndUnknownPathsDoNotUpgrade) {
  for (const char* target : {"/echo?token=bad", "/elsewhere"}) {
    auto [ec, text] = exchange(target, "hello");
    EXPECT_TRUE(ec) << target;
  }
}

TEST_F(WebSocketTest, PeerThatFallsBehindIsClosed) {
  net::io_context clientIo;
  websocket::stream<beast::tcp_stream> ws(clientIo);
  beast::flat_buffer buffer;
  const std::string flood = "flood";
  int received = 0;
  beast::error_code ended;
  std::function<void()> readMore = [&] {
    ws.async_read(buffer, [&](beast::error_code ec, std::size_t) {
      if (ec) {
        ended = ec;
        return;
      }
      ++received;
      buffer.consume(buffer.size());
      readMore();
    });
  };
  beast::get_lowest_layer(ws).expires_after(test::kIoDeadline);
  beast::get_lowest_layer(ws).async_connect(
      {net::ip::make_address("127.0.0.1"), port}, [&](beast::error_code ec) {
        if (ec) return;
        ws.async_handshake("127.0.0.1", "/echo?token=good", [&](beast::error_code ec) {
          if (ec) return;
          ws.async_write(net::buffer(flood), [&](beast::error_code, std::size_t) {});
          readMore();
        });
      });
  clientIo.run();
  EXPECT_TRUE(ended);
  EXPECT_NE(ended, beast::error::timeout) << "the server closed nothing; received " << received;
  EXPECT_LT(received, 2000) << ended.message();
}

TEST_F(WebSocketTest, AReaderThatKeepsReadingGetsEveryMessageOfABurst) {
  net::io_context clientIo;
  websocket::stream<beast::tcp_stream> ws(clientIo);
  beast::flat_buffer buffer;
  const std::string burst = "burst";
  int next = 0;  // the number the next message must carry
  bool inOrder = true;
  beast::error_code ended;
  std::function<void()> readMore = [&] {
    ws.async_read(buffer, [&](beast::error_code ec, std::size_t) {
      if (ec) {
        ended = ec;
        return;
      }
      // Messages that waited come one a line in a frame.
      std::string frame = beast::buffers_to_string(buffer.data());
      buffer.consume(buffer.size());
      std::size_t begin = 0;
      for (;;) {
        const std::size_t end = frame.find('\n', begin);
        if (frame.substr(begin, end == std::string::npos ? end : end - begin) !=
            std::to_string(next)) {
          inOrder = false;
        }
        ++next;
        if (end == std::string::npos) break;
        begin = end + 1;
      }
      if (next < kBurst) {
        readMore();
      } else {
        ws.async_close(websocket::close_code::normal, [](beast::error_code) {});
      }
    });
  };
  beast::get_lowest_layer(ws).expires_after(test::kIoDeadline);
  beast::get_lowest_layer(ws).async_connect(
      {net::ip::make_address("127.0.0.1"), port}, [&](beast::error_code ec) {
        if (ec) return;
        ws.async_handshake("127.0.0.1", "/echo?token=good", [&](beast::error_code ec) {
          if (ec) return;
          ws.async_write(net::buffer(burst), [&](beast::error_code, std::size_t) {});
          readMore();
        });
      });
  clientIo.run();
  EXPECT_EQ(next, kBurst) << "the connection ended: " << ended.message();
  EXPECT_TRUE(inOrder);
}

TEST_F(WebSocketTest, MessageOverTheLimitClosesTheConnection) {
  auto [ec, text] =
      exchange("/echo?token=good", std::string(limits::kWebSocketMessageMax + 1, 'x'));
  EXPECT_TRUE(ec);
  EXPECT_TRUE(text.empty());
}

TEST_F(WebSocketTest, PipelinedAnswersLeaveBeforeTheUpgradeAndBytesBehindItArrive) {
  // Three requests, the upgrade and a message, all in one write: each request is
  // answered, then the upgrade, and the message sent behind it is read and echoed.
  std::string bytes;
  for (int i = 0; i < 3; ++i) bytes += "GET /plain HTTP/1.1\r\nHost: a\r\n\r\n";
  bytes += upgradeRequest() + test::clientTextFrame("behind");
  const auto result = test::rawExchange(port, bytes, "127.0.0.1", "echo:behind");
  EXPECT_EQ(count(result.received, "HTTP/1.1 404"), 3) << result.received;
  const auto upgraded = result.received.find("HTTP/1.1 101");
  ASSERT_NE(upgraded, std::string::npos) << result.received;
  EXPECT_GT(upgraded, result.received.rfind("HTTP/1.1 404"));
  EXPECT_NE(result.received.find("echo:behind", upgraded), std::string::npos) << result.received;
}

TEST_F(WebSocketTest, UpgradeWithABadKeyIsAnswered400) {
  struct Case {
    std::string key;
    int status;
  };
  const Case cases[] = {
      {"dGhlIHNhbXBsZSBub25jZQ==", 101},
      {"", 400},
      {"short==", 400},
      {"dGhlIHNhbXBsZSBub25jZQ", 400},      // no padding
      {"dGhlIHNhbXBsZSBub25jZR==", 400},    // 17th byte bits set: not 16 bytes
      {"dGhlIHNhbXBsZSBub25j*Q==", 400},    // outside the alphabet
      {"dGhlIHNhbXBsZSBub25jZQ==xx", 400},  // too long
  };
  for (const Case& c : cases) {
    const auto result = test::rawExchange(
        port, upgradeRequest(c.key) + std::string{char(0x88), char(0x80), 0, 0, 0, 0});
    EXPECT_EQ(test::statusOf(result.received), c.status) << "key '" << c.key << "'";
  }
}

// A connection on a pool of two threads that moves to the other thread when asked: the
// code that talks to it most (a room) then reaches it without a hand-over. "where" answers
// the thread it runs on; "spray N" asks for the move and, from the other thread, sends N
// numbered messages in small rounds that straddle the move: some travel through the thread
// the connection leaves, some reach it where it arrives.
class MovingHandler final : public WebSocketHandler {
 public:
  explicit MovingHandler(IoPool& pool) : pool_(pool) {}
  void onOpen(std::weak_ptr<WebSocketPeer> peer) override { peer_ = std::move(peer); }
  void onMessage(std::string_view text) override {
    auto p = peer_.lock();
    if (!p) return;
    if (text == "where") {
      const bool onMain = IoPool::current() == &pool_.main();
      p->send(std::make_shared<const std::string>(onMain ? "main" : "other"));
      return;
    }
    if (text.starts_with("spray ")) {
      net::io_context* other = &pool_.next();
      while (other == IoPool::current()) other = &pool_.next();
      p->moveTo(*other);
      spray(*other, peer_, 0, std::stoi(std::string(text.substr(6))));
    }
  }
  void onClose() override {}

 private:
  static void spray(net::io_context& io, std::weak_ptr<WebSocketPeer> peer, int from, int to) {
    net::post(io, [&io, peer, from, to] {
      auto p = peer.lock();
      if (!p) return;
      const int end = std::min(to, from + 25);
      for (int i = from; i < end; ++i) p->send(std::make_shared<const std::string>(std::to_string(i)));
      if (end < to) spray(io, peer, end, to);
    });
  }

  IoPool& pool_;
  std::weak_ptr<WebSocketPeer> peer_;
};

class PoolWebSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto router = std::make_shared<Router>();
    router->registerWebSocket("/move", [this](const IncomingRequest&) {
      return std::make_unique<MovingHandler>(pool);
    });
    IoPool* p = &pool;
    auto listener = Listener::create(
        pool.main(), {net::ip::make_address("127.0.0.1"), 0}, router,
        {.executors = [p]() -> net::any_io_executor { return p->next().get_executor(); }});
    ASSERT_TRUE(listener);
    port = listener.value()->port();
    listener.value()->run();
    pool.run();
  }
  void TearDown() override { pool.stop(); }

  IoPool pool{2};
  std::uint16_t port = 0;
};

TEST_F(PoolWebSocketTest, AConnectionMovesToAnotherThreadAndKeepsTheOrderOfWhatItIsSent) {
  constexpr int kMessages = 3000;
  for (int round = 0; round < 3; ++round) {
    vn::test::WsTestClient client(port, "/move");
    ASSERT_TRUE(client.open());
    ASSERT_TRUE(client.send("where"));
    const auto before = client.receive();
    ASSERT_TRUE(before);
    ASSERT_TRUE(client.send("spray " + std::to_string(kMessages)));
    int next = 0;
    while (next < kMessages) {
      const auto text = client.receive();
      ASSERT_TRUE(text) << "message " << next << " did not come";
      ASSERT_EQ(*text, std::to_string(next)) << "out of order";
      ++next;
    }
    ASSERT_TRUE(client.send("where"));
    const auto after = client.receive();
    ASSERT_TRUE(after);
    EXPECT_NE(*after, *before) << "the connection did not move";
  }
}

class CappedWebSocketTest : public WebSocketTest {
 protected:
  CappedWebSocketTest() { options = {.maxConnections = 8, .maxPerAddress = 0, .maxWebSockets = 1}; }
};

TEST_F(CappedWebSocketTest, WebSocketsAtTheirCapLeaveHttpReachable) {
  net::io_context clientIo;
  websocket::stream<beast::tcp_stream> ws(clientIo);
  beast::get_lowest_layer(ws).connect({net::ip::make_address("127.0.0.1"), port});
  ws.handshake("127.0.0.1", "/echo?token=good");

  const auto second = test::rawExchange(port, upgradeRequest());
  EXPECT_EQ(test::statusOf(second.received), 503) << second.received;
  EXPECT_TRUE(second.closedByServer);
  const auto plain = test::rawExchange(port, "GET /plain HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(test::statusOf(plain.received), 404) << plain.received;
}

// The guard in front of the realtime and chat services, on its own: a connection that has
// not presented an accepted token by its deadline is aborted (dropped without a closing
// handshake); one that has keeps its socket. The deadline is the guard's setting, zero
// here, so the timer is due at once and the test only runs the context's ready handlers.
namespace guarded {

struct TokenRequest {
  std::string token;
};
struct Ping {};
struct Error {
  std::string code, message;
};

struct Wire {
  using Authenticate = TokenRequest;
  using Request = std::variant<TokenRequest, Ping>;
  using WireError = Error;
  using Decoded = std::variant<Request, WireError>;
  static Decoded decodeRequest(std::string_view text) {
    if (text.starts_with("token:")) return Request{TokenRequest{std::string(text.substr(6))}};
    if (text == "ping") return Request{Ping{}};
    return Error{"bad", "unreadable"};
  }
  static std::string encodeError(std::string_view code, std::string) { return std::string(code); }
  static std::string encodeRefusal(std::string_view code, std::string, const Request&) {
    return std::string(code);
  }
};

class Connection final : public GuardedConnection<Connection, Wire> {
 public:
  Connection(net::io_context& io, const ConnectionGuard& guard) : GuardedConnection(io, guard) {}
  void onClose() override {}

 private:
  friend GuardedConnection;
  void authenticate(const TokenRequest& a) {
    if (a.token == "good") {
      markAuthenticated();
    } else {
      refuse("denied", "");
    }
  }
  void handle(const TokenRequest&) {}
  void handle(const Ping&) { answer("pong", ""); }
};

class Peer final : public WebSocketPeer {
 public:
  explicit Peer(net::io_context& io) : io_(io) {}
  void send(std::shared_ptr<const std::string> text) override { sent.push_back(*text); }
  void close() override { ++closes; }
  void abort() override { ++aborts; }
  const std::string& remoteAddress() const override { return address_; }
  net::any_io_executor executor() const override { return io_.get_executor(); }
  void setIdleTimeout(std::chrono::seconds) override {}

  std::vector<std::string> sent;
  int closes = 0;
  int aborts = 0;

 private:
  net::io_context& io_;
  std::string address_ = "127.0.0.1";
};

}  // namespace guarded

TEST(GuardedConnection, AbortedAtItsDeadlineUnlessATokenWasAccepted) {
  struct Case {
    const char* name;
    std::vector<std::string> messages;  // before the deadline
    int aborts;
  };
  const Case cases[] = {
      {"silent", {}, 1},
      {"requests without a token", {"ping", "ping"}, 1},
      {"a refused token", {"token:bad"}, 1},
      {"an accepted token", {"token:good", "ping"}, 0},
  };
  const ConnectionGuard guard{.name = "test",
                              .authenticateTimeout = std::chrono::seconds(0),
                              .idleTimeout = std::chrono::seconds(60),
                              .messagesPerSecond = 100,
                              .messageBurst = 100,
                              .strikesBeforeClose = 10,
                              .rateLimited = "rate",
                              .notAuthenticated = "first"};
  for (const Case& c : cases) {
    net::io_context io;
    auto peer = std::make_shared<guarded::Peer>(io);
    guarded::Connection connection(io, guard);
    connection.onOpen(peer);
    for (const std::string& m : c.messages) connection.onMessage(m);
    io.run();
    EXPECT_EQ(peer->aborts, c.aborts) << c.name;
    EXPECT_EQ(peer->closes, 0) << c.name;
  }
}

}  // namespace
}  // namespace vn::server
