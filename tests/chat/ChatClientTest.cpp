// The game's chat client against the real chat service: presence and invitations between
// two headless clients, and the wait before connecting again after a refusal.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/engine/Clock.h"
#include "platform/services/chat/ChatClient.h"
#include "tests/support/ServerFixture.h"
#include "tests/support/WsTestClient.h"

namespace vn::test {
namespace {

using namespace vn::services;

// Does what the services manager does: subscribe on connection, go online on subscription.
struct Listener : ChatListener {
  ChatClient* client = nullptr;
  std::vector<std::pair<std::string, int>> statuses;
  std::vector<std::tuple<std::string, std::string, std::string>> privates;
  std::vector<double> retries;
  bool subscribed = false;
  void OnConnected() override { client->Subscribe({"invitationsChannel"}); }
  void OnSubscribed(const std::vector<std::string>&) override {
    subscribed = true;
    client->SetOnlineStatus(protocol::chat::kStatusOnline);
  }
  void OnStatusUpdate(const std::string& user, int status) override {
    statuses.emplace_back(user, status);
  }
  void OnPrivateMessage(const std::string& sender, const std::string& message,
                        const std::string& channel) override {
    privates.emplace_back(sender, message, channel);
  }
  void OnDisconnected(const std::string&, double retryIn) override { retries.push_back(retryIn); }
};

class ChatClientTest : public ServerFixture {
 protected:
  struct Device {
    VirtualClock clock;
    Listener listener;
    ChatClient client{listener, clock, ReconnectBackoff(7)};
    Device() { listener.client = &client; }
  };

  bool runUntil(std::initializer_list<Device*> devices, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kSocketDeadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      for (Device* d : devices) d->client.Service();
    }
    return true;
  }

  bool connect(Device& d, const std::string& userId, const std::string& tokenText) {
    return d.client.Connect("ws://127.0.0.1:" + std::to_string(port()), "vornelle-chat",
                            kAppVersion, userId, tokenText);
  }
};

TEST_F(ChatClientTest, FriendsSeeEachOtherOnlineAndInvitationsArrive) {
  Device a, b;
  ASSERT_TRUE(connect(a, "alice", token("alice")));
  ASSERT_TRUE(connect(b, "bob", token("bob")));
  ASSERT_TRUE(runUntil({&a, &b}, [&] { return a.listener.subscribed && b.listener.subscribed; }));

  // Alice's status may reach the service just after bob's follow: then bob sees her
  // offline first and online next. Either way online is where it ends.
  const auto aliceIs = [&](int status) {
    return !b.listener.statuses.empty() &&
           b.listener.statuses.back() == std::make_pair(std::string("alice"), status);
  };
  ASSERT_TRUE(b.client.AddFriends({"alice"}));
  ASSERT_TRUE(runUntil({&a, &b}, [&] { return aliceIs(2); }));

  const std::string invite = "INVITE_TO_PLAY_PRIVATE;Alice;500;04512345";
  ASSERT_TRUE(a.client.SendPrivateMessage("bob", invite));
  ASSERT_TRUE(runUntil(
      {&a, &b}, [&] { return !a.listener.privates.empty() && !b.listener.privates.empty(); }));
  EXPECT_EQ(std::get<0>(b.listener.privates[0]), "alice");
  EXPECT_EQ(std::get<1>(b.listener.privates[0]), invite);
  EXPECT_EQ(std::get<0>(a.listener.privates[0]), "alice");  // the echo

  a.client.Disconnect();
  ASSERT_TRUE(runUntil({&a, &b}, [&] { return aliceIs(0); }));
  EXPECT_EQ(a.client.state(), ChatClient::State::Disconnected);
}

TEST_F(ChatClientTest, ARefusedConnectionIsTriedAgainOnlyAfterAGrowingWait) {
  Device d;
  ASSERT_TRUE(connect(d, "alice", token("mallory")));
  ASSERT_TRUE(runUntil({&d}, [&] { return d.listener.retries.size() == 1; }));
  const double first = d.listener.retries[0];
  EXPECT_GE(first, kReconnectFirstDelaySeconds * (1 - kReconnectJitter));
  EXPECT_LE(first, kReconnectFirstDelaySeconds);

  // Many frames without the wait passing: no new attempt.
  for (int i = 0; i < 1000; ++i) d.client.Service();
  EXPECT_EQ(d.client.state(), ChatClient::State::WaitingToReconnect);

  d.clock.Advance(first);
  d.client.Service();
  EXPECT_EQ(d.client.state(), ChatClient::State::Connecting);
  ASSERT_TRUE(runUntil({&d}, [&] { return d.listener.retries.size() == 2; }));
  EXPECT_GE(d.listener.retries[1], 2 * kReconnectFirstDelaySeconds * (1 - kReconnectJitter));
  EXPECT_LE(d.listener.retries[1], 2 * kReconnectFirstDelaySeconds);

  d.client.Disconnect();
  d.clock.Advance(kReconnectMaxDelaySeconds);
  d.client.Service();
  EXPECT_EQ(d.client.state(), ChatClient::State::Disconnected);
}

TEST(ReconnectBackoff, DoublesUpToTheCapWithJitterAndStartsOverAfterSuccess) {
  ReconnectBackoff backoff(42);
  double nominal = kReconnectFirstDelaySeconds;
  for (int attempt = 0; attempt < 12; ++attempt) {
    SCOPED_TRACE(attempt);
    const double d = backoff.NextDelay();
    EXPECT_GE(d, nominal * (1 - kReconnectJitter));
    EXPECT_LE(d, nominal);
    nominal = std::min(kReconnectMaxDelaySeconds, nominal * 2);
  }
  backoff.Reset();
  EXPECT_LE(backoff.NextDelay(), kReconnectFirstDelaySeconds);
}

}  // namespace
}  // namespace vn::test
