// The game's realtime client across a lost network: a relay between it and the real server
// is cut; the client tries again with growing waits on its own clock, rejoins its seat and
// applies every missed event once, sending afterwards what the game raised meanwhile; past
// the seat's time it gives up as for any drop, and the others see the seat leave.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/services/realtime/RealtimeClient.h"
#include "tests/support/DropProxy.h"
#include "tests/support/ServerFixture.h"
#include "tests/support/WsTestClient.h"

namespace vn::test {
namespace {

using namespace vn::services;

constexpr double kKeepSeconds = 60.2;  // what the game asks for a public match

struct Recorder : RealtimeCallbacks {
  std::vector<std::string> seen;
  std::vector<int> events;  // the integer contents, in the order applied
  void OnReconnecting() override { seen.push_back("reconnecting"); }
  void OnRejoinedRoom() override { seen.push_back("rejoined"); }
  void OnPlayerAway(const Player& p) override { seen.push_back("away:" + p.nickName); }
  void OnPlayerBack(const Player& p) override { seen.push_back("back:" + p.nickName); }
  void OnPlayerLeftRoom(const Player& p) override { seen.push_back("left:" + p.nickName); }
  void OnDisconnected(const std::string&) override { seen.push_back("disconnected"); }
  bool has(const std::string& s) const {
    return std::find(seen.begin(), seen.end(), s) != seen.end();
  }
};

class ClientRejoinTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    server_.reset();
    server_ = std::make_unique<server::EmbeddedServer>(
        server::EmbeddedServerOptions{.dataDir = dir_, .clock = serverClock_});
    ASSERT_FALSE(server_->start());
    proxy_ = std::make_unique<DropProxy>(port());
  }
  void TearDown() override {
    proxy_.reset();
    ServerFixture::TearDown();
  }

  struct Device {
    RealtimeClient client;
    Recorder recorder;
    double now = 0;  // the game's clock
    Device() {
      client.AddCallbackTarget(&recorder);
      client.SetRejoinClock([this] { return now; });
      client.AddEventCallback([this](int, const EventContent& content, int) {
        if (const auto* n = std::get_if<std::int32_t>(&content)) recorder.events.push_back(*n);
      });
    }
    ~Device() { client.RemoveCallbackTarget(&recorder); }
  };

  bool runUntil(std::initializer_list<Device*> devices, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kSocketDeadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      for (Device* d : devices) d->client.Service();
    }
    return true;
  }
  // Game time passes on `d` in frames of 0.1 s while the others are serviced too; a frame
  // that started a new connection waits for its outcome, as a real network would be quicker
  // than any of the waits.
  void play(Device& d, double seconds, std::initializer_list<Device*> all) {
    for (double t = 0; t < seconds; t += 0.1) {
      d.now += 0.1;
      for (Device* o : all) o->client.Service();
      ASSERT_TRUE(runUntil(all, [&] { return !d.client.IsRejoinAttemptUnderway(); }));
    }
  }

  void connect(Device& d, const std::string& userId, std::uint16_t at) {
    const std::string url = "ws://127.0.0.1:" + std::to_string(at);
    ASSERT_TRUE(d.client.ConnectUsingSettings(url, kAppId, kAppVersion, {userId, token(userId)}));
    ASSERT_TRUE(runUntil({&d}, [&] { return d.client.IsConnected(); }));
    d.client.SetBackgroundTimeout(kKeepSeconds);
  }

  // Alice on the server, bob behind the relay, both in one room.
  void seat(Device& a, Device& b) {
    connect(a, "alice", port());
    connect(b, "bob", proxy_->port());
    RoomOptions options;
    options.maxPlayers = 2;
    ASSERT_TRUE(a.client.CreateRoom("", options));
    ASSERT_TRUE(runUntil({&a}, [&] { return a.client.InRoom(); }));
    ASSERT_TRUE(b.client.JoinRoom(a.client.CurrentRoom()->name));
    ASSERT_TRUE(runUntil(
        {&a, &b}, [&] { return b.client.InRoom() && a.client.CurrentRoom()->playerCount() == 2; }));
    // The match begins: the master closes the room.
    ASSERT_TRUE(a.client.SetRoomOpen(false));
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return !b.client.CurrentRoom()->isOpen; }));
  }
  static void raise(Device& d, int n) { ASSERT_TRUE(d.client.OpRaiseEvent(172, n, {}, {})); }

  std::shared_ptr<server::ManualClock> serverClock_ = std::make_shared<server::ManualClock>();
  std::unique_ptr<DropProxy> proxy_;
};

