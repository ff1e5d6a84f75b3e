// Two headless game clients find each other through the real realtime service: the
// matchmaking path of a public room, an event between them, and the way back to the
// master connection.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/services/realtime/RealtimeClient.h"
#include "protocol/realtime/RealtimeWireLimits.h"
#include "tests/support/ServerFixture.h"
#include "tests/support/WsTestClient.h"

namespace vn::test {
namespace {

using namespace vn::services;

// Records what the service reported, in order.
struct Recorder : RealtimeCallbacks {
  std::vector<std::string> seen;
  std::vector<std::tuple<int, EventContent, int>> events;
  void OnConnectedToMaster() override { seen.push_back("master"); }
  void OnJoinedLobby() override { seen.push_back("lobby"); }
  void OnCreatedRoom() override { seen.push_back("created"); }
  void OnJoinedRoom() override { seen.push_back("joined"); }
  void OnJoinRandomFailed(const std::string& code, const std::string&) override {
    seen.push_back("randomFailed:" + code);
  }
  void OnPlayerEnteredRoom(const Player& p) override { seen.push_back("entered:" + p.nickName); }
  void OnPlayerLeftRoom(const Player& p) override { seen.push_back("left:" + p.nickName); }
  void OnMasterClientSwitched(const Player& p) override { seen.push_back("master:" + p.nickName); }
  void OnLeftRoom() override { seen.push_back("leftRoom"); }
  void OnDisconnected(const std::string&) override { seen.push_back("disconnected"); }
  void OnServerError(const std::string& code, const std::string&) override {
    seen.push_back("error:" + code);
  }
  bool has(const std::string& s) const {
    return std::find(seen.begin(), seen.end(), s) != seen.end();
  }
};

class GameClientTest : public ServerFixture {
 protected:
  struct Device {
    RealtimeClient client;
    Recorder recorder;
    Device() {
      client.AddCallbackTarget(&recorder);
      client.AddEventCallback([this](int code, const EventContent& content, int sender) {
        recorder.events.emplace_back(code, content, sender);
      });
    }
    ~Device() { client.RemoveCallbackTarget(&recorder); }
  };

  // Services both devices, as two games' frames would, until `done` holds or time is up.
  bool runUntil(std::initializer_list<Device*> devices, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kSocketDeadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      for (Device* d : devices) d->client.Service();
    }
    return true;
  }

  std::string url() const { return "ws://127.0.0.1:" + std::to_string(port()); }

  void connect(Device& d, const std::string& userId) {
    ASSERT_TRUE(d.client.ConnectUsingSettings(url(), kAppId, kAppVersion, {userId, token(userId)}));
    ASSERT_TRUE(runUntil({&d}, [&] { return d.recorder.has("master"); }));
    ASSERT_TRUE(d.client.JoinLobby());
    ASSERT_TRUE(runUntil({&d}, [&] { return d.client.InLobby(); }));
  }

