// The in-process server over a real loopback socket: health, routing and what happens to
// requests that are too large or cannot be parsed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <poll.h>

#include <boost/asio/ip/tcp.hpp>
#include <thread>
#include <vector>

#include "TestClient.h"
#include "services/app/EmbeddedServer.h"
#include "services/common/Limits.h"
#include "services/common/Listener.h"

namespace vn::server {
namespace {

using test::http::verb;
namespace net = boost::asio;

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto error = server.start();
    ASSERT_FALSE(error) << error->message;
    ASSERT_NE(server.port(), 0);
  }

  void expectStillServing() {
    auto reply = test::request(server.port(), verb::get, "/health");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
  }

  test::TempDir dir;
  EmbeddedServer server{{.dataDir = dir.path(), .threads = 2}};
};

TEST_F(HttpServerTest, HealthAnswersJson) {
  auto reply = test::request(server.port(), verb::get, "/health");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  auto body = nlohmann::json::parse(reply->body);
  EXPECT_EQ(body.at("status"), "ok");
  EXPECT_EQ(server.url(), "http://127.0.0.1:" + std::to_string(server.port()));
}

TEST_F(HttpServerTest, UnknownPathAndWrongMethod) {
  struct Case {
    verb method;
    const char* target;
    int status;
  };
  const Case cases[] = {
      {verb::get, "/nothing-here", 404},
      {verb::get, "/healthz", 404},
      {verb::post, "/health", 405},
      {verb::get, "/health?x=1", 200},
  };
  for (const Case& c : cases) {
    auto reply = test::request(server.port(), c.method, c.target);
    ASSERT_TRUE(reply) << c.target;
    EXPECT_EQ(reply->status, c.status) << c.target;
  }
}

TEST_F(HttpServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
  test::Connection c(server.port());
  for (int i = 0; i < 3; ++i) {
    auto reply = c.send(verb::get, "/health");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
  }
}

TEST_F(HttpServerTest, OversizedRequestIsRejected) {
  const std::string bigBody(limits::kHttpBodyMax + 1, 'x');
  const std::string bigHeader(limits::kHttpHeaderMax + 1, 'h');
  struct Case {
    std::string bytes;
    int status;
  };
  // A body still on its way may be cut off by the close, so its answer can be lost.
  const Case cases[] = {
      {"POST /health HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(bigBody.size()) +
           "\r\n\r\n" + bigBody,
       0},
      {"POST /health HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999\r\n\r\n", 413},
      {"POST /health HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
           std::string("10001\r\n") + bigBody + "\r\n0\r\n\r\n",
       0},
      {"GET /health HTTP/1.1\r\nHost: x\r\nX-Big: " + bigHeader + "\r\n\r\n", 431},
  };
  for (const Case& c : cases) {
    auto result = test::rawExchange(server.port(), c.bytes);
    const int status = test::statusOf(result.received);
    if (c.status != 0) {
      EXPECT_EQ(status, c.status) << result.received.substr(0, 80);
    } else {
      EXPECT_TRUE(status == 413 || status == 0) << result.received.substr(0, 80);
    }
    EXPECT_TRUE(result.closedByServer);
  }
  expectStillServing();
}

TEST_F(HttpServerTest, MalformedRequestIsAnswered400AndClosed) {
  const std::string cases[] = {
      "GARBAGE\r\n\r\n",
      "GET /health HTTP/9.9\r\n\r\n",
      "GET /health HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
      "GET /health HTTP/1.1\r\nBad Header Line\r\n\r\n",
      std::string("GET /he\0alth HTTP/1.1\r\n\r\n", 25),
  };
  for (const std::string& bytes : cases) {
    auto result = test::rawExchange(server.port(), bytes);
    const int status = test::statusOf(result.received);
    EXPECT_EQ(status, 400) << result.received.substr(0, 80);
    EXPECT_TRUE(result.closedByServer);
  }
  expectStillServing();
}

TEST(EmbeddedServer, ReportsABadStartAndRestartsOnTheSameData) {
  test::TempDir dir;
  EmbeddedServer bad{{.dataDir = dir.path(), .host = "not-an-address"}};
  EXPECT_TRUE(bad.start());

  for (int round = 0; round < 2; ++round) {
    EmbeddedServer server{{.dataDir = dir.path(), .threads = 1}};
    ASSERT_FALSE(server.start());
    auto reply = test::request(server.port(), verb::get, "/health");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
  }
}

TEST(ConnectionCaps, OneAddressCannotTakeEverySlot) {
  test::TempDir dir;
  EmbeddedServer server{{.dataDir = dir.path(), .threads = 2, .connectionsPerAddress = 4}};
  ASSERT_FALSE(server.start());
  // The kernel completes each connect; the server accepts them in order, so these four are
  // counted before the request below.
  net::io_context io;
  std::vector<net::ip::tcp::socket> held;
  for (int i = 0; i < 4; ++i) {
    held.emplace_back(io).connect({net::ip::make_address("127.0.0.1"), server.port()});
  }
  const std::string health = "GET /health HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
  const auto refused = test::rawExchange(server.port(), health, "127.0.0.1");
  EXPECT_TRUE(refused.closedByServer);
  EXPECT_EQ(test::statusOf(refused.received), 0) << refused.received;
  const auto other = test::rawExchange(server.port(), health, "127.0.0.2");
  EXPECT_EQ(test::statusOf(other.received), 200) << other.received;
}

// A connection that has not sent its whole first request by the deadline is closed: one
// that says nothing, and one that trickles a header (the slow-header attack). The deadline
// is the listener's option, short here; the idle timeout that follows a served request is
// far longer than the test's bound on waiting for the close.
TEST(FirstRequestDeadline, ASilentOrTricklingClientIsClosed) {
  struct Case {
    const char* name;
    std::string sent;
  };
  const Case cases[] = {
      {"silent", ""},
      {"half a header", "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "},
  };
  net::io_context ioc;
  auto listener = Listener::create(ioc, {net::ip::make_address("127.0.0.1"), 0},
                                   std::make_shared<Router>(),
                                   {.firstRequestTimeout = std::chrono::milliseconds(100)});
  ASSERT_TRUE(listener) << listener.error().message;
  listener.value()->run();
  std::jthread serving([&ioc] { ioc.run(); });
  for (const Case& c : cases) {
    net::io_context clientIo;
    net::ip::tcp::socket socket(clientIo);
    socket.connect({net::ip::make_address("127.0.0.1"), listener.value()->port()});
    if (!c.sent.empty()) net::write(socket, net::buffer(c.sent));
    // A bound on the wait, so that a missing deadline fails the test instead of hanging it.
    pollfd ready{socket.native_handle(), POLLIN, 0};
    if (::poll(&ready, 1, 5000) != 1) {
      ADD_FAILURE() << c.name << ": still open";
      continue;
    }
    char byte = 0;
    boost::system::error_code ec;
    const std::size_t read = socket.read_some(net::buffer(&byte, 1), ec);
    EXPECT_EQ(read, 0u) << c.name;
    EXPECT_TRUE(ec == net::error::eof || ec == net::error::connection_reset)
        << c.name << ": " << ec.message();
  }
  listener.value()->stop();
  ioc.stop();
}

}  // namespace
}  // namespace vn::server