TEST_F(ClientRejoinTest, ACutOfFiveSecondsComesBackToTheSameSeatWithNothingLostOrDoubled) {
  Device a, b;
  seat(a, b);
  raise(a, 1);
  ASSERT_TRUE(runUntil({&a, &b}, [&] { return b.recorder.events.size() == 1; }));

  proxy_->cut();
  ASSERT_TRUE(runUntil(
      {&a, &b}, [&] { return b.recorder.has("reconnecting") && a.recorder.has("away:bob"); }));
  EXPECT_TRUE(b.client.InRoom());  // the table keeps its room while the client tries
  raise(a, 2);
  raise(a, 3);
  raise(b, 10);  // raised by bob's game during the cut: sent once the seat is back
  const int attemptsBefore = proxy_->accepted();
  play(b, 5, {&a, &b});
  // Waits of 0.5, 1, 2 s from the cut: three tries fit into five seconds, not fifty.
  EXPECT_GE(proxy_->accepted() - attemptsBefore, 2);
  EXPECT_LE(proxy_->accepted() - attemptsBefore, 4);
  EXPECT_FALSE(b.recorder.has("disconnected"));

  proxy_->restore();
  play(b, 3, {&a, &b});  // the next try, 4 s after the last, finds the network back
  ASSERT_TRUE(runUntil({&a, &b}, [&] {
    return b.recorder.has("rejoined") && b.recorder.events.size() >= 3 &&
           a.recorder.events.size() == 1;
  }));
  EXPECT_EQ(b.recorder.events, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(a.recorder.events, (std::vector<int>{10}));
  EXPECT_EQ(b.client.LocalPlayer()->actorNumber, 2);
  ASSERT_TRUE(runUntil({&a, &b}, [&] { return a.recorder.has("back:bob"); }));

  raise(a, 4);
  ASSERT_TRUE(runUntil({&a, &b}, [&] { return b.recorder.events.size() == 4; }));
  EXPECT_EQ(b.recorder.events.back(), 4);
  EXPECT_FALSE(a.recorder.has("left:bob"));
}

// The network goes quiet before the cut: what each side sent just then is lost on the way.
// Bob's events the room never took go again after the rejoin; alice's reach bob from the
// room's log; each arrives once.
TEST_F(ClientRejoinTest, WhatWasOnTheWayAtTheCutArrivesOnceInBothDirections) {
  Device a, b;
  seat(a, b);
  raise(b, 10);
  ASSERT_TRUE(runUntil({&a, &b}, [&] { return a.recorder.events.size() == 1; }));

  proxy_->stall();
  raise(b, 11);
  ASSERT_TRUE(b.client.RequestRoll(1));
  raise(b, 12);
  raise(a, 1);
  ASSERT_TRUE(runUntil({&a, &b}, [&] { return proxy_->lostFromClients() > 0; }));
  for (int k = 0; k < 100; ++k) {  // bob's last writes leave his socket too
    a.client.Service();
    b.client.Service();
  }
  proxy_->cut();
  ASSERT_TRUE(runUntil({&a, &b}, [&] { return b.recorder.has("reconnecting"); }));
  proxy_->restore();
  play(b, 2, {&a, &b});
  ASSERT_TRUE(runUntil({&a, &b}, [&] {
    return b.recorder.has("rejoined") && a.recorder.events.size() >= 3 &&
           !b.recorder.events.empty();
  }));
  raise(a, 2);
  raise(b, 13);
  ASSERT_TRUE(runUntil(
      {&a, &b}, [&] { return a.recorder.events.size() >= 4 && b.recorder.events.size() >= 2; }));
  EXPECT_EQ(a.recorder.events, (std::vector<int>{10, 11, 12, 13}));
  EXPECT_EQ(b.recorder.events, (std::vector<int>{1, 2}));
  // Bob's roll request was taken once too: one roll, for seat 1.
  ASSERT_EQ(a.client.ServerRolls().size(), 1u);
  EXPECT_EQ(a.client.ServerRolls()[0].seat, 1);
}

TEST_F(ClientRejoinTest, ACutLongerThanTheSeatsTimeEndsAsADropAndTheOthersSeeTheSeatLeave) {
  Device a, b;
  seat(a, b);
  proxy_->cut();
  ASSERT_TRUE(runUntil(
      {&a, &b}, [&] { return b.recorder.has("reconnecting") && a.recorder.has("away:bob"); }));
  play(b, kKeepSeconds + 1, {&a, &b});
  EXPECT_TRUE(b.recorder.has("disconnected"));
  EXPECT_FALSE(b.client.InRoom());

  serverClock_->advance(62);
  raise(a, 1);  // the room notices on its next request
  ASSERT_TRUE(runUntil({&a}, [&] { return a.recorder.has("left:bob"); }));
  EXPECT_EQ(a.client.CurrentRoom()->playerCount(), 1);
}

}  // namespace
}  // namespace vn::test
