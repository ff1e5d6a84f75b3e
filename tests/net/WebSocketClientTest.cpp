/*
 * Runs WebSocketClient against the echo side of TestServer and checks what its handlers report. A
 * Recorder supplies the handlers and stores what they saw; the tests call Poll() until the record
 * shows the expected event, then compare it with the client's state. A connection counts as ended
 * once either a close or an error was recorded, so a test that expects one of them must check
 * which it was.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestServer.h"
#include "platform/net/WebSocketClient.h"

namespace vn::net::test {
namespace {

// Records what the handlers saw, in order.
struct Recorder {
  bool opened = false;
  std::vector<std::string> messages;
  std::optional<WebSocketClose> closed;
  std::optional<std::string> error;

  // The handlers keep a pointer to this Recorder, so it must stay at its address and outlive the
  // client that uses them.
  WebSocketHandlers Handlers() {
    return {[this] { opened = true; }, [this](std::string m) { messages.push_back(m); },
            [this](WebSocketClose c) { closed = c; }, [this](std::string e) { error = e; }};
  }
  bool Ended() const { return closed.has_value() || error.has_value(); }
};

class WebSocketClientTest : public ::testing::Test {
 protected:
  bool PollFor(const std::function<bool()>& done) {
    return PollUntil([&] { client_.Poll(); }, done);
  }
  // A failed ASSERT leaves only this function, not the test that called it. Waiting for an end as
  // well as for the opening reports a failed connection at once, with its error, instead of after
  // the time limit.
  void Open() {
    ASSERT_TRUE(client_.Connect(server_.WsUrl("/ws")));
    ASSERT_TRUE(PollFor([&] { return seen_.opened || seen_.Ended(); }));
    ASSERT_TRUE(seen_.opened) << seen_.error.value_or("");
    ASSERT_EQ(client_.state(), WebSocketClient::State::Open);
  }

  TestServer server_;
  // Declared before client_, whose initializer takes handlers that point here; the reverse order
  // of destruction then ends the client first.
  Recorder seen_;
  WebSocketClient client_{seen_.Handlers()};
};

TEST_F(WebSocketClientTest, EchoKeepsOrderAndClosesCleanly) {
  Open();
  // The empty text comes last, so the count below is reached only if an empty message is delivered
  // as well.
  const std::vector<std::string> sent = {"hello", "wörld {\"a\":1}", std::string(100000, 'z'), ""};
  for (const auto& text : sent) EXPECT_TRUE(client_.Send(text));
  ASSERT_TRUE(PollFor([&] { return seen_.messages.size() == sent.size(); }));
  EXPECT_EQ(seen_.messages, sent);

  client_.Close(1000, "bye");
  // Refused although the closing handshake has not finished yet.
  EXPECT_FALSE(client_.Send("after close"));
  ASSERT_TRUE(PollFor([&] { return seen_.Ended(); }));
  ASSERT_TRUE(seen_.closed.has_value()) << seen_.error.value_or("");
  EXPECT_EQ(seen_.closed->code, 1000);
  EXPECT_EQ(client_.state(), WebSocketClient::State::Closed);
}

TEST_F(WebSocketClientTest, ServerCloseReportsItsReason) {
  Open();
  client_.Send("close-me");
  ASSERT_TRUE(PollFor([&] { return seen_.Ended(); }));
  ASSERT_TRUE(seen_.closed.has_value()) << seen_.error.value_or("");
  EXPECT_EQ(seen_.closed->code, 4000);
  EXPECT_EQ(seen_.closed->reason, "asked to close");
  // A closed client can connect again.
  seen_ = {};
  // Clearing seen_ leaves it at the same address, so the handlers still reach it. With the old
  // opened flag kept, the wait would end before the new connection was up.
  Open();
}

TEST_F(WebSocketClientTest, PollNeverWaitsForTraffic) {
  Open();
  for (int i = 0; i < 1000; ++i) client_.Poll();
  EXPECT_TRUE(seen_.messages.empty());
  EXPECT_FALSE(seen_.Ended());
  client_.Send("ping");
  ASSERT_TRUE(PollFor([&] { return !seen_.messages.empty(); }));
  EXPECT_EQ(seen_.messages[0], "ping");
}

TEST_F(WebSocketClientTest, ConnectFailuresEndWithAnError) {
  const std::string closed = "ws://127.0.0.1:" + std::to_string(TestServer::ClosedPort());
  // In turn: a port without a listener, a TLS scheme, an empty host, a port above 65535 and a
  // scheme that is not WebSocket.
  const std::string cases[] = {closed + "/ws", "wss://127.0.0.1/ws", "ws://:80/",
                               "ws://127.0.0.1:99999/", "http://127.0.0.1/"};
  for (const std::string& url : cases) {
    SCOPED_TRACE(url);
    Recorder seen;
    WebSocketClient client(seen.Handlers());
    EXPECT_FALSE(client.Send("too early"));
    // The return value is ignored: however the failure is detected, it must arrive through the
    // error handler while polling.
    client.Connect(url);
    ASSERT_TRUE(PollUntil([&] { client.Poll(); }, [&] { return seen.Ended(); }));
    EXPECT_TRUE(seen.error.has_value());
    EXPECT_FALSE(seen.opened);
    EXPECT_EQ(client.state(), WebSocketClient::State::Closed);
  }
}

TEST_F(WebSocketClientTest, ConnectWhileInUseIsRefused) {
  Open();
  EXPECT_FALSE(client_.Connect(server_.WsUrl("/ws")));
  client_.Send("still here");
  // The echo shows that the refused call left the existing connection working.
  ASSERT_TRUE(PollFor([&] { return !seen_.messages.empty(); }));
}

TEST(WebSocketClientLimits, OversizedMessageEndsTheConnection) {
  TestServer server;
  Recorder seen;
  WebSocketClient client(seen.Handlers(), /*maxMessageBytes=*/1024);
  client.Connect(server.WsUrl("/ws"));
  ASSERT_TRUE(PollUntil([&] { client.Poll(); }, [&] { return seen.opened; }));
  client.Send(std::string(2048, 'x'));  // the echo is larger than this client accepts
  ASSERT_TRUE(PollUntil([&] { client.Poll(); }, [&] { return seen.Ended(); }));
  // The 2048-byte echo must not be handed over, not even in part.
  EXPECT_TRUE(seen.messages.empty());
}

TEST(WebSocketClientLifetime, AHandlerMayDestroyTheClient) {
  TestServer server;
  bool destroyed = false;
  std::unique_ptr<WebSocketClient> client;
  WebSocketHandlers handlers;
  handlers.onOpen = [&] {
    // Two messages, so that a second echo may already be waiting when the first one destroys the
    // client inside its own Poll().
    client->Send("one");
    client->Send("two");
  };
  handlers.onMessage = [&](std::string) {
    client.reset();
    destroyed = true;
  };
  client = std::make_unique<WebSocketClient>(handlers);
  client->Connect(server.WsUrl("/ws"));
  ASSERT_TRUE(PollUntil(
      [&] {
        if (client) client->Poll();
      },
      [&] { return destroyed; }));
}

}  // namespace
}  // namespace vn::net::test