  // What matchmaking does: join at random by key, or create the room when none matches.
  void findOrCreate(Device& d, const std::string& key) {
    const RoomProperties expected{{"m", key}};
    ASSERT_TRUE(d.client.JoinRandomRoom(expected, 0));
    ASSERT_TRUE(runUntil(
        {&d}, [&] { return d.client.InRoom() || d.recorder.has("randomFailed:no_match"); }));
    if (d.client.InRoom()) return;
    RoomOptions options;
    options.maxPlayers = 2;
    options.customRoomProperties = {{"m", key}, {"fp", std::int64_t{0}}};
    options.customRoomPropertiesForLobby = {"m", "v"};
    ASSERT_TRUE(d.client.CreateRoom("", options));
    ASSERT_TRUE(runUntil({&d}, [&] { return d.client.InRoom(); }));
  }
};

TEST_F(GameClientTest, TwoHeadlessClientsMeetInOneRoomAndTalk) {
  Device a, b;
  connect(a, "alice");
  connect(b, "bob");

  findOrCreate(a, "ClassicTwoPlayer0");
  EXPECT_TRUE(a.recorder.has("created"));
  EXPECT_TRUE(a.client.IsMasterClient());
  findOrCreate(b, "ClassicTwoPlayer0");
  EXPECT_FALSE(b.recorder.has("created"));
  ASSERT_EQ(b.client.CurrentRoom()->name, a.client.CurrentRoom()->name);
  EXPECT_EQ(b.client.CurrentRoom()->playerCount(), 2);
  EXPECT_EQ(b.client.LocalPlayer()->actorNumber, 2);
  ASSERT_TRUE(runUntil({&a}, [&] { return a.recorder.has("entered:bob"); }));

  // The master closes and hides the full room, and says the match starts.
  ASSERT_TRUE(a.client.SetRoomOpen(false));
  ASSERT_TRUE(a.client.OpRaiseEvent(174, std::monostate{}, {}, {}));
  ASSERT_TRUE(runUntil(
      {&a, &b}, [&] { return !b.recorder.events.empty() && !b.client.CurrentRoom()->isOpen; }));
  EXPECT_EQ(b.recorder.events[0], std::make_tuple(174, EventContent{}, 1));
  EXPECT_TRUE(a.recorder.events.empty());  // not back to its sender

  // The master leaves: bob takes over and, after leaving too, is back on the master server.
  ASSERT_TRUE(a.client.LeaveRoom());
  const auto backOnMaster = [&] {
    const auto& seen = a.recorder.seen;
    return seen.size() >= 2 && seen[seen.size() - 2] == "leftRoom" && seen.back() == "master";
  };
  ASSERT_TRUE(runUntil({&a, &b}, [&] { return b.recorder.has("master:bob") && backOnMaster(); }));
  EXPECT_TRUE(b.client.IsMasterClient());
  EXPECT_FALSE(a.client.InRoom());
  EXPECT_TRUE(a.client.JoinLobby());
}

TEST_F(GameClientTest, ABusyMomentIsSpreadOverLaterFramesInsteadOfRefused) {
  Device a, b;
  connect(a, "alice");
  connect(b, "bob");
  findOrCreate(a, "PacedTwoPlayer");
  findOrCreate(b, "PacedTwoPlayer");
  ASSERT_TRUE(runUntil({&a}, [&] { return a.recorder.has("entered:bob"); }));
  double now = 0;
  a.client.SetPacingClock([&now] { return now; });

  // Beyond the game's burst, within what the service would take at once.
  constexpr int kEvents = 200;
  for (int i = 0; i < kEvents; ++i) {
    ASSERT_TRUE(a.client.OpRaiseEvent(51, std::int32_t{i}, {}, {}));
  }
  const auto burst = static_cast<std::size_t>(protocol::realtime::kClientMessageBurst);
  ASSERT_TRUE(runUntil({&a, &b}, [&] { return b.recorder.events.size() >= burst; }));
  // While the clock stands still, nothing beyond the burst has left.
  EXPECT_EQ(a.client.PendingRequests(), kEvents - burst);
  // Each half second of the clock lets half a second's worth follow.
  const auto perStep = static_cast<std::size_t>(protocol::realtime::kClientMessagesPerSecond / 2);
  for (std::size_t due = burst + perStep; b.recorder.events.size() < kEvents; due += perStep) {
    now += 0.5;
    const std::size_t expected = std::min<std::size_t>(due, kEvents);
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return b.recorder.events.size() >= expected; }));
    EXPECT_EQ(a.client.PendingRequests(), kEvents - expected);
  }
  for (int i = 0; i < kEvents; ++i) {
    EXPECT_EQ(std::get<1>(b.recorder.events[static_cast<std::size_t>(i)]),
              EventContent{std::int32_t{i}});
  }
  EXPECT_FALSE(a.recorder.has("error:rate_limited"));
}

TEST_F(GameClientTest, ABadTokenEndsTheConnection) {
  Device d;
  ASSERT_TRUE(
      d.client.ConnectUsingSettings(url(), kAppId, kAppVersion, {"alice", token("mallory")}));
  ASSERT_TRUE(runUntil({&d}, [&] { return d.recorder.has("disconnected"); }));
  EXPECT_FALSE(d.recorder.has("master"));
  EXPECT_FALSE(d.client.IsConnected());
}

TEST_F(GameClientTest, RefusesToSendWhatTheServiceWouldRefuse) {
  Device d;
  connect(d, "alice");
  EXPECT_FALSE(d.client.OpRaiseEvent(50, std::int32_t{3}, {}, {}));  // not in a room
  EXPECT_FALSE(d.client.JoinRoom("has space"));
  findOrCreate(d, "QuickTwoPlayer0");
  EXPECT_FALSE(d.client.OpRaiseEvent(256, std::monostate{}, {}, {}));
  EXPECT_FALSE(d.client.OpRaiseEvent(175, std::string(5000, 'x'), {}, {}));
  EXPECT_TRUE(d.client.OpRaiseEvent(175, std::string("Hi;alice"), {}, {}));
}

}  // namespace
}  // namespace vn::test
